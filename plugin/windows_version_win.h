#pragma once

#include <windows.h>

namespace corvanta {

// The Windows version name of GetVersionExA; the numbers as reported, when asked for.
const char* GetOsName(DWORD* major = nullptr, DWORD* minor = nullptr);

}  // namespace corvanta
