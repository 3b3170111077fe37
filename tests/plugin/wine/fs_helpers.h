// Small file-system helpers for the fixtures; paths are Windows paths in UTF-16.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plugin_test {

std::wstring KnownFolder(int csidl);
std::wstring Join(const std::wstring& folder, const std::wstring& name);

void MakeDirs(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::string& bytes);  // creates parent folders
std::string ReadBytes(const std::wstring& path);                      // "" when missing
bool Exists(const std::wstring& path);
void SetWriteTime(const std::wstring& path, std::int32_t unixSeconds);
void SetReadOnly(const std::wstring& path);
void RemoveTree(const std::wstring& path);  // read-only files included; missing is fine

// A Windows path as the RTF log shows it: slashes, and \uN? outside ASCII.
std::string AsLogged(const std::wstring& text);

// The messages of an RTF log's entries, in order.
std::vector<std::string> LogMessages(const std::string& rtf);

std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& ascii);

}  // namespace plugin_test
