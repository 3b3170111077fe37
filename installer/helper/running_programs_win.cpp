#include "running_programs_win.h"

#include <windows.h>
#include <tlhelp32.h>

#include "core/unique_resource_win.h"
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

// A process whose session cannot be read counts as this session's: it is asked and
// waited for, so that a copy in use is never taken for one that can be ignored.
bool InOtherSession(DWORD id, DWORD ownSession) {
  DWORD session = 0;
  return ProcessIdToSessionId(id, &session) && session != ownSession;
}

}  // namespace

FoundPrograms QuilloryProcesses::Find() {
  FoundPrograms found;
  DWORD ownSession = 0;
  const bool ownKnown = ProcessIdToSessionId(GetCurrentProcessId(), &ownSession) != FALSE;
  // CreateToolhelp32Snapshot fails with INVALID_HANDLE_VALUE, not the owner's null.
  const HANDLE taken = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (taken == INVALID_HANDLE_VALUE) return found;
  UniqueHandle snapshot(taken);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
    // Opened afresh: an id in the snapshot may belong to a process that has since ended.
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID));
    if (!process || WaitForSingleObject(process.Get(), 0) != WAIT_TIMEOUT) continue;
    const std::wstring image = NormalisedPath(ImagePath(process.Get()));
    for (const std::wstring& wanted : images_) {
      if (!image.empty() && SamePath(image, wanted)) {
        if (ownKnown && InOtherSession(entry.th32ProcessID, ownSession)) {
          found.elsewhere = true;
        } else {
          found.here.push_back(entry.th32ProcessID);
        }
        break;
      }
    }
  }
  return found;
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
