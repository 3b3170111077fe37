// Stands in for a running Quillory in the installer test: the program's single-instance
// mutex and a dialog with its title, which ends on the tray menu's "Exit" command (193)
// and leaves a file saying so.
#include <windows.h>

#include <vector>

namespace {

const wchar_t* g_marker = nullptr;

INT_PTR CALLBACK StubProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == 193) {
    HANDLE file = CreateFileW(g_marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    EndDialog(dialog, 0);
    return TRUE;
  }
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  g_marker = commandLine;  // where to record the clean exit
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
