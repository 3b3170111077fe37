#include "path_win.h"

#include <windows.h>

#include "path_text.h"

namespace installer_helper {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wchar_t is a UTF-16 code unit");

std::u16string AsU16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }
std::wstring AsWide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

std::wstring NormalisedPath(const std::wstring& path) {
  if (path.empty()) return path;
  std::wstring full(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The size includes the terminator when the buffer is too small, not when it fits.
    const DWORD size = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (size == 0) return path;
    if (size < full.size()) {
      full.resize(size);
      return AsWide(WithoutTrailingSeparators(AsU16(full)));
    }
    full.assign(size, L'\0');
  }
  return path;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool IsPlainFolder(const std::wstring& folder) {
  for (const std::u16string& each : PathAndAncestors(AsU16(folder))) {
    const DWORD attributes = GetFileAttributesW(AsWide(each).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
  }
  return true;
}

}  // namespace installer_helper
