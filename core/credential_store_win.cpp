#include "core/credential_store_win.h"

#include <windows.h>
#include <wincrypt.h>

#include <vector>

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
  UniqueRegistryKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS) {
    return false;
  }
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExA(key.Get(), kProtectedValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_BINARY || size == 0 || size > 64 * 1024) {
    return false;
  }
  data.resize(size);
  return RegQueryValueExA(key.Get(), kProtectedValue, nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
}

}  // namespace

std::string LoadStoredId(const std::string& subkey) {
  std::vector<BYTE> data;
  if (ReadProtected(subkey, data)) {
    DATA_BLOB in{static_cast<DWORD>(data.size()), data.data()};
    CryptBlob out;
    if (CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob)) {
      return std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
    }
  }
  return RegistryGet(HKEY_CURRENT_USER, subkey, kPlainValue);
}

void SaveStoredId(const std::string& subkey, const std::string& id) {
  std::string plain = id;
  DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(plain.data())};
  CryptBlob out;
  const BOOL protectedOk =
      CryptProtectData(&in, L"Quillory ID", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob);
  SecureZeroMemory(plain.data(), plain.size());
  // A plain copy must not outlive the change, whatever happens next.
  RegistryDelete(HKEY_CURRENT_USER, subkey, kPlainValue);
  if (!protectedOk) {
    RegistryDelete(HKEY_CURRENT_USER, subkey, kProtectedValue);
    return;
  }
  UniqueRegistryKey key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                      key.Receive(), nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExA(key.Get(), kProtectedValue, 0, REG_BINARY, out.blob.pbData, out.blob.cbData);
}
