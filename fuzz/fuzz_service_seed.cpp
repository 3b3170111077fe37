// The reference service's seed reading: any text is accepted or refused with a
// SeedError (never another exception or a crash), and what is accepted holds only what
// the checks allow.
#include <string>

#include "fuzz/fuzz_support.h"
#include "reference_service/seed_loader.h"
#include "reference_service/site_rules.h"
#include "reference_service/site_types.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const refsvc::SeedData seed = refsvc::ParseSeed(text);
    for (const refsvc::SeedAccount& account : seed.accounts) {
      FUZZ_CHECK(!account.email.empty() && !account.regId.empty());
      for (const refsvc::SeedItem& item : account.items) {
        FUZZ_CHECK(refsvc::IsSiteType(item.siteType));
        FUZZ_CHECK(!item.addedUtc || (*item.addedUtc >= refsvc::kMinAddedUtc && *item.addedUtc <= refsvc::kMaxAddedUtc));
      }
      if (account.own.siteRules) {
        for (const refsvc::SiteRule& rule : *account.own.siteRules) FUZZ_CHECK(refsvc::SiteRuleProblem(rule).empty());
      }
    }
  } catch (const refsvc::SeedError&) {
  }
  return 0;
}
