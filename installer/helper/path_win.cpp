#include "path_win.h"

#include <windows.h>

#include "path_text.h"

namespace installer_helper {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wchar_t is a UTF-16 code unit");

std::u16string AsU16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }
std::wstring AsWide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

namespace {

// The long form of an existing path, or nothing when it does not exist.
bool LongForm(const std::wstring& path, std::wstring& spelled) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // As GetFullPathNameW: the size includes the terminator only when it does not fit.
    const DWORD size = GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (size == 0) return false;
    if (size < buffer.size()) {
      buffer.resize(size);
      spelled = buffer;
      return true;
    }
    buffer.assign(size, L'\0');
  }
  return false;
}

// Short (8.3) names expanded in the part of `full` that exists, so that
// "C:\PROGRA~1\Quillory" and "C:\Program Files\Quillory" read the same; GetLongPathNameW
// fails for a path that does not exist, so the nearest existing folder above is expanded
// and the rest kept as written.
// https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-getlongpathnamew
std::wstring ExpandedShortNames(const std::wstring& full) {
  for (const std::u16string& existing : PathAndAncestors(AsU16(full))) {
    std::wstring spelled;
    if (LongForm(AsWide(existing), spelled)) {
      return AsWide(WithoutTrailingSeparators(AsU16(spelled + full.substr(existing.size()))));
    }
  }
  return full;
}

}  // namespace

std::wstring NormalisedPath(const std::wstring& path) {
  if (path.empty()) return path;
  std::wstring full(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The size includes the terminator when the buffer is too small, not when it fits.
    const DWORD size = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (size == 0) return path;
    if (size < full.size()) {
      full.resize(size);
      return ExpandedShortNames(AsWide(WithoutTrailingSeparators(AsU16(full))));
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
