// ParseSiteInformation on arbitrary answers: never throws, at most one remote-log entry;
// the answers that are not read give the "not_supported" record.
#include "service/site_identification.h"
#include "fuzz/fuzz_support.h"
#include "service/database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzService service;
  service.body.assign(reinterpret_cast<const char*>(data), size);
  const CDatabase database(service.Connection());
  const CBrowser browser(database);
  const PageInfo page = browser.ParseSiteInformation("acc", "https://media.example.test/item/1", {"example.test/"});
  FUZZ_CHECK(service.requests == 1);
  FUZZ_CHECK(service.logEntries <= 1);
  if (service.body.empty() || service.body == "not_supported") FUZZ_CHECK(page == PageInfo{});
  return 0;
}
