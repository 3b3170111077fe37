// GetItem on arbitrary answers: never throws, at most one remote-log entry, and the
// starting record for an empty answer.
#include "core/page_info.h"
#include "fuzz/fuzz_support.h"
#include "service/database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzService service;
  service.body.assign(reinterpret_cast<const char*>(data), size);
  const CDatabase database(service.Connection());
  const PageInfo page = database.GetItem("item");
  FUZZ_CHECK(service.requests == 1);
  FUZZ_CHECK(service.logEntries <= 1);
  if (size == 0) FUZZ_CHECK(page == PageInfo{});
  return 0;
}
