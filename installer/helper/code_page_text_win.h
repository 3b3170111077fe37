// Texts between UTF-16 and a code page's bytes, refusing what the code page cannot hold:
// a best-fit or default character would turn a path into another path ("C:\Łukasz" into
// "C:\Lukasz" in code page 1252).
// https://learn.microsoft.com/windows/win32/api/stringapiset/nf-stringapiset-widechartomultibyte
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace installer_helper {

// As GetACP: replaceable in tests, as the ANSI code page is the system's and a test cannot
// choose it (it may be UTF-8, 65001, where the system is set so).
using AnsiCodePage = UINT(WINAPI*)();

// `text` in `codePage` (CP_ACP or a real page, CP_UTF8 included); nothing when a
// character has no exact form there. CP_ACP is the page `ansiCodePage` names.
std::optional<std::string> ToCodePage(const std::wstring& text, UINT codePage, AnsiCodePage ansiCodePage = GetACP);

// `bytes` of `codePage` as UTF-16; nothing when they are not a valid text of that page.
std::optional<std::wstring> FromCodePage(const std::string& bytes, UINT codePage, AnsiCodePage ansiCodePage = GetACP);

}  // namespace installer_helper
