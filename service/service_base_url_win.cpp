#include <windows.h>

#include <optional>
#include <string>

#include "core/log.h"
#include "core/registry_value_win.h"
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

}  // namespace

std::string ServiceBaseUrl() { return g_baseUrl.Get(); }

void ReadServiceBaseUrl() {
  // The whole text of the value, however long: the size rule is the address check's.
  const RegistryValue value = ReadRegistryValue(HKEY_CURRENT_USER, "Software\\Quillory", "ServiceBaseUrl");
  // A setting that is there but cannot be read is not "unset": the built-in address
  // would then get the account that the setting sends elsewhere.
  const bool unreadable = value.outcome == RegistryValue::kFailed;
  const std::string setting = value.Text();
  const ServiceBaseUrlChoice choice =
      unreadable ? ServiceBaseUrlChoice{} : ChooseServiceBaseUrl(setting, QUILLORY_DEFAULT_SERVICE_BASE_URL);
  g_baseUrl.Set(choice.url);
  // Once per value or failure: the setting is read again at every "OK".
  const std::string seen = unreadable ? "\n" + std::to_string(value.error) : setting;
  if (choice.url.empty() && g_lastRejected != seen) {
    if (unreadable) {
      WriteLog(&g_session.logFile, LOG_ERROR, "ServiceBaseUrl could not be read [%lu]: no service is asked",
               static_cast<unsigned long>(value.error));
    } else {
      WriteLog(&g_session.logFile, LOG_ERROR, "ServiceBaseUrl [%s] is not usable (%s): no service is asked",
               setting.c_str(), choice.problem.c_str());
    }
  }
  if (choice.url.empty()) {
    g_lastRejected = seen;
  } else {
    g_lastRejected.reset();
  }
}
