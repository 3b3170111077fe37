// Texts of the Windows layer: bytes in the ANSI code page in the ANSI build, UTF-16
// in the Unicode builds (selected by UNICODE, like the Windows API itself).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "text_units.h"

namespace corvanta {

using TString = std::basic_string<TCHAR>;
using TStringView = std::basic_string_view<TCHAR>;

inline TString Num(long long n) {
  const std::string digits = std::to_string(n);
  return TString(digits.begin(), digits.end());
}

// "%s\%s"
inline TString Join(TStringView folder, TStringView name) {
  TString out(folder);
  out += TEXT('\\');
  out += name;
  return out;
}

// Text read from a file written in the ANSI code page.
TString FromAnsiCodePage(std::string_view bytes);

// Back to the ANSI code page; false when a character has no exact equivalent there.
bool ToAnsiCodePage(TStringView text, std::string& bytes);

// UTF-16 to the bytes of `codePage` (CP_ACP: the ANSI code page, which may be UTF-8);
// false when a character has no exact equivalent there or the text is not valid UTF-16.
bool WideToCodePage(unsigned codePage, std::wstring_view text, std::string& bytes);

// The bytes a URL carries for a text: the ANSI code page bytes, or UTF-8 for UTF-16.
std::string UrlBytes(TStringView text);

bool IsLeadByteInAnsiCodePage(unsigned char c);

// The process's ANSI code page and its lead-byte rule, for cuts and walks of its texts.
AnsiCodePage ActiveAnsiCodePage();

// Seconds since 1970, as the signed 32-bit numbers of the plug-in's file times.
std::int32_t UnixSeconds(const FILETIME& time);
std::int32_t UnixSecondsNow();

}  // namespace corvanta
