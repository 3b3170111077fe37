#include "reference_service/site_rules.h"

#include <re2/re2.h>

#include <memory>

#include "reference_service/site_types.h"

namespace refsvc {
namespace {

// Memory one compiled rule may take (program and match cache). RE2 refuses a pattern
// whose program would not fit, and a search that fills its cache carries on with a
// slower engine that is still linear in the address.
constexpr std::int64_t kMaxRuleMemory = 2 << 20;

// The compiled pattern of a usable rule; otherwise null and the reason in *problem.
std::unique_ptr<RE2> CompileRule(const SiteRule& rule, std::string* problem) {
  if (!IsSiteType(rule.siteType)) {
    *problem = "site type \"" + rule.siteType + "\" is not one of " + SiteTypeNames(", ", ", ");
    return nullptr;
  }
  if (rule.siteName.empty()) {
    *problem = "site name is empty";
    return nullptr;
  }
  RE2::Options options;
  options.set_log_errors(false);
  options.set_max_mem(kMaxRuleMemory);
  auto pattern = std::make_unique<RE2>(rule.pattern, options);
  if (!pattern->ok()) {
    *problem = "pattern does not compile: " + pattern->error();
    return nullptr;
  }
  if (pattern->NumberOfCapturingGroups() < 1) {
    *problem = "pattern has no capture group for the site item id";
    return nullptr;
  }
  return pattern;
}

}  // namespace

std::string SiteRuleProblem(const SiteRule& rule) {
  std::string problem;
  CompileRule(rule, &problem);
  return problem;
}

std::optional<PageMatch> MatchSiteRules(const std::vector<SiteRule>& rules, const std::string& address) {
  if (address.empty()) return std::nullopt;
  for (const SiteRule& rule : rules) {
    std::string problem;
    const std::unique_ptr<RE2> pattern = CompileRule(rule, &problem);
    if (!pattern) continue;
    re2::StringPiece groups[2];
    if (pattern->Match(address, 0, address.size(), RE2::UNANCHORED, groups, 2)) {
      // A group that took no part has no data: a page of the site without an item.
      const std::string id = groups[1].data() ? std::string(groups[1].data(), groups[1].size()) : std::string();
      return PageMatch{rule.siteType, rule.siteName, id};
    }
  }
  return std::nullopt;
}

}  // namespace refsvc
