// Character-unit helpers shared by the narrow (ANSI code page) and the UTF-16 builds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvanta {

// Tells whether a byte starts a double-byte character in the active ANSI code page.
using LeadBytePredicate = bool (*)(unsigned char);

inline bool NoLeadBytes(unsigned char) { return false; }

// CP_UTF8. With it as the ANSI code page ("Use Unicode UTF-8 for worldwide language
// support") IsDBCSLeadByte reports no lead bytes: its page says it validates lead bytes
// only in code pages 932, 936, 949, 950 and 1361.
constexpr unsigned kCodePageUtf8 = 65001;

// How the bytes of an ANSI text form characters: whole UTF-8 sequences when `number` is
// kCodePageUtf8, otherwise a lead byte (by `isLead`) with its trail byte.
struct AnsiCodePage {
  unsigned number;
  LeadBytePredicate isLead;
};

namespace detail {
inline bool InRange(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// The Unicode Standard's well-formed UTF-8 byte sequences (chapter 3, table 3-7): the
// second byte's range depends on the first, later bytes are 0x80-0xBF. Any other byte,
// including each byte of a sequence cut short or broken, is a character of one byte.
inline std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char first = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (InRange(first, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(first, 0xE0, 0xEF)) {
    length = 3;
    if (first == 0xE0) low = 0xA0;   // no overlong form
    if (first == 0xED) high = 0x9F;  // no surrogate
  } else if (InRange(first, 0xF0, 0xF4)) {
    length = 4;
    if (first == 0xF0) low = 0x90;   // no overlong form
    if (first == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 1;
  }
  if (text.size() - i < length || !InRange(at(1), low, high)) return 1;
  for (std::size_t k = 2; k < length; ++k) {
    if (!InRange(at(k), 0x80, 0xBF)) return 1;
  }
  return length;
}
}  // namespace detail

// Bytes taken by the character that starts at text[i].
inline std::size_t AnsiCharLength(std::string_view text, std::size_t i, const AnsiCodePage& codePage) {
  if (codePage.number == kCodePageUtf8) return detail::Utf8Length(text, i);
  return (codePage.isLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
}

// An ASCII literal in the caller's character type.
template <class CharT>
std::basic_string<CharT> Ascii(std::string_view text) {
  return std::basic_string<CharT>(text.begin(), text.end());
}

// Length of the longest prefix that fits `capacity` units (one is kept for the
// terminator) without splitting a character.
inline std::size_t CutLength(std::string_view text, std::size_t capacity, const AnsiCodePage& codePage) {
  if (capacity == 0) return 0;
  const std::size_t limit = capacity - 1;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t step = AnsiCharLength(text, i, codePage);
    if (i + step > limit) break;
    i += step;
  }
  return i;
}

// The same for UTF-16 units: a surrogate pair is never split.
template <class CharT>
std::size_t CutLength16(std::basic_string_view<CharT> text, std::size_t capacity) {
  static_assert(sizeof(CharT) == 2, "UTF-16 code units expected");
  if (capacity == 0) return 0;
  std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  if (n > 0 && n < text.size()) {
    const auto last = static_cast<unsigned>(static_cast<unsigned short>(text[n - 1]));
    if (last >= 0xD800 && last <= 0xDBFF) --n;
  }
  return n;
}

// Replaces every occurrence of `from` (not empty) by `to`.
template <class CharT>
std::basic_string<CharT> ReplaceAll(std::basic_string<CharT> text, std::basic_string_view<CharT> from,
                                    std::basic_string_view<CharT> to) {
  if (from.empty()) return text;
  std::size_t pos = 0;
  while ((pos = text.find(from.data(), pos, from.size())) != std::basic_string<CharT>::npos) {
    text.replace(pos, from.size(), to.data(), to.size());
    pos += to.size();
  }
  return text;
}

}  // namespace corvanta
