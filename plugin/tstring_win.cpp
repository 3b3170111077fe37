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

bool ToAnsiCodePage(TStringView text, std::string& bytes) {
  bytes.clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  BOOL lossy = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr, 0, nullptr, &lossy);
  if (n <= 0 || lossy) return false;
  bytes.assign(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), size, bytes.data(), n, nullptr, &lossy);
  return !lossy;
}

std::string UrlBytes(TStringView text) { return Utf8FromUtf16(text); }
#else
TString FromAnsiCodePage(std::string_view bytes) { return TString(bytes); }

bool ToAnsiCodePage(TStringView text, std::string& bytes) {
  bytes.assign(text);
  return true;
}

std::string UrlBytes(TStringView text) { return std::string(text); }
#endif

bool IsLeadByteInAnsiCodePage(unsigned char c) { return IsDBCSLeadByte(c) != FALSE; }

std::int32_t UnixSeconds(const FILETIME& time) {
  return UnixSecondsFromFileTime((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

std::int32_t UnixSecondsNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return UnixSeconds(now);
}

}  // namespace corvanta
