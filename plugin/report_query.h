// The installation report's request: percent-encoded texts in a fixed query.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvanta {

// Unreserved characters stay, every other byte becomes %XX (upper-case hex).
std::string PercentEncode(std::string_view bytes);

struct ReportFields {
  std::string action, program, version;  // raw bytes, encoded here
  unsigned long major = 0, minor = 0;
  std::string os;
  std::int32_t timestamp = 0;
};

// Path and query after the service's base address.
std::string ReportPathAndQuery(const ReportFields& fields);

// Seconds since 1970 from a Windows file time (100 ns units since 1601), as the
// signed 32-bit number the service receives.
std::int32_t UnixSecondsFromFileTime(std::uint64_t ticks);

// UTF-8 of UTF-16 code units; an unpaired surrogate becomes U+FFFD.
template <class CharT>
std::string Utf8FromUtf16(std::basic_string_view<CharT> text) {
  static_assert(sizeof(CharT) == 2, "UTF-16 code units expected");
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = static_cast<std::uint16_t>(text[i]);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
      const std::uint32_t low = static_cast<std::uint16_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    auto put = [&out](std::uint32_t b) { out += static_cast<char>(b); };
    if (cp < 0x80) {
      put(cp);
    } else if (cp < 0x800) {
      put(0xC0 | (cp >> 6)), put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      put(0xE0 | (cp >> 12)), put(0x80 | ((cp >> 6) & 0x3F)), put(0x80 | (cp & 0x3F));
    } else {
      put(0xF0 | (cp >> 18)), put(0x80 | ((cp >> 12) & 0x3F)), put(0x80 | ((cp >> 6) & 0x3F)),
          put(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace corvanta
