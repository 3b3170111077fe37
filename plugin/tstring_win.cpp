#include "tstring_win.h"

#include "report_query.h"

namespace corvanta {

#ifdef UNICODE
static_assert(sizeof(wchar_t) == 2, "UTF-16 wide characters expected");

TString FromAnsiCodePage(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  TString out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, out.data(), n);
  return out;
}

bool ToAnsiCodePage(TStringView text, std::string& bytes) { return WideToCodePage(CP_ACP, text, bytes); }

std::string UrlBytes(TStringView text) { return Utf8FromUtf16(text); }
#else
TString FromAnsiCodePage(std::string_view bytes) { return TString(bytes); }

bool ToAnsiCodePage(TStringView text, std::string& bytes) {
  bytes.assign(text);
  return true;
}

std::string UrlBytes(TStringView text) { return std::string(text); }
#endif

bool WideToCodePage(unsigned codePage, std::wstring_view text, std::string& bytes) {
  bytes.clear();
  if (text.empty()) return true;
  // The ANSI code page itself may be UTF-8 (65001), so the rules below depend on the
  // code page that CP_ACP stands for.
  if (codePage == CP_ACP) codePage = GetACP();
  // WideCharToMultiByte: for CP_UTF7 and CP_UTF8 the "used default char" pointer must
  // be null and no best-fit flag is allowed (ERROR_INVALID_PARAMETER otherwise). UTF-8
  // holds every character, so only invalid UTF-16 can fail, which WC_ERR_INVALID_CHARS
  // reports instead of writing U+FFFD.
  const bool unicodeTarget = codePage == CP_UTF8 || codePage == CP_UTF7;
  const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : unicodeTarget ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL lossy = FALSE;
  BOOL* const lossyOut = unicodeTarget ? nullptr : &lossy;
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, lossyOut);
  if (n <= 0 || lossy) return false;
  bytes.assign(static_cast<std::size_t>(n), '\0');
  const int written = WideCharToMultiByte(codePage, flags, text.data(), size, bytes.data(), n, nullptr, lossyOut);
  if (written != n || lossy) {
    bytes.clear();
    return false;
  }
  return true;
}

bool IsLeadByteInAnsiCodePage(unsigned char c) { return IsDBCSLeadByte(c) != FALSE; }

AnsiCodePage ActiveAnsiCodePage() { return AnsiCodePage{GetACP(), IsLeadByteInAnsiCodePage}; }

std::int32_t UnixSeconds(const FILETIME& time) {
  return UnixSecondsFromFileTime((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

std::int32_t UnixSecondsNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return UnixSeconds(now);
}

}  // namespace corvanta
