// Character-unit helpers shared by the narrow (ANSI code page) and the UTF-16 builds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvanta {

// Tells whether a byte starts a double-byte character in the active ANSI code page.
using LeadBytePredicate = bool (*)(unsigned char);

inline bool NoLeadBytes(unsigned char) { return false; }

// An ASCII literal in the caller's character type.
template <class CharT>
std::basic_string<CharT> Ascii(std::string_view text) {
  return std::basic_string<CharT>(text.begin(), text.end());
}

// Length of the longest prefix that fits `capacity` units (one is kept for the
// terminator) without splitting a double-byte character.
inline std::size_t CutLength(std::string_view text, std::size_t capacity, LeadBytePredicate isLead) {
  if (capacity == 0) return 0;
  const std::size_t limit = capacity - 1;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t step =
        (isLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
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
