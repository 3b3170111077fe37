// The NSIS plug-in frame: how makensis's exehead calls an export and hands over its stack
// of strings. Strings are TCHAR: bytes of the ANSI code page in the x86-ansi flavour,
// UTF-16 in the Unicode ones; each entry holds at most string_size characters, its
// terminator included ("Plugin DLLs" in the NSIS manual; Contrib/ExDLL/pluginapi.h).
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <optional>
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

  // Takes an export's N arguments off the top, first argument first, always all N (one
  // missing is empty), so that the stack stays balanced whatever the export does next;
  // nothing when one could not be copied (out of memory).
  template <std::size_t N>
  std::optional<std::array<TextT, N>> PopArguments() noexcept {
    std::array<TextT, N> arguments;
    bool copied = true;
    for (TextT& argument : arguments) copied = PopInto(argument) && copied;
    if (!copied) return std::nullopt;
    return arguments;
  }

  // Pushes `text`, cut to the installer's string size (GlobalAlloc, as NSIS frees it).
  void Push(const TextT& text);
  // True when `text` and its terminator fit in one entry, so Push keeps it whole.
  bool HoldsWhole(const TextT& text) const noexcept {
    return stringSize_ > 0 && text.size() < static_cast<std::size_t>(stringSize_);
  }

 private:
  // Unlinks and frees the top entry in every case; false when its text could not be kept.
  bool PopInto(TextT& text) noexcept;

  int stringSize_;
  NsisStackEntry** top_;
};

// The installer's text as UTF-16: CP_ACP in the ANSI flavour, as NSIS keeps it. Throws
// std::invalid_argument for bytes that are no text of the ANSI code page (the export then
// pushes "error").
std::wstring ToWide(const TextT& text);
// And back; nothing when the ANSI code page cannot hold a character of it exactly.
std::optional<TextT> FromWide(const std::wstring& text);

// Pushes a path the installer can hold, or "" when the ANSI code page cannot spell it
// exactly or it does not fit in one entry: either way the installer would otherwise work
// on another path.
void PushPath(NsisStack& stack, const std::wstring& path);

}  // namespace installer_helper

// An export as exehead calls it: cdecl, the names undecorated by the .def file.
#define INSTALLER_HELPER_EXPORT(name)                                                              \
  extern "C" void __cdecl name([[maybe_unused]] HWND parent, int stringSize, TCHAR* /*variables*/, \
                               installer_helper::NsisStackEntry** stackTop,                      \
                               installer_helper::NsisExtraParameters* /*extra*/)
