// The whole program with test hooks, for end-to-end runs under Wine, which has no
// usable UI Automation and no way to read a tray icon's tip from outside:
//  - QUILLORY_SCRIPTED_ADDRESSES names a UTF-8 file of "window title<TAB>address" lines,
//    read again at every page change, which answers in place of UI Automation;
//  - QUILLORY_TRAY_JOURNAL names a file that receives one line per shell call of the
//    tray icon (tests/support/tray_journal_win.h);
//  - QUILLORY_APARTMENT_JOURNAL names a file that receives the COM apartment of the
//    calling thread ("STA", "MTA" or "none") at each address read (the worker) and at
//    the tray icon's creation and removal (the main thread): "<where> <apartment>";
//  - QUILLORY_INTERNET_JOURNAL names a file that receives "open <thread id>" at every
//    WinINet session opening and "url <address>" for every address a request is sent to.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include "app/application_win.h"
#include "app/tray_icon_thread_win.h"
#include "service/internet_request_win.h"
#include "service/internet_session_win.h"
#include "tests/support/tray_journal_win.h"
#include "ui/tray_icon_win.h"

namespace {

std::string Utf8(const std::u16string& text) {
  const auto* wide = reinterpret_cast<const wchar_t*>(text.c_str());
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, result.data(), size, nullptr, nullptr);
  result.resize(result.size() - 1);
  return result;
}

std::mutex g_apartmentJournalMutex;

void RecordApartment(const char* where) {
  const char* path = std::getenv("QUILLORY_APARTMENT_JOURNAL");
  if (path == nullptr) return;
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  const char* apartment = "none";
  if (SUCCEEDED(CoGetApartmentType(&type, &qualifier))) {
    apartment = type == APTTYPE_MTA ? "MTA" : (type == APTTYPE_STA || type == APTTYPE_MAINSTA) ? "STA" : "other";
  }
  std::lock_guard<std::mutex> lock(g_apartmentJournalMutex);
  if (std::FILE* journal = std::fopen(path, "a")) {
    std::fprintf(journal, "%s %s\n", where, apartment);
    std::fclose(journal);
  }
}

std::string ScriptedAddress(const std::u16string& title) {
  RecordApartment("address-read");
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

std::mutex g_internetJournalMutex;

void RecordInternet(const std::string& line) {
  const char* path = std::getenv("QUILLORY_INTERNET_JOURNAL");
  if (path == nullptr) return;
  std::lock_guard<std::mutex> lock(g_internetJournalMutex);
  if (std::FILE* journal = std::fopen(path, "a")) {
    std::fprintf(journal, "%s\n", line.c_str());
    std::fclose(journal);
  }
}

HINTERNET WINAPI RecordingInternetOpen(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR bypass, DWORD flags) {
  RecordInternet("open " + std::to_string(GetCurrentThreadId()));
  return InternetOpenA(agent, accessType, proxy, bypass, flags);
}

void RecordRequestUrl(const std::string& url) { RecordInternet("url " + url); }

BOOL RecordingNotifyIcon(DWORD message, NOTIFYICONDATAA* record) {
  if (message == NIM_ADD) RecordApartment("tray-add");
  if (message == NIM_DELETE) RecordApartment("tray-delete");
  return RecordTrayIconCall(message, record);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  g_worker.scriptedAddressReader = &ScriptedAddress;
  SetNotifyIconFunction(&RecordingNotifyIcon);
  SetInternetOpenFunction(&RecordingInternetOpen);
  SetRequestUrlObserver(&RecordRequestUrl);
  ExitProcess(static_cast<UINT>(theApp.Run()));
}
