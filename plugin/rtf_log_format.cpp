#include "rtf_log_format.h"

#include <cstdio>

namespace corvanta {
namespace {

std::string EntryPrefix(const LocalTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " %.2i:%.2i:%.2i :: \\cf1\\f0 ", t.hour, t.minute, t.second);
  return buf;
}

constexpr const char* kEntrySuffix = "\\cf0\\f1\\par";

// Appends one ASCII character of a message.
void AppendAscii(std::string& out, char c) {
  switch (c) {
    case '\\': out += '/'; break;
    case '{': out += "\\{"; break;
    case '}': out += "\\}"; break;
    default: out += c;
  }
}

}  // namespace

std::string RtfHeader(const LocalTime& t) {
  std::string out =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier "
      "New;}{\\f1\\fnil\\fcharset0 Courier New;}}"
      "{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0"
      "\\blue255;}{\\*\\generator Msftedit 5.41.15.1503;}\\viewkind4\\uc1\\pard\\fs20";
  char block[256];
  std::snprintf(block, sizeof block,
                "--------------------------------------\\par Logging started: %.2i/%.2i/%.4i - "
                "%.2i:%.2i:%.2i \\par---------------------------------------\\par \\par",
                t.month, t.day, t.year, t.hour, t.minute, t.second);
  return out + block;
}

std::string RtfEntry(const LocalTime& now, std::string_view message, const AnsiCodePage& codePage) {
  message = message.substr(0, CutLength(message, kRtfMessageCapacity, codePage));
  std::string out = EntryPrefix(now);
  for (std::size_t i = 0; i < message.size();) {
    const std::size_t length = AnsiCharLength(message, i, codePage);
    if (length > 1) {
      // A trail byte may look like a backslash; it belongs to the character.
      out.append(message.substr(i, length));
    } else {
      AppendAscii(out, message[i]);
    }
    i += length;
  }
  return out + kEntrySuffix;
}

std::string RtfEntry16(const LocalTime& now, std::u16string_view message) {
  message = message.substr(0, CutLength16(message, kRtfMessageCapacity));
  std::string out = EntryPrefix(now);
  for (char16_t unit : message) {
    if (unit < 0x80) {
      AppendAscii(out, static_cast<char>(unit));
    } else {
      // RTF wants a signed 16-bit number; \uc1 in the header announces the one
      // fallback character that follows.
      const int code = unit > 0x7FFF ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit);
      out += "\\u" + std::to_string(code) + "?";
    }
  }
  return out + kEntrySuffix;
}

}  // namespace corvanta
