#include <windows.h>

#include "core/settings_store_win.h"
#include "service/service_base_url.h"

#ifndef QUILLORY_DEFAULT_SERVICE_BASE_URL
#error "the build sets QUILLORY_DEFAULT_SERVICE_BASE_URL"
#endif

std::string ServiceBaseUrl() {
  std::string url = RegistryGet(HKEY_CURRENT_USER, "Software\\Quillory", "ServiceBaseUrl");
  if (url.empty()) url = QUILLORY_DEFAULT_SERVICE_BASE_URL;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}
