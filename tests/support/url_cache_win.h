#pragma once
// The addresses in the current user's WinINet cache that contain a text.
#include <windows.h>
#include <wininet.h>

#include <string>
#include <vector>

inline std::vector<std::string> CachedUrlsContaining(const std::string& text) {
  std::vector<std::string> found;
  std::vector<char> storage(4096);
  HANDLE walk = nullptr;
  // The next entry into `storage`, grown as the walk asks; false at the end.
  auto next = [&]() -> bool {
    for (;;) {
      auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(storage.data());
      DWORD size = static_cast<DWORD>(storage.size());
      const bool got = walk == nullptr ? (walk = FindFirstUrlCacheEntryA(nullptr, entry, &size)) != nullptr
                                       : FindNextUrlCacheEntryA(walk, entry, &size) != FALSE;
      if (got) return true;
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
      storage.resize(size);
    }
  };
  while (next()) {
    const auto* entry = reinterpret_cast<const INTERNET_CACHE_ENTRY_INFOA*>(storage.data());
    if (entry->lpszSourceUrlName != nullptr && std::string(entry->lpszSourceUrlName).find(text) != std::string::npos) {
      found.push_back(entry->lpszSourceUrlName);
    }
  }
  if (walk != nullptr) FindCloseUrlCache(walk);
  return found;
}
