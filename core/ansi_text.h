#pragma once
// Walking narrow texts character by character in the ANSI code page, so that the
// trail byte of a double-byte character is never taken for an ASCII character.
#include <cstddef>
#include <string>

namespace ansi {

using LeadBytePredicate = bool (*)(unsigned char);

// The system's own rule (IsDBCSLeadByte on Windows, single-byte elsewhere).
bool SystemIsLeadByte(unsigned char byte);

// Replaces the rule; null restores the system's. Tests use it to act as a double-byte
// code page.
void SetLeadBytePredicate(LeadBytePredicate predicate);

// The lead-byte rule in force.
bool IsLeadByte(unsigned char byte);

// Bytes taken by the character that starts at text[pos]: 2 for a lead byte with its
// trail byte present, else 1.
std::size_t CharLength(const std::string& text, std::size_t pos);

// The length of the longest start of `text` that is whole characters and at most
// `maxBytes` long: a cut there never splits a double-byte character.
std::size_t FitBytes(const std::string& text, std::size_t maxBytes);

// Replaces every single-byte occurrence of `from` by `to`.
void ReplaceChar(std::string& text, char from, char to);

}  // namespace ansi
