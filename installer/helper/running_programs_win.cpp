#include "running_programs_win.h"

#include <windows.h>
#include <wtsapi32.h>

#include <optional>
#include <string>
#include <vector>

#include "core/unique_resource_win.h"
#include "listed_processes.h"
#include "path_win.h"
#include "resources/resource.h"

namespace installer_helper {
namespace {

// The caption of the program's main dialog and of its message boxes.
constexpr wchar_t kWindowTitle[] = L"Quillory - Corvanta";

std::wstring ImagePath(HANDLE process) {
  std::wstring path(32768, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(process, 0, path.data(), &size)) return {};
  path.resize(size);
  return path;
}

struct WindowSearch {
  ProcessId id;
  std::vector<HWND> dialogs;
};

// The dialogs of one process that carry the program's caption.
BOOL CALLBACK CollectDialog(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->id) return TRUE;
  wchar_t className[16] = {};
  wchar_t title[64] = {};
  GetClassNameW(window, className, 16);
  GetWindowTextW(window, title, 64);
  if (lstrcmpW(className, L"#32770") == 0 && lstrcmpW(title, kWindowTitle) == 0) search->dialogs.push_back(window);
  return TRUE;
}

std::vector<HWND> DialogsOf(ProcessId id) {
  WindowSearch search{id, {}};
  EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&search));
  return search.dialogs;
}

// The main dialog holds the status line; the message boxes share its class and caption.
bool IsMainDialog(HWND dialog) { return GetDlgItem(dialog, IDC_STATUS) != nullptr; }

// The list's buffer, freed as WTSEnumerateProcessesW requires.
struct WtsMemoryTraits {
  using Type = WTS_PROCESS_INFOW*;
  static Type Invalid() { return nullptr; }
  static void Close(Type memory) { WTSFreeMemory(memory); }
};
using UniqueProcessList = UniqueResource<WtsMemoryTraits>;

// The name every copy's executable has (the installer puts it there).
bool IsProgramName(const wchar_t* name) {
  return name != nullptr && CompareStringOrdinal(name, -1, L"Quillory.exe", -1, TRUE) == CSTR_EQUAL;
}

// Opened afresh: an id of the list may belong to a process that has since ended. That
// OpenProcess fails with ERROR_INVALID_PARAMETER for an id no process has is what Windows
// is seen to do, not a documented contract; any other failure is read as a refusal.
ImageCheck CheckImage(ProcessId id, const std::vector<std::wstring>& images) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id));
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER ? ImageCheck::Gone : ImageCheck::Unreadable;
  const DWORD waited = WaitForSingleObject(process.Get(), 0);
  if (waited == WAIT_OBJECT_0) return ImageCheck::Gone;
  if (waited != WAIT_TIMEOUT) return ImageCheck::Unreadable;
  const std::wstring image = NormalisedPath(ImagePath(process.Get()));
  if (image.empty()) return ImageCheck::Unreadable;
  for (const std::wstring& wanted : images) {
    if (SamePath(image, wanted)) return ImageCheck::Ours;
  }
  return ImageCheck::NotOurs;
}

}  // namespace

// Sessions come from the list itself: ProcessIdToSessionId needs PROCESS_QUERY_INFORMATION
// on the process (Remarks), which another user's process may refuse. Without
// administrator rights the list holds only this user's processes (Remarks), which is all
// a per-user installation's folder can run.
// https://learn.microsoft.com/windows/win32/api/wtsapi32/nf-wtsapi32-wtsenumerateprocessesw
FoundPrograms QuilloryProcesses::Find() {
  WTS_PROCESS_INFOW* taken = nullptr;
  DWORD count = 0;
  if (!WTSEnumerateProcessesW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &taken, &count)) {
    FoundPrograms unlisted;
    unlisted.listFailed = true;
    return unlisted;
  }
  UniqueProcessList list(taken);
  std::vector<ListedProcess> listed;
  listed.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    listed.push_back({taken[i].ProcessId, IsProgramName(taken[i].pProcessName), taken[i].SessionId});
  }
  // This process's own session: the right to query itself is always held.
  DWORD own = 0;
  std::optional<unsigned long> ownSession;
  if (ProcessIdToSessionId(GetCurrentProcessId(), &own)) ownSession = own;
  return SortListedProcesses(listed, ownSession, [this](ProcessId id) { return CheckImage(id, images_); });
}

bool QuilloryProcesses::AskToExit(ProcessId id) {
  for (HWND dialog : DialogsOf(id)) {
    // The tray menu's Exit: the program shuts down cleanly (app/dialog_main_win.cpp).
    if (IsMainDialog(dialog)) return PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(ID_TRAY_EXIT, 0), 0) != FALSE;
  }
  return false;
}

void QuilloryProcesses::AnswerPrompts(ProcessId id) {
  for (HWND dialog : DialogsOf(id)) {
    if (IsMainDialog(dialog)) continue;
    // As a click on the box's "No" button sends it.
    if (HWND no = GetDlgItem(dialog, IDNO)) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), reinterpret_cast<LPARAM>(no));
  }
}

void QuilloryProcesses::Pause(unsigned milliseconds) { Sleep(milliseconds); }

}  // namespace installer_helper
