// The floor of the bench: the least a Windows program can do with Quillory's idle duty.
// A hidden dialog with a one-second timer whose tick does nothing, and a second thread
// that reads the foreground window's title once a second. Nothing else runs.
//
// It imports the same system DLLs as Quillory (scripts/bench.sh compares the two import
// lists), so that the share of Wine's own start-up and resident libraries is the same
// on both sides and the difference is what the program itself does.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>
#include <wincrypt.h>
#include <wininet.h>

#include <atomic>

namespace {

constexpr int kDialogId = 100;
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMs = 1000;
constexpr DWORD kTitlePeriodMs = 1000;

std::atomic<bool> g_running{true};

// One function of each DLL that Quillory imports and this program would not otherwise
// need: taking their addresses is enough for the loader to load them at start.
const void* const volatile g_sameImports[] = {
    reinterpret_cast<const void*>(&RegOpenKeyExA),       reinterpret_cast<const void*>(&CryptProtectData),
    reinterpret_cast<const void*>(&CreateCompatibleDC),  reinterpret_cast<const void*>(&CoInitializeEx),
    reinterpret_cast<const void*>(&SysAllocString),      reinterpret_cast<const void*>(&Shell_NotifyIconA),
    reinterpret_cast<const void*>(&InternetOpenA),
};

DWORD WINAPI ReadTitles(LPVOID) {
  wchar_t title[256];
  while (g_running) {
    GetWindowTextW(GetForegroundWindow(), title, 256);
    Sleep(kTitlePeriodMs);
  }
  return 0;
}

INT_PTR CALLBACK FloorDialogProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetTimer(hwnd, kTickTimer, kTickMs, nullptr);
      return FALSE;
    case WM_TIMER:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return TRUE;
    case WM_DESTROY:
      PostQuitMessage(0);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // Never shown: the dialog template has no WS_VISIBLE and nothing shows it.
  HWND dialog = CreateDialogParamW(instance, MAKEINTRESOURCEW(kDialogId), nullptr, &FloorDialogProc, 0);
  if (dialog == nullptr) return 1;
  HANDLE reader = CreateThread(nullptr, 0, &ReadTitles, nullptr, 0, nullptr);
  if (reader == nullptr) return 1;

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  g_running = false;
  WaitForSingleObject(reader, 2 * kTitlePeriodMs);
  CloseHandle(reader);
  return g_sameImports[0] != nullptr ? 0 : 2;
}
