// A path spelled the one full way before it is compared or stored: GetFullPathNameW
// resolves "/", "." and ".." against the current folder; short (8.3) names in the part
// that exists are expanded; trailing separators go, a root keeps its own. On UTF-16, so no double-byte character is ever cut.
#pragma once

#include <string>

namespace installer_helper {

// `path` unchanged when it cannot be made full (empty, or too long).
std::wstring NormalisedPath(const std::wstring& path);

// Two paths as Windows compares file names: ordinal, without regard to case.
// https://learn.microsoft.com/windows/win32/api/stringapiset/nf-stringapiset-comparestringordinal
bool SamePath(const std::wstring& a, const std::wstring& b);

// True when neither `folder` nor any folder above it is a reparse point (a junction or a
// symbolic link), so that a deletion in it stays in it. `folder` is full (NormalisedPath).
bool IsPlainFolder(const std::wstring& folder);

std::u16string AsU16(const std::wstring& text);
std::wstring AsWide(const std::u16string& text);

}  // namespace installer_helper
