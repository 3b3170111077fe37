// Stands in for a running Quillory in the installer test.
//   quillory_stub MARKER                       the program's single-instance mutex and a
//                                              dialog with its title and status control
//                                              (170) that ends on the tray menu's "Exit"
//                                              command (193) and leaves MARKER saying so
//   quillory_stub --prompt-after-exit MARKER   on "Exit" first asks the update question in
//                                              a message box, as the program can while its
//                                              update check still runs; MARKER then holds
//                                              the answer ("yes" or "no")
//   quillory_stub --hold-image FILE MARKER     keeps FILE mapped as a program image under a
//                                              window class of its own (a running program
//                                              that no installer finds by its window), and
//                                              writes MARKER once it holds it
//   quillory_stub --lock FILE MARKER           keeps FILE open with read sharing only, so
//                                              that it can be neither renamed nor replaced
// Windows keeps a running program's image mapped, so its file can be renamed but neither
// deleted nor overwritten; Wine does not do so for the program it runs, so the stand-in
// maps its image (its own, or FILE) itself to give installers the same obstacle.
#include <windows.h>

#include "resources/resource.h"

#include <string>
#include <vector>

namespace {

enum class Mode { EndOnExit, PromptAfterExit };
Mode g_mode = Mode::EndOnExit;
std::wstring g_marker;

void Record(const char* text) {
  HANDLE file = CreateFileW(g_marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
  CloseHandle(file);
}

// Maps the file as the loader maps a program; the mapping lives until the process ends.
bool MapAsImage(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_EXECUTE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  HANDLE section = CreateFileMappingW(file, nullptr, PAGE_READONLY | SEC_IMAGE, 0, 0, nullptr);
  CloseHandle(file);
  if (section == nullptr) return false;
  const void* view = MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(section);
  return view != nullptr;
}

INT_PTR CALLBACK StubProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == ID_TRAY_EXIT) {
    if (g_mode == Mode::PromptAfterExit) {
      const int answer = MessageBoxW(dialog, L"An update is available. Would you like to download it?",
                                     L"Quillory - Corvanta", MB_YESNO | MB_ICONQUESTION);
      Record(answer == IDNO ? "no" : "yes");
    } else {
      Record("exit");
    }
    EndDialog(dialog, 0);
    return TRUE;
  }
  if (message == WM_INITDIALOG) {
    CreateWindowW(L"STATIC", L"Status: stand-in", WS_CHILD | WS_VISIBLE, 4, 4, 150, 14, dialog,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_STATUS)), nullptr, nullptr);
    return TRUE;
  }
  return FALSE;
}

// Holds FILE (by its image, or by a handle that shares reading only) until killed.
int Hold(HINSTANCE instance, const std::wstring& arguments, bool asImage) {
  // FILE comes quoted when it holds blanks (as Wine and Windows quote an argument); the
  // rest is MARKER.
  const bool quoted = !arguments.empty() && arguments[0] == L'"';
  const size_t end = quoted ? arguments.find(L'"', 1) : arguments.find(L' ');
  if (end == std::wstring::npos || end + 1 >= arguments.size()) return 2;
  const std::wstring path = quoted ? arguments.substr(1, end - 1) : arguments.substr(0, end);
  g_marker = arguments.substr(quoted ? end + 2 : end + 1);
  if (asImage) {
    if (!MapAsImage(path)) return 1;
  } else if (CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr) == INVALID_HANDLE_VALUE) {
    return 1;
  }
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"QuilloryStandIn";
  RegisterClassW(&windowClass);
  CreateWindowW(L"QuilloryStandIn", L"Quillory - Corvanta", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, instance,
                nullptr);
  Record("holding");
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

bool TakeOption(std::wstring& commandLine, const std::wstring& option) {
  if (commandLine.rfind(option + L" ", 0) != 0) return false;
  commandLine.erase(0, option.size() + 1);
  return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLineText, int) {
  std::wstring commandLine = commandLineText;
  if (TakeOption(commandLine, L"--hold-image")) return Hold(instance, commandLine, true);
  if (TakeOption(commandLine, L"--lock")) return Hold(instance, commandLine, false);
  if (TakeOption(commandLine, L"--prompt-after-exit")) g_mode = Mode::PromptAfterExit;
  g_marker = commandLine;

  wchar_t self[MAX_PATH];
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0 || !MapAsImage(self)) return 1;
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
