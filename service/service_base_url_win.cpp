#include <windows.h>

#include <optional>
#include <vector>

#include "core/log.h"
#include "core/session_state.h"
#include "core/shared_value.h"
#include "core/unique_resource_win.h"
#include "service/service_base_url.h"

#ifndef QUILLORY_DEFAULT_SERVICE_BASE_URL
#error "the build sets QUILLORY_DEFAULT_SERVICE_BASE_URL"
#endif

namespace {

SharedValue<std::string> g_baseUrl;
std::optional<std::string> g_lastRejected;  // main thread only

// The whole text of the value, however long: the settings store reads nothing of a long
// value, which would look like no setting at all.
std::string ReadSetting() {
  UniqueRegistryKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quillory", 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS) {
    return std::string();
  }
  DWORD size = 0;
  if (RegQueryValueExA(key.Get(), "ServiceBaseUrl", nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    return std::string();
  }
  std::vector<char> data(size + 1, '\0');
  if (RegQueryValueExA(key.Get(), "ServiceBaseUrl", nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) !=
      ERROR_SUCCESS) {
    return std::string();
  }
  return std::string(data.data(), strnlen(data.data(), data.size()));
}

}  // namespace

std::string ServiceBaseUrl() { return g_baseUrl.Get(); }

void ReadServiceBaseUrl() {
  const std::string setting = ReadSetting();
  const ServiceBaseUrlChoice choice = ChooseServiceBaseUrl(setting, QUILLORY_DEFAULT_SERVICE_BASE_URL);
  g_baseUrl.Set(choice.url);
  if (choice.url.empty() && g_lastRejected != setting) {
    WriteLog(&g_session.logFile, LOG_ERROR, "ServiceBaseUrl [%s] is not usable (%s): no service is asked",
             setting.c_str(), choice.problem.c_str());
  }
  if (choice.url.empty()) {
    g_lastRejected = setting;
  } else {
    g_lastRejected.reset();
  }
}
