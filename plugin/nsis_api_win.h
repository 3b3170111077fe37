// The NSIS plug-in calling interface, as NSIS documents it for its plug-ins.
#pragma once

#include <windows.h>

namespace corvanta {

// One entry of the installer's string stack, allocated by NSIS with GlobalAlloc.
struct NsisStackEntry {
  NsisStackEntry* next;
  TCHAR text[1];  // zero-terminated, at most string_size characters
};

struct NsisExtraParameters;  // not used by this plug-in

}  // namespace corvanta

#define CORVANTA_NSIS_EXPORT(name)                                                          \
  extern "C" void __cdecl name(HWND hwndParent, int stringSize, TCHAR* variables,         \
                               corvanta::NsisStackEntry** stackTop,                        \
                               corvanta::NsisExtraParameters* extra)
