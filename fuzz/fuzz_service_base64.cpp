// The reference service's Base64 reading of page addresses: any input is decoded or
// refused without failing, and whatever is decoded encodes back to a text that decodes
// to the same bytes.
#include <optional>
#include <string>

#include "fuzz/fuzz_support.h"
#include "reference_service/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> decoded = refsvc::DecodeBase64(text);
  if (decoded) {
    FUZZ_CHECK(decoded->size() <= text.size() * 3 / 4 + 3);
    FUZZ_CHECK(refsvc::DecodeBase64(refsvc::EncodeBase64(*decoded)) == decoded);
  }
  // Any bytes survive the round trip.
  FUZZ_CHECK(refsvc::DecodeBase64(refsvc::EncodeBase64(text)) == text);
  return 0;
}
