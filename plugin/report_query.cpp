#include "report_query.h"

namespace corvanta {

std::string PercentEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                            b == '-' || b == '.' || b == '_' || b == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out;
}

std::string ReportPathAndQuery(const ReportFields& f) {
  return "/accessInfo.php?access=app_info&action=" + PercentEncode(f.action) +
         "&program=" + PercentEncode(f.program) + "&version=" + PercentEncode(f.version) +
         "&major=" + std::to_string(static_cast<int>(f.major)) +
         "&minor=" + std::to_string(static_cast<int>(f.minor)) + "&os=" + PercentEncode(f.os) +
         "&os_timestamp=" + std::to_string(f.timestamp);
}

std::int32_t UnixSecondsFromFileTime(std::uint64_t ticks) {
  constexpr std::int64_t kEpochDifference = 11644473600;
  const std::int64_t seconds = static_cast<std::int64_t>(ticks / 10000000) - kEpochDifference;
  // Wraps like the 32-bit field the service was built for.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds)));
}

}  // namespace corvanta
