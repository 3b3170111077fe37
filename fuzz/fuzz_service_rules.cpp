// The reference service's site rules on any pattern and address (the input's first line
// is the pattern, the rest the address): a rule is usable or refused with a reason,
// matching never fails, and an item id is always a piece of the address.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "reference_service/site_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t lineEnd = input.find('\n');
  const std::string pattern = input.substr(0, lineEnd);
  const std::string address = lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);
  const std::vector<refsvc::SiteRule> rules = {{"media", "Fuzz", pattern}, {"store", "Any", "(.*)"}};
  const bool usable = refsvc::SiteRuleProblem(rules[0]).empty();
  const auto page = refsvc::MatchSiteRules(rules, address);
  FUZZ_CHECK(page.has_value() == !address.empty());  // the catch-all matches any address
  if (page) {
    FUZZ_CHECK(address.find(page->siteItemId) != std::string::npos);
    FUZZ_CHECK(usable || page->siteName == "Any");
  }
  return 0;
}
