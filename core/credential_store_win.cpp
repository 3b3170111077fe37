#include "core/credential_store_win.h"

#include <windows.h>
#include <wincrypt.h>

#include <utility>
#include <vector>

#include "core/log.h"
#include "core/registry_value_win.h"
#include "core/session_state.h"
#include "core/settings_store_win.h"
#include "core/unique_resource_win.h"

namespace {

constexpr char kProtectedValue[] = "IDProtected";
constexpr char kPlainValue[] = "ID";

// The output blob of CryptProtectData/CryptUnprotectData, freed with LocalFree.
struct CryptBlob {
  DATA_BLOB blob{0, nullptr};
  CryptBlob() = default;
  CryptBlob(const CryptBlob&) = delete;
  CryptBlob& operator=(const CryptBlob&) = delete;
  ~CryptBlob() {
    if (blob.pbData != nullptr) {
      SecureZeroMemory(blob.pbData, blob.cbData);
      LocalFree(blob.pbData);
    }
  }
};

bool ReadProtected(const std::string& subkey, std::vector<BYTE>& data) {
  RegistryValue value = ReadRegistryValue(HKEY_CURRENT_USER, subkey, kProtectedValue);
  if (value.outcome != RegistryValue::kRead || value.type != REG_BINARY || value.data.empty() ||
      value.data.size() > 64 * 1024) {
    return false;
  }
  data = std::move(value.data);
  return true;
}

// Set by tests only, before the calls they observe.
ProtectDataFunction g_protect = &CryptProtectData;
UnprotectDataFunction g_unprotect = &CryptUnprotectData;
RegistryWriteFunction g_write = &RegSetValueExA;

void LogFailure(const char* what, DWORD error) {
  WriteLog(&g_session.logFile, LOG_ERROR, "%s [%lu]", what, static_cast<unsigned long>(error));
}

}  // namespace

std::string LoadStoredId(const std::string& subkey) {
  std::vector<BYTE> data;
  if (ReadProtected(subkey, data)) {
    DATA_BLOB in{static_cast<DWORD>(data.size()), data.data()};
    CryptBlob out;
    if (g_unprotect(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob)) {
      return std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
    }
    LogFailure("Stored ID could not be decrypted", GetLastError());
  }
  return RegistryGet(HKEY_CURRENT_USER, subkey, kPlainValue);
}

bool SaveStoredId(const std::string& subkey, const std::string& id) {
  std::string plain = id;
  DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(plain.data())};
  CryptBlob out;
  const BOOL protectedOk =
      g_protect(&in, L"Quillory ID", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob);
  const DWORD protectError = GetLastError();
  SecureZeroMemory(plain.data(), plain.size());
  if (!protectedOk) {
    LogFailure("ID could not be protected; the stored ID is unchanged", protectError);
    return false;
  }
  UniqueRegistryKey key;
  LSTATUS status = RegCreateKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE, nullptr, key.Receive(), nullptr);
  if (status == ERROR_SUCCESS) {
    status = g_write(key.Get(), kProtectedValue, 0, REG_BINARY, out.blob.pbData, out.blob.cbData);
  }
  if (status != ERROR_SUCCESS) {
    LogFailure("ID could not be stored; the stored ID is unchanged", static_cast<DWORD>(status));
    return false;
  }
  // Only now that the protected value stands may the plain copy of an older version go.
  RegistryDelete(HKEY_CURRENT_USER, subkey, kPlainValue);
  return true;
}

void ProtectPlainStoredId(const std::string& subkey) {
  if (RegistryGet(HKEY_CURRENT_USER, subkey, kPlainValue).empty()) return;
  // The ID that sign-in used: a protected value that reads wins over the plain one.
  std::string id = LoadStoredId(subkey);
  if (SaveStoredId(subkey, id)) WriteLog(&g_session.logFile, LOG_INFO, "Stored ID protected");
  SecureZeroMemory(id.data(), id.size());
}

void SetDataProtectionFunctions(ProtectDataFunction protect, UnprotectDataFunction unprotect) {
  g_protect = protect != nullptr ? protect : &CryptProtectData;
  g_unprotect = unprotect != nullptr ? unprotect : &CryptUnprotectData;
}

void SetProtectedIdWriteFunction(RegistryWriteFunction write) { g_write = write != nullptr ? write : &RegSetValueExA; }
