#include "service/service_request.h"

#include "core/application_version.h"

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string PercentEncode(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(value.size() * 3);
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      encoded += ch;
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

std::string ServiceUrl(const std::string& baseUrl, const char* script, const char* method, QueryParams params,
                       AppVersion appVersion) {
  std::string url = baseUrl + script + "?method=" + method;
  for (const auto& [key, value] : params) {
    url += '&';
    url += key;
    url += '=';
    url += PercentEncode(value);
  }
  if (appVersion == AppVersion::kSent) {
    url += "&app_version=";
    url += ApplicationVersion;
  }
  return url;
}
