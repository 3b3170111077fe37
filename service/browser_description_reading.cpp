#include "service/browser_description_reading.h"

#include <exception>

#include <nlohmann/json.hpp>

namespace {

// Items are the UTF-8 bytes of the JSON strings, where an ASCII byte is always a
// whole character, so a plain byte search finds exactly the token's occurrences.
std::string ReplaceEmDashToken(const std::string& item) {
  static const std::string kToken = "Alt0151";
  std::string out;
  out.reserve(item.size());
  std::size_t pos = 0;
  for (std::size_t hit = item.find(kToken); hit != std::string::npos; hit = item.find(kToken, pos)) {
    out.append(item, pos, hit - pos);
    out += '\x97';
    pos = hit + kToken.size();
  }
  out.append(item, pos, std::string::npos);
  return out;
}

}  // namespace

std::vector<BrowserDescription> ParseBrowserDescriptions(const std::string& body,
                                                         const RemoteLogReport& report) noexcept {
  std::vector<BrowserDescription> result;
  if (body.empty()) return result;
  try {
    const nlohmann::json reply = nlohmann::json::parse(body, nullptr, true, false);
    // A top level other than an array is refused with the library's own text.
    const auto items = reply.get<std::vector<nlohmann::json>>();
    BrowserDescription current;
    for (const nlohmann::json& item : items) {
      std::string text = ReplaceEmDashToken(item.get<std::string>());
      if (text == "STOP") {
        result.push_back(std::move(current));
        current.clear();
      } else {
        current.push_back(std::move(text));
      }
    }
  } catch (const std::exception& failure) {
    try {
      if (report) report(kBrowserDescriptionsFailurePrefix + std::string(failure.what()));
    } catch (...) {
      // The report is best effort; the descriptions read so far still count.
    }
  }
  return result;
}
