// The Demo Browser: a stand-in for a web browser in Quillory's demo under Wine. Going to
// an address puts it in the address box and sets the window title to the page's title
// followed by " - Demo Browser", as browsers do; the demo build of Quillory reads the
// address box of the window in front. It renders no web pages: the demo sites' pages are
// short descriptions, and the reference service's own pages are shown as plain text.
//   DemoBrowser.exe [SERVICE_BASE_URL]     default http://127.0.0.1:8421
#include <windows.h>
#include <shellapi.h>
#include <wininet.h>

#include <string>
#include <vector>

#include "core/unique_resource_win.h"
#include "demo/demo_browser_ids.h"
#include "demo/demo_pages.h"

namespace {

constexpr char kDefaultServiceBaseUrl[] = "http://127.0.0.1:8421";
constexpr DWORD kRequestTimeoutMs = 5000;
// The public demo account of the reference service's demo data.
constexpr char kDemoAccountForm[] = "email=demo%40quillory.test&id=DEMO1234";
constexpr char kStartText[] =
    "This window stands in for a web browser. Quillory, running beside it, reads the address "
    "of the page in front and shows in its tray icon (bottom right of the desktop) what the "
    "demo account's lists say about the item on that page.\r\n\r\n"
    "Choose a demo page on the left, or type an address and press Go. Hover over the tray "
    "icon for its tooltip; right-click it for its menu, which puts the item of the page in "
    "front on a list. \"Your lists on the reference service\" shows the account's lists.";

std::wstring Wide(const std::string& utf8) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
  }
  return utf8;
}

std::string ControlText(HWND dialog, int id) {
  const HWND control = GetDlgItem(dialog, id);
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return Utf8(text);
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// One request to the reference service; false when it did not answer with 200.
[[nodiscard]] bool Fetch(const std::string& address, bool postDemoAccount, std::string& body) {
  const std::wstring url = Wide(address);
  wchar_t host[256] = {};
  wchar_t path[2048] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = ARRAYSIZE(host);
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = ARRAYSIZE(path);
  if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts)) return false;

  UniqueInternetHandle session(InternetOpenW(L"Quillory Demo Browser", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (!session) return false;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
    DWORD timeout = kRequestTimeoutMs;
    InternetSetOptionW(session.Get(), option, &timeout, sizeof timeout);
  }
  UniqueInternetHandle connection(
      InternetConnectW(session.Get(), host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return false;
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES |
                      (parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0);
  UniqueInternetHandle request(HttpOpenRequestW(connection.Get(), postDemoAccount ? L"POST" : L"GET", path, nullptr,
                                                nullptr, nullptr, flags, 0));
  if (!request) return false;
  std::string form = kDemoAccountForm;
  const wchar_t* headers = postDemoAccount ? L"Content-Type: application/x-www-form-urlencoded\r\n" : nullptr;
  if (!HttpSendRequestW(request.Get(), headers, headers ? static_cast<DWORD>(-1L) : 0,
                        postDemoAccount ? form.data() : nullptr, postDemoAccount ? static_cast<DWORD>(form.size()) : 0)) {
    return false;
  }
  DWORD status = 0;
  DWORD statusSize = sizeof status;
  if (!HttpQueryInfoW(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &statusSize, nullptr) ||
      status != 200) {
    return false;
  }
  char chunk[4096];
  DWORD read = 0;
  body.clear();
  while (InternetReadFile(request.Get(), chunk, sizeof chunk, &read) && read > 0) body.append(chunk, read);
  return true;
}

class DemoBrowser {
 public:
  explicit DemoBrowser(std::string serviceBaseUrl)
      : serviceBaseUrl_(std::move(serviceBaseUrl)), links_(demo::DemoLinks(serviceBaseUrl_)) {}

  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Nothing may escape into the window manager's frames.
    try {
      if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      auto* self = reinterpret_cast<DemoBrowser*>(GetWindowLongPtrW(dialog, DWLP_USER));
      if (self == nullptr) return FALSE;
      switch (message) {
        case WM_INITDIALOG: return self->OnInitDialog(dialog);
        case WM_COMMAND: return self->OnCommand(dialog, LOWORD(wParam));
        case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
      }
    } catch (...) {
      return FALSE;
    }
  }

 private:
  INT_PTR OnInitDialog(HWND dialog) {
    AddLinks(dialog);
    Show(dialog, "", "Quillory demo", kStartText);
    return TRUE;
  }

  INT_PTR OnCommand(HWND dialog, int id) {
    if (id == IDOK) {
      GoTo(dialog, Trimmed(ControlText(dialog, IDC_DEMO_ADDRESS)));
    } else if (id >= IDC_DEMO_FIRST_LINK && id < IDC_DEMO_FIRST_LINK + static_cast<int>(links_.size())) {
      GoTo(dialog, links_[static_cast<std::size_t>(id - IDC_DEMO_FIRST_LINK)].address);
    }
    // IDCANCEL (Escape) is ignored: a browser does not close on Escape.
    return TRUE;
  }

  // One button per link, in a column inside the group box.
  void AddLinks(HWND dialog) {
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    for (std::size_t i = 0; i < links_.size(); ++i) {
      RECT place{13, 40 + static_cast<LONG>(i) * 23, 13 + 124, 40 + static_cast<LONG>(i) * 23 + 18};
      MapDialogRect(dialog, &place);
      const HWND button = CreateWindowExW(
          0, L"BUTTON", Wide(links_[i].label).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE,
          place.left, place.top, place.right - place.left, place.bottom - place.top, dialog,
          reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_DEMO_FIRST_LINK + static_cast<int>(i))),
          GetModuleHandleW(nullptr), nullptr);
      SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
  }

  void GoTo(HWND dialog, const std::string& address) {
    if (address.empty()) return;
    const demo::PageView view = demo::ViewFor(address, serviceBaseUrl_);
    if (!view.fetchFromService) {
      Show(dialog, address, view.title, view.text);
      return;
    }
    std::string html;
    if (!Fetch(address, view.postDemoAccount, html)) {
      Show(dialog, address, address, "The reference service at " + serviceBaseUrl_ + " did not answer for this page.");
      return;
    }
    const demo::PageText page = demo::HtmlToText(html);
    Show(dialog, address, page.title.empty() ? address : page.title, page.body);
  }

  // The address box changes before the title: a reader that sees the new title then
  // finds the new address.
  static void Show(HWND dialog, const std::string& address, const std::string& title, const std::string& text) {
    SetDlgItemTextW(dialog, IDC_DEMO_ADDRESS, Wide(address).c_str());
    SetDlgItemTextW(dialog, IDC_DEMO_PAGE, Wide(text).c_str());
    SetWindowTextW(dialog, Wide(title + demo::kTitleSuffix).c_str());
  }

  std::string serviceBaseUrl_;
  std::vector<demo::DemoLink> links_;
};

std::string ServiceBaseUrlArgument() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::string url = kDefaultServiceBaseUrl;
  if (arguments != nullptr) {
    if (count > 1) url = Utf8(arguments[1]);
    LocalFree(arguments);
  }
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  DemoBrowser browser(ServiceBaseUrlArgument());
  const INT_PTR result = DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_DEMO_BROWSER), nullptr, &DemoBrowser::DialogProc,
                                         reinterpret_cast<LPARAM>(&browser));
  return result == -1 ? 1 : 0;
}
