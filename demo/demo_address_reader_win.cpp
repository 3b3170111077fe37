#include "demo/demo_address_reader_win.h"

#include <windows.h>

#include "demo/demo_browser_ids.h"
#include "demo/demo_pages.h"

namespace {

// Another process's window may hang: wait for it at most this long per message.
constexpr UINT kAnswerTimeoutMs = 1000;

bool EndsWithSuffix(const std::u16string& title) {
  const std::string suffix = demo::kTitleSuffix;
  return title.size() >= suffix.size() &&
         title.compare(title.size() - suffix.size(), suffix.size(), std::u16string(suffix.begin(), suffix.end())) == 0;
}

std::wstring WindowTitle(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

}  // namespace

std::string DemoBrowserAddress(const std::u16string& title) {
  if (!EndsWithSuffix(title)) return std::string();
  const HWND window = GetForegroundWindow();
  // The cycle read the title a moment ago; the page must still be the one in front.
  if (window == nullptr || WindowTitle(window) != reinterpret_cast<const wchar_t*>(title.c_str())) {
    return std::string();
  }
  const HWND box = GetDlgItem(window, IDC_DEMO_ADDRESS);
  if (box == nullptr) return std::string();

  // WM_GETTEXT is marshalled between processes by the system (documented for WM_GETTEXT);
  // the time-out keeps a hung window from holding the worker.
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(box, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &length)) {
    return std::string();
  }
  std::wstring address(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(box, WM_GETTEXT, address.size(), reinterpret_cast<LPARAM>(address.data()),
                           SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &copied)) {
    return std::string();
  }
  address.resize(copied < length ? copied : length);
  if (address.empty()) return std::string();

  const int size = WideCharToMultiByte(CP_ACP, 0, address.c_str(), static_cast<int>(address.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_ACP, 0, address.c_str(), static_cast<int>(address.size()), ansi.data(), size, nullptr,
                        nullptr);
  }
  return ansi;
}
