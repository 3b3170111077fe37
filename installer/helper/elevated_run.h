// Re-running the installer elevated: which part of this process's command line is passed
// on, and the word the script reads afterwards. Portable: the Windows side is
// elevated_run_win.
#pragma once

#include <string>

namespace installer_helper {

// The command line without its program name, the arguments as typed: the name ends at
// the first blank or tab outside double quotes, and quotes inside it only group
// (Microsoft's rule for argv[0]: no backslash escapes there). Blanks before the first
// argument go; the rest is kept byte for byte, so that NSIS still finds its unquoted
// `_?=` last.
// https://learn.microsoft.com/cpp/c-language/parsing-c-command-line-arguments
std::u16string ArgumentsAfterProgramName(const std::u16string& commandLine);

enum class ElevatedRunKind {
  Exited,     // the elevated copy ran; `code` is its exit code
  Cancelled,  // the user declined the elevation prompt
  Failed,     // not started (or not waited for); `code` is the Windows error
};

struct ElevatedRun {
  ElevatedRunKind kind;
  unsigned long code;
};

// The exit code as a signed 32-bit decimal, "cancelled", or "error <code>".
std::string ElevatedRunWord(const ElevatedRun& run);

}  // namespace installer_helper
