#include "core/settings_store_win.h"

#include "core/log.h"
#include "core/registry_text.h"
#include "core/registry_value_win.h"
#include "core/session_state.h"
#include "core/unique_resource_win.h"

std::string RegistryGet(HKEY root, const std::string& subkey, const std::string& name) {
  const RegistryValue value = ReadRegistryValue(root, subkey, name);
  // The type is not looked at: any value is taken as text up to its first zero byte, and
  // the limit applies to that text.
  std::string result;
  if (value.outcome == RegistryValue::kRead) result = value.Text();
  if (result.size() >= kRegistryTextLimit) result.clear();
  WriteLog(&g_session.logFile, LOG_TRACE, "RegistryGet(): subkey [%s], name [%s], retVal [%s]",
           subkey.c_str(), name.c_str(), result.c_str());
  return result;
}

void RegistrySet(HKEY root, const std::string& subkey, const std::string& name, const std::string& data) {
  UniqueRegistryKey key;
  if (RegCreateKeyExA(root, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                      nullptr, key.Receive(), nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExA(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>(data.size() + 1));
  key.Reset();
  WriteLog(&g_session.logFile, LOG_TRACE, "RegistrySet(): subkey [%s], name [%s], data [%s]",
           subkey.c_str(), name.c_str(), data.c_str());
}

void RegistryDelete(HKEY root, const std::string& subkey, const std::string& name) {
  UniqueRegistryKey key;
  if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_SET_VALUE, key.Receive()) != ERROR_SUCCESS) {
    return;
  }
  RegDeleteValueA(key.Get(), name.c_str());
  key.Reset();
  WriteLog(&g_session.logFile, LOG_TRACE, "RegistryDelete(): subkey [%s], name [%s]", subkey.c_str(),
           name.c_str());
}
