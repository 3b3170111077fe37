#pragma once
// The ID is a credential: it is kept in the registry only encrypted for the current
// user (DPAPI), as the binary value "IDProtected" beside the e-mail address. Main thread.
#include <windows.h>
#include <wincrypt.h>

#include <string>

// The stored ID: the protected value, else a plain "ID" left by an older version, else
// empty text. A protected value that cannot be decrypted is logged and skipped.
std::string LoadStoredId(const std::string& subkey);

// Stores the ID protected, then removes any plain "ID". The new value is written before
// anything is removed: when protecting or writing fails, what was stored stays as it was
// (the new ID then lives only until the program ends) and the failure is logged. True
// when the ID is stored protected.
[[nodiscard]] bool SaveStoredId(const std::string& subkey, const std::string& id);

// Protects a plain "ID" left by an older version, so that it does not wait for the next
// "OK". Nothing when there is none.
void ProtectPlainStoredId(const std::string& subkey);

// The DPAPI calls, replaceable so that tests can make them fail. Null restores the
// system's CryptProtectData / CryptUnprotectData.
using ProtectDataFunction = BOOL(WINAPI*)(DATA_BLOB* in, LPCWSTR description, DATA_BLOB* entropy, PVOID reserved,
                                          CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out);
using UnprotectDataFunction = BOOL(WINAPI*)(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy, PVOID reserved,
                                            CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out);
void SetDataProtectionFunctions(ProtectDataFunction protect, UnprotectDataFunction unprotect);

// The registry write of the protected value, replaceable so that tests can make it fail.
// Null restores RegSetValueExA.
using RegistryWriteFunction = LSTATUS(WINAPI*)(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                               DWORD size);
void SetProtectedIdWriteFunction(RegistryWriteFunction write);
