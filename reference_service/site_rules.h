#pragma once
// Identification of a page address by an account's site rules.
#include <optional>
#include <string>
#include <vector>

#include "reference_service/storage.h"

namespace refsvc {

// Addresses longer than this are not identified: the regex engine recurses per
// character, and no product page needs such an address.
inline constexpr std::size_t kMaxAddressLength = 4096;

struct PageMatch {
  std::string siteType;
  std::string siteName;
  std::string siteItemId;  // capture group 1; empty when the group took no part
};

bool IsSiteType(const std::string& text);

// Why a rule cannot be used (bad site type, empty site name, pattern that does not
// compile or has no capture group); empty when it is usable.
std::string SiteRuleProblem(const SiteRule& rule);

// The first rule, in order, whose pattern is found anywhere in the address.
// Unusable rules are passed over.
std::optional<PageMatch> MatchSiteRules(const std::vector<SiteRule>& rules, const std::string& address);

}  // namespace refsvc
