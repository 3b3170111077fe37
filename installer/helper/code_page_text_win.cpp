#include "code_page_text_win.h"

namespace installer_helper {
namespace {

// CP_ACP resolved first: the flags allowed depend on the real page, and WC_ERR_INVALID_CHARS
// may be passed only with CP_UTF8 or 54936 named as such (dwFlags).
// https://learn.microsoft.com/windows/win32/api/stringapiset/nf-stringapiset-widechartomultibyte
UINT Resolved(UINT codePage, AnsiCodePage ansiCodePage) { return codePage == CP_ACP ? ansiCodePage() : codePage; }

// UTF-8 and GB18030 hold every character, refuse WC_NO_BEST_FIT_CHARS and the
// default-character check, and fail instead on a lone surrogate with WC_ERR_INVALID_CHARS.
bool HoldsEveryCharacter(UINT codePage) { return codePage == CP_UTF8 || codePage == 54936; }

}  // namespace

std::optional<std::string> ToCodePage(const std::wstring& text, UINT codePage, AnsiCodePage ansiCodePage) {
  if (text.empty()) return std::string();
  codePage = Resolved(codePage, ansiCodePage);
  const int length = static_cast<int>(text.size());
  const bool unicodePage = HoldsEveryCharacter(codePage);
  const DWORD flags = unicodePage ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultCheck = unicodePage ? nullptr : &usedDefault;
  const int size = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, usedDefaultCheck);
  if (size <= 0 || usedDefault) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (WideCharToMultiByte(codePage, flags, text.data(), length, bytes.data(), size, nullptr, usedDefaultCheck) != size ||
      usedDefault) {
    return std::nullopt;
  }
  return bytes;
}

// MB_ERR_INVALID_CHARS: a byte sequence the page does not define (a lead byte cut off its
// trail byte) fails instead of turning into U+FFFD or a default character, which would
// name another path. Every page an ANSI code page can be accepts the flag (dwFlags).
// https://learn.microsoft.com/windows/win32/api/stringapiset/nf-stringapiset-multibytetowidechar
std::optional<std::wstring> FromCodePage(const std::string& bytes, UINT codePage, AnsiCodePage ansiCodePage) {
  if (bytes.empty()) return std::wstring();
  codePage = Resolved(codePage, ansiCodePage);
  const int length = static_cast<int>(bytes.size());
  const int size = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(), size) != size) {
    return std::nullopt;
  }
  return wide;
}

}  // namespace installer_helper
