// GetMediaMetadata on arbitrary answers. An input starting with "!" is the metadata text
// itself, put into a well-formed get_item answer so that the inner reader is reached.
// Properties: never throws; a read reported as good sent no log entry, and its record
// survives BuildMetadataText and a second reading unchanged; a failed read sent one.
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.h"
#include "service/database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  FuzzService service;
  if (!input.empty() && input[0] == '!') {
    service.body = nlohmann::json{{"metadata", input.substr(1)}}.dump(-1, ' ', false,
                                                                      nlohmann::json::error_handler_t::replace);
  } else {
    service.body = input;
  }
  const CDatabase database(service.Connection());
  const MediaMetadataRead read = database.GetMediaMetadata("item");
  FUZZ_CHECK(service.requests == 1);
  if (service.body.empty()) {
    FUZZ_CHECK(read.outcome == ReadOutcome::kLost && service.logEntries == 0 && read.metadata == MediaMetadata{});
    return 0;
  }
  FUZZ_CHECK(service.logEntries == (read.Whole() ? 0 : 1));
  if (read.Whole()) {
    MediaMetadata again;
    ReadMetadataText(BuildMetadataText(read.metadata), again);  // throws (and fails) if the text is not JSON
    FUZZ_CHECK(again == read.metadata);
  }
  return 0;
}
