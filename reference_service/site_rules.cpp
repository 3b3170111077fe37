#include "reference_service/site_rules.h"

#include <regex>

namespace refsvc {
namespace {

// The compiled pattern of a usable rule; otherwise nullopt and the reason in *problem.
std::optional<std::regex> CompileRule(const SiteRule& rule, std::string* problem) {
  if (!IsSiteType(rule.siteType)) {
    *problem = "site type \"" + rule.siteType + "\" is not one of media, store, investment, profile";
    return std::nullopt;
  }
  if (rule.siteName.empty()) {
    *problem = "site name is empty";
    return std::nullopt;
  }
  try {
    std::regex pattern(rule.pattern, std::regex::ECMAScript);
    if (pattern.mark_count() < 1) {
      *problem = "pattern has no capture group for the site item id";
      return std::nullopt;
    }
    return pattern;
  } catch (const std::regex_error& error) {
    *problem = std::string("pattern does not compile: ") + error.what();
    return std::nullopt;
  }
}

}  // namespace

bool IsSiteType(const std::string& text) {
  return text == "media" || text == "store" || text == "investment" || text == "profile";
}

std::string SiteRuleProblem(const SiteRule& rule) {
  std::string problem;
  CompileRule(rule, &problem);
  return problem;
}

std::optional<PageMatch> MatchSiteRules(const std::vector<SiteRule>& rules, const std::string& address) {
  if (address.empty() || address.size() > kMaxAddressLength) return std::nullopt;
  for (const SiteRule& rule : rules) {
    std::string problem;
    const std::optional<std::regex> pattern = CompileRule(rule, &problem);
    if (!pattern) continue;
    std::smatch match;
    if (std::regex_search(address, match, *pattern)) {
      return PageMatch{rule.siteType, rule.siteName, match[1].matched ? match[1].str() : std::string()};
    }
  }
  return std::nullopt;
}

}  // namespace refsvc
