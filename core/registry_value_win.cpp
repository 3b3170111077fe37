#include "core/registry_value_win.h"

#include <atomic>
#include <cstring>

#include "core/unique_resource_win.h"

namespace {

std::atomic<RegistryQueryFunction> g_query{&RegQueryValueExA};

RegistryValue Failed(LSTATUS status) {
  RegistryValue value;
  value.outcome = status == ERROR_FILE_NOT_FOUND ? RegistryValue::kNotFound : RegistryValue::kFailed;
  value.error = static_cast<DWORD>(status);
  return value;
}

}  // namespace

std::string RegistryValue::Text() const {
  if (data.empty()) return {};
  const char* bytes = reinterpret_cast<const char*>(data.data());
  return std::string(bytes, strnlen(bytes, data.size()));
}

RegistryValue ReadRegistryValue(HKEY root, const std::string& subkey, const std::string& name) {
  UniqueRegistryKey key;
  LSTATUS status = RegOpenKeyExA(root, subkey.c_str(), 0, KEY_QUERY_VALUE, key.Receive());
  if (status != ERROR_SUCCESS) return Failed(status);
  const RegistryQueryFunction query = g_query.load();
  RegistryValue value;
  DWORD size = 0;
  status = query(key.Get(), name.c_str(), nullptr, &value.type, nullptr, &size);
  if (status != ERROR_SUCCESS) return Failed(status);
  // Asked for the size it just reported: a value that grew meanwhile answers
  // ERROR_MORE_DATA, which is a failure like any other, never a shorter or empty text.
  // https://learn.microsoft.com/windows/win32/api/winreg/nf-winreg-regqueryvalueexa
  value.data.assign(size, 0);
  status = query(key.Get(), name.c_str(), nullptr, &value.type, size == 0 ? nullptr : value.data.data(), &size);
  if (status != ERROR_SUCCESS) return Failed(status);
  value.data.resize(size);
  value.outcome = RegistryValue::kRead;
  return value;
}

void SetRegistryQueryFunction(RegistryQueryFunction function) {
  g_query = function != nullptr ? function : &RegQueryValueExA;
}
