#include "elevated_run_win.h"

#include <objbase.h>
#include <tlhelp32.h>

#include <string>

#include "core/unique_resource_win.h"
#include "path_win.h"

namespace installer_helper {
namespace {

bool TokenIsElevated(DWORD& error) {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) {
    error = GetLastError();
    return false;
  }
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (!GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof(elevation), &size)) {
    error = GetLastError();
    return false;
  }
  error = ERROR_SUCCESS;
  return elevation.TokenIsElevated != 0;
}

// This process's image, however long its path.
bool OwnImage(std::wstring& path) {
  path.assign(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (size == 0) return false;
    if (size < path.size()) {
      path.resize(size);
      return true;
    }
    if (path.size() >= 32768) return false;
    path.assign(path.size() * 2, L'\0');
  }
}

DWORD ParentId() {
  const HANDLE taken = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (taken == INVALID_HANDLE_VALUE) return 0;
  UniqueHandle snapshot(taken);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  const DWORD own = GetCurrentProcessId();
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
    if (entry.th32ProcessID == own) return entry.th32ParentProcessID;
  }
  return 0;
}

// The parent of an elevated launch is the process that asked for it, which waits for it.
bool StartedBySameImage() {
  const DWORD parentId = ParentId();
  if (parentId == 0) return false;
  UniqueHandle parent(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parentId));
  if (!parent) return false;
  std::wstring parentImage(32768, L'\0');
  DWORD size = static_cast<DWORD>(parentImage.size());
  if (!QueryFullProcessImageNameW(parent.Get(), 0, parentImage.data(), &size)) return false;
  parentImage.resize(size);
  std::wstring own;
  return OwnImage(own) && SamePath(NormalisedPath(own), NormalisedPath(parentImage));
}

// ShellExecuteEx may hand the launch to shell extensions, so COM is initialised on this
// thread for the call, and uninitialised only when this call initialised it (Remarks).
// https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shellexecuteexw
class ComForShell {
 public:
  ComForShell() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ComForShell() {
    if (initialised_) CoUninitialize();
  }
  ComForShell(const ComForShell&) = delete;
  ComForShell& operator=(const ComForShell&) = delete;

 private:
  bool initialised_;
};

// The installer's window takes no clicks or keys while the elevated copy runs: a disabled
// window gets no mouse or keyboard input, so nothing queues up for after the wait.
// https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-enablewindow
class DisabledWhileWaiting {
 public:
  explicit DisabledWhileWaiting(HWND window)
      : window_(window), wasDisabled_(window != nullptr && EnableWindow(window, FALSE) != FALSE) {}
  ~DisabledWhileWaiting() {
    if (window_ != nullptr && !wasDisabled_) EnableWindow(window_, TRUE);
  }
  DisabledWhileWaiting(const DisabledWhileWaiting&) = delete;
  DisabledWhileWaiting& operator=(const DisabledWhileWaiting&) = delete;

 private:
  HWND window_;
  bool wasDisabled_;  // disabled already: left so
};

// Paint messages are served, and messages sent from other threads are delivered by each
// PeekMessage too, so the window repaints and is not taken for hung (a thread that has
// not called PeekMessage for 5 seconds is).
// https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-ishungappwindow
DWORD WaitServingPaint(HANDLE process) {
  for (;;) {
    const DWORD waited = WaitForSingleObject(process, 100);
    if (waited != WAIT_TIMEOUT) return waited;
    MSG message;
    // Bounded: a window that never validates would keep its WM_PAINT coming.
    for (int i = 0; i < 16 && PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) {
      DispatchMessageW(&message);
    }
  }
}

}  // namespace

ElevationCalls RealElevationCalls() { return {TokenIsElevated, StartedBySameImage, GetCommandLineW, ShellExecuteExW}; }

ElevatedRun RunElevated(HWND parent, const ElevationCalls& calls) {
  DWORD error = ERROR_SUCCESS;
  if (calls.isElevated(error)) return {ElevatedRunKind::Failed, ERROR_ACCESS_DENIED};
  if (error != ERROR_SUCCESS) return {ElevatedRunKind::Failed, error};
  if (calls.startedBySameImage()) return {ElevatedRunKind::Failed, ERROR_ACCESS_DENIED};
  std::wstring image;
  if (!OwnImage(image)) return {ElevatedRunKind::Failed, GetLastError()};
  const std::wstring arguments = AsWide(ArgumentsAfterProgramName(AsU16(calls.commandLine())));

  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // NOASYNC: the launch is complete when the call returns, as a caller that may unload
  // the DLL or end the thread right after needs; FLAG_NO_UI: no error box of the shell's,
  // the script shows its own message (SHELLEXECUTEINFO, fMask).
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.hwnd = parent;
  info.lpVerb = L"runas";
  info.lpFile = image.c_str();
  info.lpParameters = arguments.empty() ? nullptr : arguments.c_str();
  info.nShow = SW_SHOWNORMAL;
  BOOL launched = FALSE;
  DWORD failed = ERROR_SUCCESS;
  {
    // COM only for the call itself; its error read before CoUninitialize.
    ComForShell com;
    launched = calls.shellExecute(&info);
    if (!launched) failed = GetLastError();
  }
  if (!launched) {
    if (failed == ERROR_CANCELLED) return {ElevatedRunKind::Cancelled, failed};
    return {ElevatedRunKind::Failed, failed};
  }
  // No handle when the launch went through DDE, which an executable never does.
  UniqueHandle process(info.hProcess);
  if (!process) return {ElevatedRunKind::Failed, ERROR_INVALID_HANDLE};
  DWORD waited = WAIT_FAILED;
  if (parent != nullptr) {
    DisabledWhileWaiting disabled(parent);
    waited = WaitServingPaint(process.Get());
  } else {
    waited = WaitForSingleObject(process.Get(), INFINITE);
  }
  if (waited != WAIT_OBJECT_0) return {ElevatedRunKind::Failed, waited == WAIT_FAILED ? GetLastError() : waited};
  DWORD code = 0;
  if (!GetExitCodeProcess(process.Get(), &code)) return {ElevatedRunKind::Failed, GetLastError()};
  return {ElevatedRunKind::Exited, code};
}

}  // namespace installer_helper
