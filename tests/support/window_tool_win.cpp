// Drives the program's windows from end-to-end test scripts under Wine.
//   window_tool post-command TITLE ID          post WM_COMMAND ID to the window titled TITLE
//   window_tool wait-message-box CAPTION TEXT SECONDS
//                                               wait for a message box showing TEXT
//   window_tool answer-message-box CAPTION TEXT ID
//                                               press button ID on the box showing TEXT and
//                                               wait until the box is gone
//   window_tool post-message TITLE MSG WPARAM LPARAM
//                                               post a message to the window titled TITLE
//   window_tool send-message TITLE MSG WPARAM LPARAM
//                                               send it and print the window's answer
//   window_tool watch-hidden TITLE SECONDS      from the window's creation on, look every
//                                               millisecond whether it is visible; print
//                                               "hidden", or "shown" (exit code 3)
//   window_tool click TITLE ID                  click a button of a window (BM_CLICK)
//   window_tool key TITLE ID VK                 post a key press to a control of a window
//   window_tool close-menu SECONDS              wait for an open popup menu, then Escape it
//   window_tool show-window TITLE SECONDS       keep a window titled TITLE in front a while
//   window_tool keep-in-front TITLE SECONDS     keep the existing window titled TITLE in
//                                               front a while (or until it is gone)
//   window_tool control-text TITLE ID           print the text of a control of a window
//   window_tool edit-text TITLE ID              the same, for an edit control
//   window_tool focus-id TITLE                  print the id of the control with the focus
//   window_tool set-text TITLE ID TEXT          set a control's text (WM_SETTEXT)
//   window_tool window-rect TITLE               print "left top right bottom visible"
//   window_tool hold-mutex NAME SECONDS         hold a named mutex that no one else may
//                                               open (as an elevated program's looks to a
//                                               normal one); prints "held" once it exists
//   window_tool control-state TITLE ID          print "enabled visible checked" of a control
//   window_tool type TITLE ID TEXT              type TEXT into a control (WM_CHAR per character)
//   window_tool focus TITLE ID                  move the focus to a control (WM_NEXTDLGCTL)
//   window_tool record-args FILE ARG            write ARG to FILE (UTF-8); a stand-in browser
//   window_tool round-trips TITLE SECONDS       send WM_NULL to a window every 100 ms a while;
//                                               prints "longest MS sends N"
//   window_tool acp                             print the ANSI code page
// Texts come and go as UTF-8, whatever the ANSI code page; a text argument may also be
// given as "hex:" and its UTF-8 bytes in hexadecimal.
// Exit code 0 on success, 1 when the window was not found in time, 2 on bad usage.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "reference_service/hex_byte.h"

namespace {

// "hex:" followed by UTF-8 bytes in hexadecimal stands for those bytes: Wine turns the
// Unix command line into UTF-16 by the Unix locale's character set, which may be ASCII.
std::string Unhex(const char* text) {
  if (std::strncmp(text, "hex:", 4) != 0) return text;
  std::string bytes;
  // p[1] is read only after p[0] proved a digit, so the terminating zero stops the loop.
  for (const char* p = text + 4; hexbyte::DigitValue(p[0]) >= 0 && hexbyte::Decode(p[0], p[1]) >= 0; p += 2) {
    bytes += static_cast<char>(hexbyte::Decode(p[0], p[1]));
  }
  return bytes;
}

std::wstring Wide(const char* argument) {
  const std::string bytes = Unhex(argument);
  const char* text = bytes.c_str();
  const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size > 0 ? size - 1 : 0), L'\0');
  if (size > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), size);
  return result;
}

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), size, nullptr, nullptr);
  return result;
}

// One line of UTF-8 on standard output, bytes unchanged.
void PrintLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

std::wstring WindowText(HWND hwnd) {
  wchar_t buffer[1024] = {};
  GetWindowTextW(hwnd, buffer, 1024);
  return buffer;
}

