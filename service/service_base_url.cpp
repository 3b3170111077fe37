#include "service/service_base_url.h"

#include <cstddef>

#include "core/registry_text.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string text) {
  for (char& c : text) c = Lower(c);
  return text;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool IsPort(const std::string& text) {
  return AllDigits(text) && text.size() <= 5 && std::stol(text) >= 1 && std::stol(text) <= 65535;
}

// "127.a.b.c" with four decimal parts of 0 to 255.
bool IsLoopbackIpv4(const std::string& host) {
  std::size_t start = 0;
  int parts = 0;
  std::string first;
  while (true) {
    const std::size_t dot = host.find('.', start);
    const std::string part = host.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!AllDigits(part) || part.size() > 3 || std::stoi(part) > 255) return false;
    if (parts == 0) first = part;
    ++parts;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts == 4 && std::stoi(first) == 127;
}

// Splits "host[:port]" or "[v6]:port"; false when it is not of that form.
bool SplitAuthority(const std::string& authority, std::string& host) {
  for (char c : authority) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' ||
                         c == '[' || c == ']';
    if (!allowed) return false;  // among others '@', '/', '?', '#', '\', '%', blanks
  }
  std::string port;
  if (StartsWith(authority, "[")) {
    const std::size_t close = authority.find(']');
    if (close == std::string::npos || authority.find_first_of("[]", 1) != close) return false;
    host = authority.substr(0, close + 1);
    const std::string rest = authority.substr(close + 1);
    if (!rest.empty() && (rest[0] != ':' || !IsPort(rest.substr(1)))) return false;
    return host.size() > 2;
  }
  if (authority.find_first_of("[]") != std::string::npos) return false;
  const std::size_t colon = authority.find(':');
  host = authority.substr(0, colon);
  if (colon != std::string::npos && !IsPort(authority.substr(colon + 1))) return false;
  return !host.empty() && host.front() != '.' && host.front() != '-';
}

ServiceBaseUrlChoice Unusable(const char* problem) { return ServiceBaseUrlChoice{std::string(), problem}; }

}  // namespace

ServiceBaseUrlChoice ChooseServiceBaseUrl(const std::string& setting, const std::string& builtIn) {
  const std::string& text = setting.empty() ? builtIn : setting;
  if (text.size() >= kRegistryTextLimit) return Unusable("150 bytes or more");

  std::string url = text;
  while (!url.empty() && url.back() == '/') url.pop_back();
  const std::string lowered = Lowered(url);
  const bool https = StartsWith(lowered, "https://");
  const bool http = StartsWith(lowered, "http://");
  if (!https && !http) return Unusable("not an http or https address");

  std::string host;
  if (!SplitAuthority(lowered.substr(https ? 8 : 7), host)) {
    return Unusable("not of the form scheme://host[:port]");
  }
  if (http && host != "localhost" && host != "[::1]" && !IsLoopbackIpv4(host)) {
    return Unusable("http is used only for a loopback host");
  }
  return ServiceBaseUrlChoice{url, std::string()};
}
