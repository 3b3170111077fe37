// The bytes of the relocation's RTF log. The file is only ever appended to and never
// gets its closing brace, so each piece below stands on its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text_units.h"

namespace corvanta {

struct LocalTime {
  int year, month, day, hour, minute, second;
};

// Messages are formatted into a buffer of this many units, terminator included.
constexpr std::size_t kRtfMessageCapacity = 1024;

// Font table, colour table and the "Logging started" block of a fresh log.
std::string RtfHeader(const LocalTime& now);

// One entry for a message in the ANSI code page. Backslashes become slashes, so
// paths read naturally and no control word can come from a message; braces are
// escaped so that a file name cannot end the document early.
std::string RtfEntry(const LocalTime& now, std::string_view message, const AnsiCodePage& codePage);

// The same for a UTF-16 message: characters outside ASCII become \uN? escapes.
std::string RtfEntry16(const LocalTime& now, std::u16string_view message);

}  // namespace corvanta