struct Search {
  std::wstring caption;
  std::wstring text;  // a child's text that must be present, or empty
  HWND found = nullptr;
};

BOOL CALLBACK MatchChild(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (WindowText(child) == search->text) {
    search->found = child;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK MatchTopLevel(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (WindowText(hwnd) != search->caption) return TRUE;
  if (!search->text.empty()) {
    Search inner{search->caption, search->text, nullptr};
    EnumChildWindows(hwnd, MatchChild, reinterpret_cast<LPARAM>(&inner));
    if (inner.found == nullptr) return TRUE;
  }
  search->found = hwnd;
  return FALSE;
}

HWND WaitForWindow(const std::wstring& caption, const std::wstring& text, int seconds) {
  for (int i = 0; i <= seconds * 10; ++i) {
    Search search{caption, text, nullptr};
    EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    Sleep(100);
  }
  return nullptr;
}

}  // namespace

int main() {
  // The arguments as UTF-16: main's narrow argv would pass through the ANSI code page.
  int argc = 0;
  LPWSTR* wideArgs = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(Utf8(wideArgs[i]));
  LocalFree(wideArgs);
  std::vector<const char*> argvList;
  for (const std::string& arg : args) argvList.push_back(arg.c_str());
  const char* const* argv = argvList.data();
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "post-command" && argc == 4) {
    HWND hwnd = WaitForWindow(Wide(argv[2]), L"", 10);
    if (hwnd == nullptr) return 1;
    PostMessageW(hwnd, WM_COMMAND, static_cast<WPARAM>(std::atoi(argv[3])), 0);
    return 0;
  }
  if (command == "wait-message-box" && argc == 5) {
    return WaitForWindow(Wide(argv[2]), Wide(argv[3]), std::atoi(argv[4])) != nullptr ? 0 : 1;
  }
  if (command == "answer-message-box" && argc == 5) {
    HWND hwnd = WaitForWindow(Wide(argv[2]), Wide(argv[3]), 10);
    if (hwnd == nullptr) return 1;
    PostMessageW(hwnd, WM_COMMAND, static_cast<WPARAM>(std::atoi(argv[4])), 0);
    for (int i = 0; i < 100 && IsWindow(hwnd); ++i) Sleep(100);
    return IsWindow(hwnd) ? 1 : 0;
  }
  if (command == "post-message" && argc == 6) {
    HWND hwnd = WaitForWindow(Wide(argv[2]), L"", 10);
    if (hwnd == nullptr) return 1;
    PostMessageW(hwnd, static_cast<UINT>(std::strtoul(argv[3], nullptr, 0)),
                 static_cast<WPARAM>(std::strtoul(argv[4], nullptr, 0)),
                 static_cast<LPARAM>(std::strtoul(argv[5], nullptr, 0)));
    return 0;
  }
  if (command == "send-message" && argc == 6) {
    HWND hwnd = WaitForWindow(Wide(argv[2]), L"", 10);
    if (hwnd == nullptr) return 1;
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(hwnd, static_cast<UINT>(std::strtoul(argv[3], nullptr, 0)),
                             static_cast<WPARAM>(std::strtoul(argv[4], nullptr, 0)),
                             static_cast<LPARAM>(std::strtoul(argv[5], nullptr, 0)), SMTO_NORMAL, 30000, &answer)) {
      return 1;
    }
    std::printf("%lu\n", static_cast<unsigned long>(answer));
    return 0;
  }
  if (command == "watch-hidden" && argc == 4) {
    const ULONGLONG end = GetTickCount64() + 1000ULL * std::strtoul(argv[3], nullptr, 10);
    HWND hwnd = nullptr;
    while (hwnd == nullptr && GetTickCount64() < end) {
      hwnd = FindWindowW(nullptr, Wide(argv[2]).c_str());
      if (hwnd == nullptr) Sleep(1);
    }
    if (hwnd == nullptr) return 1;
    while (GetTickCount64() < end && IsWindow(hwnd)) {
      if (IsWindowVisible(hwnd)) {
        std::printf("shown\n");
        return 3;
      }
      Sleep(1);
    }
    std::printf("hidden\n");
    return 0;
  }
  if ((command == "click" && argc == 4) || (command == "key" && argc == 5)) {
    HWND hwnd = WaitForWindow(Wide(argv[2]), L"", 10);
    HWND control = hwnd != nullptr ? GetDlgItem(hwnd, std::atoi(argv[3])) : nullptr;
    if (control == nullptr) return 1;
    if (command == "click") {
      PostMessageW(control, BM_CLICK, 0, 0);
    } else {
      // Through the thread's queue, where the dialog's own loop sees it as typed.
      const auto key = static_cast<WPARAM>(std::strtoul(argv[4], nullptr, 0));
      PostMessageW(control, WM_KEYDOWN, key, 1);
      PostMessageW(control, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    }
    return 0;
  }
  if (command == "close-menu" && argc == 3) {
    for (int i = 0; i <= std::atoi(argv[2]) * 10; ++i) {
      HWND menu = FindWindowW(L"#32768", nullptr);
      if (menu != nullptr && IsWindowVisible(menu)) {
        PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        for (int j = 0; j < 50 && IsWindowVisible(menu); ++j) Sleep(100);
        return IsWindowVisible(menu) ? 1 : 0;
      }
      Sleep(100);
    }
    return 1;
  }
  if (command == "show-window" && argc == 4) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuilloryTestPage";
    RegisterClassW(&windowClass);
    HWND hwnd = CreateWindowExW(0, windowClass.lpszClassName, Wide(argv[2]).c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                100, 100, 400, 300, nullptr, nullptr, windowClass.hInstance, nullptr);
    const DWORD end = GetTickCount() + static_cast<DWORD>(std::atoi(argv[3])) * 1000;
    while (GetTickCount() < end) {
      if (GetForegroundWindow() != hwnd) SetForegroundWindow(hwnd);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      Sleep(50);
    }
    DestroyWindow(hwnd);
    return 0;
  }
  if (command == "keep-in-front" && argc == 4) {
    HWND hwnd = WaitForWindow(Wide(argv[2]), L"", 10);
    if (hwnd == nullptr) return 1;
    const DWORD end = GetTickCount() + static_cast<DWORD>(std::atoi(argv[3])) * 1000;
    while (GetTickCount() < end && IsWindow(hwnd)) {
      if (GetForegroundWindow() != hwnd) SetForegroundWindow(hwnd);
      Sleep(50);
    }
    return 0;
  }
  if ((command == "control-text" || command == "edit-text" || command == "set-text") && argc >= 4) {
    HWND hwnd = WaitForWindow(Wide(argv[2]), L"", 10);
    HWND control = hwnd != nullptr ? GetDlgItem(hwnd, std::atoi(argv[3])) : nullptr;
    if (control == nullptr) return 1;
    if (command == "set-text") {
      if (argc != 5) return 2;
      SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(argv[4]).c_str()));
      return 0;
    }
    // WM_GETTEXT, not GetWindowText: that one reads no control of another process.
    wchar_t buffer[1024] = {};
    SendMessageW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer));
    PrintLine(Utf8(buffer));
    return 0;
  }
  if (command == "focus-id" && argc == 3) {
    HWND hwnd = WaitForWindow(Wide(argv[2]), L"", 10);
    if (hwnd == nullptr) return 1;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(hwnd, nullptr), &info);
    std::printf("%d\n", info.hwndFocus != nullptr ? GetDlgCtrlID(info.hwndFocus) : 0);
    return 0;
  }
  if (command == "window-rect" && argc == 3) {
    HWND hwnd = WaitForWindow(Wide(argv[2]), L"", 10);
    if (hwnd == nullptr) return 1;
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    std::printf("%ld %ld %ld %ld %d\n", rect.left, rect.top, rect.right, rect.bottom, IsWindowVisible(hwnd) ? 1 : 0);
    return 0;
  }
  if (command == "hold-mutex" && argc == 4) {
    // An empty access list grants no access to anyone, so opening it fails with
    // ERROR_ACCESS_DENIED.
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    ACL emptyList;
    InitializeAcl(&emptyList, sizeof emptyList, ACL_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, &emptyList, FALSE);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    HANDLE mutex = CreateMutexA(&attributes, FALSE, argv[2]);
    if (mutex == nullptr) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::atoi(argv[3])) * 1000);
    CloseHandle(mutex);
    return 0;
  }
  if ((command == "control-state" || command == "focus") && argc == 4) {
    HWND hwnd = WaitForWindow(Wide(argv[2]), L"", 10);
    HWND control = hwnd != nullptr ? GetDlgItem(hwnd, std::atoi(argv[3])) : nullptr;
    if (control == nullptr) return 1;
    if (command == "focus") {
      PostMessageW(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
      return 0;
    }
    std::printf("%d %d %d\n", IsWindowEnabled(control) ? 1 : 0, IsWindowVisible(control) ? 1 : 0,
                static_cast<int>(SendMessageW(control, BM_GETCHECK, 0, 0)));
    return 0;
  }
  if (command == "type" && argc == 5) {
    HWND hwnd = WaitForWindow(Wide(argv[2]), L"", 10);
    HWND control = hwnd != nullptr ? GetDlgItem(hwnd, std::atoi(argv[3])) : nullptr;
    if (control == nullptr) return 1;
    for (const wchar_t ch : Wide(argv[4])) PostMessageW(control, WM_CHAR, ch, 1);
    return 0;
  }
  if (command == "record-args" && argc == 4) {
    FILE* file = _wfopen(Wide(argv[2]).c_str(), L"wb");
    if (file == nullptr) return 1;
    std::fwrite(argv[3], 1, std::strlen(argv[3]), file);
    std::fclose(file);
    return 0;
  }
  if (command == "round-trips" && argc == 4) {
    // Sends WM_NULL every 100 ms for SECONDS, or until the window is gone, and prints the
    // longest round trip in ms: how long the window's thread left its messages waiting.
    HWND hwnd = WaitForWindow(Wide(argv[2]), L"", 10);
    if (hwnd == nullptr) return 1;
    const ULONGLONG end = GetTickCount64() + 1000ULL * static_cast<ULONGLONG>(std::atoi(argv[3]));
    ULONGLONG longest = 0;
    int sends = 0;
    while (GetTickCount64() < end && IsWindow(hwnd)) {
      const ULONGLONG start = GetTickCount64();
      DWORD_PTR result = 0;
      if (!SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result) && !IsWindow(hwnd)) break;
      longest = std::max(longest, GetTickCount64() - start);
      ++sends;
      Sleep(100);
    }
    std::printf("longest %llu sends %d\n", longest, sends);
    return 0;
  }
  if (command == "acp" && argc == 2) {
    std::printf("%u\n", GetACP());
    return 0;
  }
  std::fprintf(stderr, "usage: window_tool post-command TITLE ID | wait-message-box CAPTION TEXT SECONDS | "
                       "answer-message-box CAPTION TEXT ID | post-message TITLE MSG WPARAM LPARAM | click TITLE ID | key TITLE ID VK | "
                       "close-menu SECONDS | "
                       "show-window TITLE SECONDS | keep-in-front TITLE SECONDS | control-text TITLE ID | edit-text TITLE ID | "
                       "set-text TITLE ID TEXT | focus-id TITLE | window-rect TITLE | hold-mutex NAME SECONDS | "
                       "control-state TITLE ID | type TITLE ID TEXT | focus TITLE ID | record-args FILE ARG | "
                       "round-trips TITLE SECONDS | acp\n");
  return 2;
}
