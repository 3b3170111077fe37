// The NSIS plug-in frame: how makensis's exehead calls an export and hands over its stack
// of strings. Strings are TCHAR: bytes of the ANSI code page in the x86-ansi flavour,
// UTF-16 in the Unicode ones; each entry holds at most string_size characters, its
// terminator included ("Plugin DLLs" in the NSIS manual; Contrib/ExDLL/pluginapi.h).
#pragma once

#include <windows.h>

#include <string>

namespace installer_helper {

using TextT = std::basic_string<TCHAR>;

struct NsisStackEntry {
  NsisStackEntry* next;
  TCHAR text[1];
};

struct NsisExtraParameters;  // not used: no callbacks, no code segments

// The stack of one call.
class NsisStack {
 public:
  NsisStack(int stringSize, NsisStackEntry** top) : stringSize_(stringSize), top_(top) {}
  // The top string, taken off; empty when the stack is empty.
  TextT Pop();
  // Pushes `text`, cut to the installer's string size (GlobalAlloc, as NSIS frees it).
  void Push(const TextT& text);

 private:
  int stringSize_;
  NsisStackEntry** top_;
};

// The installer's text as UTF-16 and back: CP_ACP in the ANSI flavour, as NSIS keeps it.
std::wstring ToWide(const TextT& text);
TextT FromWide(const std::wstring& text);

}  // namespace installer_helper

// An export as exehead calls it: cdecl, the names undecorated by the .def file.
#define INSTALLER_HELPER_EXPORT(name)                                                              \
  extern "C" void __cdecl name(HWND /*parent*/, int stringSize, TCHAR* /*variables*/,             \
                               installer_helper::NsisStackEntry** stackTop,                      \
                               installer_helper::NsisExtraParameters* /*extra*/)
