#pragma once
// A stand-in for the web service in native tests: canned bodies by method name (or by
// path for the scripts without one), and every requested URL in order.
#include <map>
#include <string>
#include <vector>

#include "service/service_connection.h"

class FakeService {
 public:
  static constexpr const char* kBase = "https://svc.test";

  void Answer(const std::string& methodOrPath, std::string body) { answers_[methodOrPath] = std::move(body); }

  ServiceConnection Connection() {
    return ServiceConnection{[] { return std::string(kBase); },
                             [this](const std::string& url) {
                               urls.push_back(url);
                               const auto found = answers_.find(Key(url));
                               return found == answers_.end() ? std::string() : found->second;
                             }};
  }

  // The decoded "message" of every remote-log request.
  std::vector<std::string> LogMessages() const {
    std::vector<std::string> messages;
    for (const std::string& url : urls) {
      if (Key(url) == "insert_log") messages.push_back(Decode(Param(url, "message")));
    }
    return messages;
  }

  // The requests other than remote-log entries.
  std::vector<std::string> ServiceUrls() const {
    std::vector<std::string> result;
    for (const std::string& url : urls) {
      if (Key(url) != "insert_log") result.push_back(url);
    }
    return result;
  }

  static std::string Param(const std::string& url, const std::string& key) {
    const std::size_t query = url.find('?');
    if (query == std::string::npos) return std::string();
    std::size_t pos = query + 1;
    while (pos < url.size()) {
      std::size_t end = url.find('&', pos);
      if (end == std::string::npos) end = url.size();
      const std::string pair = url.substr(pos, end - pos);
      if (pair.compare(0, key.size() + 1, key + "=") == 0) return pair.substr(key.size() + 1);
      pos = end + 1;
    }
    return std::string();
  }

  static std::string Decode(const std::string& encoded) {
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
      if (encoded[i] == '%' && i + 2 < encoded.size()) {
        out += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += encoded[i];
      }
    }
    return out;
  }

  std::vector<std::string> urls;

 private:
  static std::string Key(const std::string& url) {
    const std::string method = Param(url, "method");
    if (!method.empty()) return method;
    const std::size_t pathStart = std::string(kBase).size();
    return url.substr(pathStart, url.find('?') - pathStart);
  }

  std::map<std::string, std::string> answers_;
};
