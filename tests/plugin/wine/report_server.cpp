#include "report_server.h"

#include <windows.h>

#include <stdexcept>

namespace plugin_test {
namespace {

void SetReportBaseUrl(const std::wstring* url) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Corvanta", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot open HKCU\\Software\\Corvanta");
  }
  if (url != nullptr) {
    RegSetValueExW(key, L"ReportBaseUrl", 0, REG_SZ, reinterpret_cast<const BYTE*>(url->c_str()),
                   static_cast<DWORD>((url->size() + 1) * sizeof(wchar_t)));
  } else {
    RegDeleteValueW(key, L"ReportBaseUrl");
  }
  RegCloseKey(key);
}

}  // namespace

ReportServer::ReportServer(LoopbackHttpServer::Mode mode) : server_(mode) {
  server_.SetFallback({200, ""});
  const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(server_.Port());
  SetReportBaseUrl(&url);
}

ReportServer::~ReportServer() { SetReportBaseUrl(nullptr); }

}  // namespace plugin_test
