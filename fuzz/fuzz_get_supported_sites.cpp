// GetSupportedSites on arbitrary answers: never throws, at most one remote-log entry.
#include "service/site_identification.h"
#include "fuzz/fuzz_support.h"
#include "service/database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzService service;
  service.body.assign(reinterpret_cast<const char*>(data), size);
  const CDatabase database(service.Connection());
  const CBrowser browser(database);
  const std::vector<std::string> sites = browser.GetSupportedSites("acc");
  FUZZ_CHECK(service.requests == 1);
  FUZZ_CHECK(service.logEntries <= 1);
  if (size == 0) FUZZ_CHECK(sites.empty());
  return 0;
}
