#pragma once
// The program's one registry read: a value of HKEY_CURRENT_USER-style keys read whole,
// whatever its size, with "not there" kept apart from "could not be read". Any thread;
// logs nothing (the callers decide what a failure means).
#include <windows.h>

#include <string>
#include <vector>

struct RegistryValue {
  enum Outcome { kRead, kNotFound, kFailed };
  Outcome outcome = kNotFound;
  // The system's error for kFailed: access denied, or ERROR_MORE_DATA when the value
  // grew between the size query and the read.
  DWORD error = ERROR_SUCCESS;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;

  // The bytes up to the first zero byte, whatever the value's type.
  std::string Text() const;
};

// Reads `name` under `root`\`subkey`: a missing key or value is kNotFound; any other
// failure, to open the key or to read the value, is kFailed.
RegistryValue ReadRegistryValue(HKEY root, const std::string& subkey, const std::string& name);

// The value read behind ReadRegistryValue; tests put a failure or a change between its
// two calls. Null restores RegQueryValueExA.
using RegistryQueryFunction = LSTATUS(WINAPI*)(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                               LPDWORD size);
void SetRegistryQueryFunction(RegistryQueryFunction function);
