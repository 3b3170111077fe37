// The whole program with two test hooks, for end-to-end runs under Wine, which has no
// usable UI Automation and no way to read a tray icon's tip from outside:
//  - QUILLORY_SCRIPTED_ADDRESSES names a UTF-8 file of "window title<TAB>address" lines,
//    read again at every page change, which answers in place of UI Automation;
//  - QUILLORY_TRAY_JOURNAL names a file that receives one line per shell call of the
//    tray icon (tests/support/tray_journal_win.h).
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/application_win.h"
#include "app/tray_icon_thread_win.h"
#include "tests/support/tray_journal_win.h"

namespace {

std::string Utf8(const std::u16string& text) {
  const auto* wide = reinterpret_cast<const wchar_t*>(text.c_str());
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, result.data(), size, nullptr, nullptr);
  result.resize(result.size() - 1);
  return result;
}

std::string ScriptedAddress(const std::u16string& title) {
  const char* path = std::getenv("QUILLORY_SCRIPTED_ADDRESSES");
  if (path == nullptr) return std::string();
  std::ifstream script(path);
  const std::string wanted = Utf8(title);
  std::string line;
  while (std::getline(script, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos && line.compare(0, tab, wanted) == 0) return line.substr(tab + 1);
  }
  return std::string();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  g_worker.scriptedAddressReader = &ScriptedAddress;
  RecordTrayIconCalls();
  ExitProcess(static_cast<UINT>(theApp.Run()));
}
