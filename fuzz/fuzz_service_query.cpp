// The reference service's query reading: decoding never fails, every pair survives
// being encoded again, and redaction hides every credential and changes nothing else.
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "reference_service/request_query.h"

namespace {

std::string Encode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string query(reinterpret_cast<const char*>(data), size);
  const refsvc::OrderedParams params = refsvc::DecodeQuery(query);
  std::string again;
  for (const auto& [key, value] : params) {
    again += (again.empty() ? "" : "&") + Encode(key) + "=" + Encode(value);
  }
  FUZZ_CHECK(refsvc::DecodeQuery(again) == params);

  for (const char* path : {"/access/api/web-account.php", "/account/"}) {
    const std::string target = std::string(path) + "?" + query;
    const std::string redacted = refsvc::RedactTarget(target);
    const refsvc::OrderedParams hidden = refsvc::DecodeQuery(redacted.substr(redacted.find('?') + 1));
    FUZZ_CHECK(hidden.size() == params.size());
    FUZZ_CHECK(hidden == refsvc::RedactCredentials(path, params));
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (refsvc::IsCredentialParam(path, params[i].first) && !params[i].second.empty()) {
        FUZZ_CHECK(hidden[i].second == refsvc::kRedacted);
      }
    }
  }
  return 0;
}
