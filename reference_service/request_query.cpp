#include "reference_service/request_query.h"

#include "reference_service/hex_byte.h"

namespace refsvc {
namespace {

std::string DecodeComponent(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      decoded += ' ';
    } else if (c == '%' && i + 2 < text.size() && hexbyte::Decode(text[i + 1], text[i + 2]) >= 0) {
      decoded += static_cast<char>(hexbyte::Decode(text[i + 1], text[i + 2]));
      i += 2;
    } else {
      decoded += c;
    }
  }
  return decoded;
}

}  // namespace

OrderedParams DecodeQuery(std::string_view query) {
  OrderedParams params;
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    if (pair.empty()) continue;
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) {
      params.emplace_back(DecodeComponent(pair), std::string());
    } else {
      params.emplace_back(DecodeComponent(pair.substr(0, equals)), DecodeComponent(pair.substr(equals + 1)));
    }
  }
  return params;
}

std::string ServiceMethodOf(const std::string& path, const OrderedParams& params) {
  if (path == "/access/get-current-version.php") return "get_current_version";
  static const std::string kApiFolder = "/access/api/";
  static const std::string kScriptEnd = ".php";
  if (path.size() <= kApiFolder.size() + kScriptEnd.size() || path.compare(0, kApiFolder.size(), kApiFolder) != 0 ||
      path.compare(path.size() - kScriptEnd.size(), kScriptEnd.size(), kScriptEnd) != 0) {
    return std::string();
  }
  for (const auto& [key, value] : params) {
    if (key == "method") return value;
  }
  return std::string();
}

bool IsCredentialParam(const std::string& path, const std::string& key) {
  return key == "reg_id" || key == "account_id" || key == "item_id" || (path == "/account/" && key == "id");
}

OrderedParams RedactCredentials(const std::string& path, OrderedParams params) {
  for (auto& [key, value] : params) {
    if (!value.empty() && IsCredentialParam(path, key)) value = kRedacted;
  }
  return params;
}

std::string RedactTarget(std::string_view target) {
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return std::string(target);
  // The path as the router reads it, so that an encoded "/account/" is no way around.
  const std::string path = DecodeComponent(target.substr(0, question));
  std::string redacted(target.substr(0, question + 1));
  std::string_view query = target.substr(question + 1);
  bool first = true;
  // Split exactly as DecodeQuery does, so that what it reads as a credential is what
  // is hidden here.
  while (true) {
    const std::size_t end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    if (!first) redacted += '&';
    first = false;
    const std::size_t equals = pair.find('=');
    const std::string key = DecodeComponent(pair.substr(0, equals));
    if (equals != std::string_view::npos && equals + 1 < pair.size() && IsCredentialParam(path, key)) {
      redacted.append(pair.substr(0, equals + 1)).append(kRedacted);
    } else {
      redacted.append(pair);
    }
    if (end == std::string_view::npos) break;
    query = query.substr(end + 1);
  }
  return redacted;
}

}  // namespace refsvc
