// Stands in for a running Quillory in the installer test: the program's single-instance
// mutex and a dialog with its title and status control (170), which ends on the tray
// menu's "Exit" command (193) and leaves a file saying so.
//   quillory_stub MARKER                 ends on "Exit"
//   quillory_stub --ignore-exit MARKER   records "Exit" in MARKER but keeps running, as a
//                                        program that hangs would
#include <windows.h>

#include <string>
#include <vector>

namespace {

const wchar_t* g_marker = nullptr;
bool g_ignoreExit = false;

INT_PTR CALLBACK StubProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == 193) {
    HANDLE file = CreateFileW(g_marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!g_ignoreExit) EndDialog(dialog, 0);
    return TRUE;
  }
  if (message == WM_INITDIALOG) {
    CreateWindowW(L"STATIC", L"Status: stand-in", WS_CHILD | WS_VISIBLE, 4, 4, 150, 14, dialog,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(170)), nullptr, nullptr);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  const std::wstring ignoreExit = L"--ignore-exit ";
  g_ignoreExit = std::wstring(commandLine).rfind(ignoreExit, 0) == 0;
  g_marker = commandLine + (g_ignoreExit ? ignoreExit.size() : 0);  // where to record "Exit"
  HANDLE mutex = CreateMutexW(nullptr, TRUE, L"<Corvanta> This is Quillory <Corvanta>");

  // DLGTEMPLATE, then no menu, the default class and the title.
  std::vector<WORD> tmpl(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
  auto* header = reinterpret_cast<DLGTEMPLATE*>(tmpl.data());
  header->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  header->cx = 120;
  header->cy = 40;
  tmpl.push_back(0);
  tmpl.push_back(0);
  for (const wchar_t* c = L"Quillory - Corvanta"; *c != 0; ++c) tmpl.push_back(static_cast<WORD>(*c));
  tmpl.push_back(0);
  DialogBoxIndirectParamW(instance, reinterpret_cast<DLGTEMPLATE*>(tmpl.data()), nullptr, StubProc, 0);

  ReleaseMutex(mutex);
  CloseHandle(mutex);
  return 0;
}
