#include "service/internet_probe_win.h"

#include <windows.h>
#include <wininet.h>

#include "core/unique_resource_win.h"

namespace {
// The probe runs on the dialog's thread once a second while the service is unreachable:
// a dead network must not freeze the window for long.
constexpr DWORD kProbeTimeoutMs = 5000;
}  // namespace

bool ProbeServiceReachable(const std::string& checkUrl) {
  UniqueInternetHandle root(InternetOpenA("InetURL/1.0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!root) return false;
  DWORD timeout = kProbeTimeoutMs;
  InternetSetOptionA(root.Get(), INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
  InternetSetOptionA(root.Get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
  UniqueInternetHandle request(InternetOpenUrlA(root.Get(), checkUrl.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0));
  return static_cast<bool>(request);
}
