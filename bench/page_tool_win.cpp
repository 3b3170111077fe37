// The bench's foreground window: holds a window in front, or changes its title and times
// how long the program under test takes to show the new page in its tray icon.
//   page_tool hold TITLE SECONDS
//       keep a window titled TITLE (may be empty) in front for SECONDS
//   page_tool react TRAY_JOURNAL SERVICE_JOURNAL SERVICE_URL COUNT FROM TITLE...
//       COUNT times: put the next TITLE on the window in front (FROM "untitled": after a
//       while without a title), wait for the tray journal's next icon that is not the
//       white reset, then after all changes send the service requests that each change
//       caused again, one after the other, and time them (not when SERVICE_URL is "-").
//       Prints one line per change: "<reaction ms> <service ms> <requests> <start>", with
//       "-" for the service when not timed and <start> the change's wall-clock time in
//       epoch milliseconds; or "timeout" for a change never shown.
// The tray journal is the scripted build's ("MODIFY 0xBBGGRR tip" lines); the service
// journal is the reference service's --journal file (one request target per line).
// Exit code 0 on success, 1 when a change was never shown, 2 on bad usage.
#include <windows.h>
#include <wininet.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr DWORD kChangeTimeoutMs = 15000;
constexpr DWORD kUntitledMs = 1500;

std::wstring Wide(const char* text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size > 0 ? size - 1 : 0), L'\0');
  if (size > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), size);
  return result;
}

double NowMs() {
  static LARGE_INTEGER frequency{};
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Serves the window's messages for a while, checking every `slice` that it is in front.
void Pump(HWND window, DWORD milliseconds, DWORD slice = 100) {
  const double end = NowMs() + milliseconds;
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (GetForegroundWindow() != window) SetForegroundWindow(window);
    const double left = end - NowMs();
    if (left > 0) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, left > slice ? slice : static_cast<DWORD>(left), QS_ALLINPUT);
    }
  } while (NowMs() < end);
}

HWND CreatePageWindow(const std::wstring& title) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"QuilloryBenchPage";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                100, 400, 300, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (window != nullptr) SetForegroundWindow(window);
  return window;
}

// The size of a file that another process appends to; 0 when it does not exist yet.
long long FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The whole lines of `path` from byte `from` up to byte `to` (or the end).
std::vector<std::string> LinesBetween(const std::wstring& path, long long from, long long to = -1) {
  std::vector<std::string> lines;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lines;
  LARGE_INTEGER start;
  start.QuadPart = from;
  SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
  std::string text;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
  CloseHandle(file);
  if (to >= from && static_cast<long long>(text.size()) > to - from) text.resize(static_cast<std::size_t>(to - from));
  std::size_t begin = 0;
  for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
    std::string line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// An icon update that shows a page: any colour but the white reset.
bool ShowsPage(const std::string& line) {
  return line.compare(0, 9, "MODIFY 0x") == 0 && line.compare(7, 8, "0xFFFFFF") != 0;
}

// One request as the program makes it: a session of its own, read to the end.
void FetchOnce(const std::string& url) {
  HINTERNET session = InternetOpenA("InetURL/1.0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (session == nullptr) return;
  if (HINTERNET request = InternetOpenUrlA(session, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0)) {
    char buffer[1024];
    DWORD got = 0;
    while (InternetReadFile(request, buffer, sizeof buffer, &got) && got > 0) {
    }
    InternetCloseHandle(request);
  }
  InternetCloseHandle(session);
}

// The wall clock in epoch milliseconds, to set the changes beside another process's log.
double EpochMs() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr unsigned long long kEpochTicks = 116444736000000000ULL;  // 1601-01-01 to 1970-01-01 in 100 ns
  return static_cast<double>(ticks - kEpochTicks) / 10000.0;
}

struct Change {
  double startEpochMs = 0;
  double reactionMs = -1;
  long long serviceFrom = 0;
  long long serviceTo = 0;
};

int React(int argc, char** argv) {
  const std::wstring trayJournal = Wide(argv[2]);
  const std::wstring serviceJournal = Wide(argv[3]);
  const std::string serviceUrl = argv[4];
  const int count = std::atoi(argv[5]);
  const bool fromUntitled = std::string(argv[6]) == "untitled";
  std::vector<std::wstring> titles;
  for (int i = 7; i < argc; ++i) titles.push_back(Wide(argv[i]));
  if (count <= 0 || titles.size() < 2) return 2;

  HWND window = CreatePageWindow(L"");
  if (window == nullptr) return 2;
  Pump(window, 2000);

  std::vector<Change> changes(static_cast<std::size_t>(count));
  bool allShown = true;
  for (int i = 0; i < count; ++i) {
    Change& change = changes[static_cast<std::size_t>(i)];
    if (fromUntitled) {
      SetWindowTextW(window, L"");
      Pump(window, kUntitledMs);
    }
    long long trayOffset = FileSize(trayJournal);
    change.serviceFrom = FileSize(serviceJournal);
    change.startEpochMs = EpochMs();
    const double start = NowMs();
    SetWindowTextW(window, titles[static_cast<std::size_t>(i) % titles.size()].c_str());
    while (change.reactionMs < 0 && NowMs() - start < kChangeTimeoutMs) {
      const long long size = FileSize(trayJournal);
      if (size > trayOffset) {
        for (const std::string& line : LinesBetween(trayJournal, trayOffset, size)) {
          if (ShowsPage(line)) change.reactionMs = NowMs() - start;
        }
        trayOffset = size;
      }
      if (change.reactionMs < 0) Pump(window, 1);
    }
    change.serviceTo = FileSize(serviceJournal);
    if (change.reactionMs < 0) allShown = false;
    // Spread the changes over the phases of the watched program's one-second cycle.
    Pump(window, 1000 + static_cast<DWORD>(i * 379 % 1000));
  }
  DestroyWindow(window);

  for (const Change& change : changes) {
    if (change.reactionMs < 0) {
      std::printf("timeout\n");
      continue;
    }
    const std::vector<std::string> requests = LinesBetween(serviceJournal, change.serviceFrom, change.serviceTo);
    std::string serviceMs = "-";
    if (serviceUrl != "-") {
      const double start = NowMs();
      for (const std::string& target : requests) FetchOnce(serviceUrl + target);
      char text[32];
      std::snprintf(text, sizeof text, "%.1f", NowMs() - start);
      serviceMs = text;
    }
    std::printf("%.1f %s %zu %.1f\n", change.reactionMs, serviceMs.c_str(), requests.size(), change.startEpochMs);
  }
  return allShown ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "hold" && argc == 4) {
    HWND window = CreatePageWindow(Wide(argv[2]));
    if (window == nullptr) return 2;
    // Checked once a second only, so that the bench's own window adds little to Wine's load.
    Pump(window, static_cast<DWORD>(std::atoi(argv[3])) * 1000, 1000);
    DestroyWindow(window);
    return 0;
  }
  if (command == "react" && argc >= 9) return React(argc, argv);
  std::fprintf(stderr,
               "usage: page_tool hold TITLE SECONDS | "
               "react TRAY_JOURNAL SERVICE_JOURNAL SERVICE_URL COUNT titled|untitled TITLE TITLE...\n");
  return 2;
}
