#pragma once
// Identification of a page address by an account's site rules. Rules are RE2 regular
// expressions: matched in time linear in the address and in bounded memory, whatever
// the rule, so no rule and address can hold up or crash the service.
#include <optional>
#include <string>
#include <vector>

#include "reference_service/storage.h"

namespace refsvc {

struct PageMatch {
  std::string siteType;
  std::string siteName;
  std::string siteItemId;  // capture group 1; empty when the group took no part
};

// Why a rule cannot be used (bad site type, empty site name, pattern that does not
// compile or has no capture group); empty when it is usable.
std::string SiteRuleProblem(const SiteRule& rule);

// The first rule, in order, whose pattern is found anywhere in the address (a byte
// string; UTF-8 where it is text).
// Unusable rules are passed over.
std::optional<PageMatch> MatchSiteRules(const std::vector<SiteRule>& rules, const std::string& address);

}  // namespace refsvc
