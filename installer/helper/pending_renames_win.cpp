#include "pending_renames_win.h"

#include <windows.h>

#include "core/unique_resource_win.h"
#include "path_win.h"
#include "pending_renames.h"

namespace installer_helper {
namespace {

enum class ReadResult { Missing, Read, Unreadable };

bool IsNotFound(LONG status) { return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND; }

// The value's data whole: a list that grew between the size query and the read gives
// ERROR_MORE_DATA, and is asked for again with the size it has then.
// https://learn.microsoft.com/windows/win32/api/winreg/nf-winreg-regqueryvalueexw
ReadResult ReadList(std::u16string& units) {
  UniqueRegistryKey key;
  const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                                    KEY_QUERY_VALUE, key.Receive());
  if (opened != ERROR_SUCCESS) return IsNotFound(opened) ? ReadResult::Missing : ReadResult::Unreadable;
  std::vector<BYTE> data;
  for (int attempt = 0; attempt < 8; ++attempt) {
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(data.size());
    const LONG read = RegQueryValueExW(key.Get(), L"PendingFileRenameOperations", nullptr, &type,
                                       data.empty() ? nullptr : data.data(), &size);
    if (IsNotFound(read)) return ReadResult::Missing;
    if (read == ERROR_MORE_DATA || (read == ERROR_SUCCESS && data.empty() && size > 0)) {
      data.assign(size + sizeof(wchar_t), 0);  // room for a list that grows a little meanwhile
      continue;
    }
    if (read != ERROR_SUCCESS || type != REG_MULTI_SZ) return ReadResult::Unreadable;
    units.assign(size / sizeof(char16_t), u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
      units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    return ReadResult::Read;
  }
  return ReadResult::Unreadable;
}

}  // namespace

PendingState ReadPendingState(const std::vector<std::wstring>& ours) {
  std::u16string units;
  switch (ReadList(units)) {
    case ReadResult::Missing:
      return PendingState::NoneOfOurs;
    case ReadResult::Unreadable:
      return PendingState::Unreadable;
    case ReadResult::Read:
      break;
  }
  std::vector<std::u16string> pending;
  for (const std::u16string& path : PendingPaths(units)) pending.push_back(AsU16(NormalisedPath(AsWide(path))));
  std::vector<std::u16string> our;
  for (const std::wstring& path : ours) our.push_back(AsU16(path));
  const bool ours_pending = AnyIsOurs(pending, our, [](const std::u16string& a, const std::u16string& b) {
    return SamePath(AsWide(a), AsWide(b));
  });
  return ours_pending ? PendingState::OursPending : PendingState::NoneOfOurs;
}

}  // namespace installer_helper
