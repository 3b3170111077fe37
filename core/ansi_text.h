#pragma once
// Walking narrow texts character by character in the ANSI code page, so that the
// trail byte of a double-byte character is never taken for an ASCII character and a cut
// never splits a character.
#include <cstddef>
#include <optional>
#include <string>

namespace ansi {

// CP_UTF8. Windows may run with it as the ANSI code page ("Beta: Use Unicode UTF-8 for
// worldwide language support"); IsDBCSLeadByte then reports no lead byte at all, so its
// characters of two to four bytes are stepped by their own rule instead.
inline constexpr unsigned kCodePageUtf8 = 65001;

using LeadBytePredicate = bool (*)(unsigned char);

// How the bytes of a text form characters: whole UTF-8 sequences when `number` is
// kCodePageUtf8; otherwise a lead byte (by `isLeadByte`) with its trail byte, and every
// byte alone when `isLeadByte` is null.
struct CodePage {
  unsigned number = 0;
  LeadBytePredicate isLeadByte = nullptr;
};

// The process's ANSI code page (GetACP with IsDBCSLeadByte on Windows; single-byte
// elsewhere).
CodePage SystemCodePage();

// Replaces the code page the walks below follow; nullopt restores the system's. Tests act
// as code page 932 or 65001 with it, which Wine cannot be made to use.
void SetCodePage(std::optional<CodePage> codePage);
// Shorthand for a double-byte code page with this lead-byte rule; null restores the system's.
void SetLeadBytePredicate(LeadBytePredicate predicate);

// The code page in force: the one set, else the system's.
CodePage ActiveCodePage();

// Bytes taken by the character that starts at text[pos]. UTF-8: the length of a whole
// well-formed sequence (2 to 4, no overlong form, no surrogate, nothing above U+10FFFF);
// any other byte, including one that starts a sequence cut short or broken, is a
// character of one byte. Double-byte: 2 for a lead byte with its trail byte present.
std::size_t CharLength(const std::string& text, std::size_t pos, const CodePage& codePage);
std::size_t CharLength(const std::string& text, std::size_t pos);

// The length of the longest start of `text` that is whole characters and at most
// `maxBytes` long: a cut there never splits a character.
std::size_t FitBytes(const std::string& text, std::size_t maxBytes, const CodePage& codePage);
std::size_t FitBytes(const std::string& text, std::size_t maxBytes);

// True when `suffix` is the end of `text` byte for byte and starts on a character
// boundary of `text`.
bool EndsWith(const std::string& text, const std::string& suffix, const CodePage& codePage);

// Replaces every single-byte occurrence of `from` by `to`.
void ReplaceChar(std::string& text, char from, char to);

}  // namespace ansi
