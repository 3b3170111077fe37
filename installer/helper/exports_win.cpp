// The helper's exports, as quillory.nsi calls them. Each takes all its arguments off the
// installer's stack before any work, then pushes its results (one word, or a detail and a
// word on top of it) on every path; nothing throws across the boundary.
#include <windows.h>

#include <array>
#include <cstddef>
#include <cwchar>
#include <string>

#include "core/unique_resource_win.h"

#include "elevated_run_win.h"
#include "ending_programs.h"
#include "file_operations_win.h"
#include "file_replacement.h"
#include "known_folder_win.h"
#include "nsis_frame_win.h"
#include "path_win.h"
#include "pending_renames_win.h"
#include "running_programs_win.h"

namespace installer_helper {
namespace {

// Runs `body` over the export's N arguments. On any failure it pushes what the export
// would have pushed, as "error": with a detail under the word, an empty detail first.
template <std::size_t N, class Body>
void Guarded(NsisStack& stack, bool withDetail, Body&& body) noexcept {
  const auto arguments = stack.PopArguments<N>();
  try {
    if (arguments) {
      body(*arguments);
      return;
    }
  } catch (...) {
  }
  try {
    if (withDetail) stack.Push(TextT());
    stack.Push(TEXT("error"));
  } catch (...) {
  }
}

TextT Ascii(const std::string& text) { return TextT(text.begin(), text.end()); }

// Only the exact word allows a deletion at the restart; anything else (a missing
// argument included) never schedules one.
AtRestart AtRestartFrom(const TextT& word) { return word == TEXT("restart") ? AtRestart::Allowed : AtRestart::Never; }

std::wstring ProgramIn(const std::wstring& folder) { return NormalisedPath(folder + L"\\Quillory.exe"); }

// `value`'s word as the script compares it: `words` in the enumerators' order.
template <class Enum, std::size_t N>
void PushWord(NsisStack& stack, Enum value, const TCHAR* const (&words)[N]) {
  const auto index = static_cast<std::size_t>(value);
  stack.Push(index < N ? words[index] : TEXT("error"));
}

void PushOutcome(NsisStack& stack, FileOutcome outcome) {
  PushWord(stack, outcome, {TEXT("done"), TEXT("restart"), TEXT("left"), TEXT("failed")});
}

// Pushes the aside name, then the outcome on top of it.
void PushFileResult(NsisStack& stack, const FileResult& result) {
  PushPath(stack, result.aside);
  PushOutcome(stack, result.outcome);
}

// Pushes the aside names still there, each in double quotes, separated by a blank (a
// file name holds no quote), then the outcome on top.
void PushPairResult(NsisStack& stack, const PairResult& result) {
  std::wstring detail;
  for (const std::wstring& aside : result.asides) detail += (detail.empty() ? L"\"" : L" \"") + aside + L"\"";
  PushPath(stack, detail);
  PushOutcome(stack, result.outcome);
}

}  // namespace
}  // namespace installer_helper

using installer_helper::NsisStack;
using installer_helper::TextT;
template <std::size_t N>
using Arguments = std::array<TextT, N>;

// NormalisePath PATH -> the path spelled the one full way (path_win.h), or "" when the
// ANSI code page cannot spell it or it is longer than the installer's strings hold.
INSTALLER_HELPER_EXPORT(NormalisePath) {
  NsisStack stack(stringSize, stackTop);
  installer_helper::Guarded<1>(stack, false, [&](const Arguments<1>& path) {
    installer_helper::PushPath(stack, installer_helper::NormalisedPath(installer_helper::ToWide(path[0])));
  });
}

// EndQuillory FOLDER OTHER_FOLDER -> "none", "ended", "running", "elsewhere" or "error":
// every Quillory of this session running from FOLDER, or from OTHER_FOLDER when it is not
// empty, asked to exit and waited for. "running" also covers a copy named Quillory.exe
// whose executable cannot be read. "elsewhere" when none of this session is left but one
// runs in another session (another signed-in user's) from these folders, or named
// Quillory.exe and closed to this caller; it is never waited for. A caller that is not
// elevated sees only its own user's processes (WTSEnumerateProcessesW, Remarks). "error"
// when the process list cannot be taken.
INSTALLER_HELPER_EXPORT(EndQuillory) {
  NsisStack stack(stringSize, stackTop);
  installer_helper::Guarded<2>(stack, false, [&](const Arguments<2>& folders) {
    std::vector<std::wstring> images = {installer_helper::ProgramIn(installer_helper::ToWide(folders[0]))};
    if (const std::wstring other = installer_helper::ToWide(folders[1]); !other.empty()) {
      images.push_back(installer_helper::ProgramIn(other));
    }
    installer_helper::QuilloryProcesses processes(std::move(images));
    installer_helper::PushWord(stack, installer_helper::EndRunningPrograms(processes, installer_helper::WaitBudget{}),
                               {TEXT("none"), TEXT("ended"), TEXT("running"), TEXT("elsewhere"), TEXT("error")});
  });
}

// FilesPendingAtRestart FOLDER -> "no", "yes" or "unreadable": whether Windows renames or
// deletes FOLDER\Quillory.exe or FOLDER\Uninstall.exe at its next start.
INSTALLER_HELPER_EXPORT(FilesPendingAtRestart) {
  NsisStack stack(stringSize, stackTop);
  installer_helper::Guarded<1>(stack, false, [&](const Arguments<1>& argument) {
    const std::wstring folder = installer_helper::ToWide(argument[0]);
    const std::vector<std::wstring> ours = {installer_helper::ProgramIn(folder),
                                            installer_helper::NormalisedPath(folder + L"\\Uninstall.exe")};
    installer_helper::PushWord(stack, installer_helper::ReadPendingState(ours), {TEXT("no"), TEXT("yes"), TEXT("unreadable")});
  });
}

// IsPlainFolder FOLDER -> "yes" when no junction or link leads to or through FOLDER.
INSTALLER_HELPER_EXPORT(IsPlainFolder) {
  NsisStack stack(stringSize, stackTop);
  installer_helper::Guarded<1>(stack, false, [&](const Arguments<1>& argument) {
    const std::wstring folder = installer_helper::NormalisedPath(installer_helper::ToWide(argument[0]));
    stack.Push(installer_helper::IsPlainFolder(folder) ? TEXT("yes") : TEXT("no"));
  });
}

// ReplaceWithNew FILE WHEN -> "done", "restart", "left" or "failed", then the old file's
// aside name: FILE.new put in the place of FILE (file_replacement.h). WHEN is "restart"
// when an old file in use may be deleted at the restart (all users), else "now".
INSTALLER_HELPER_EXPORT(ReplaceWithNew) {
  NsisStack stack(stringSize, stackTop);
  installer_helper::Guarded<2>(stack, true, [&](const Arguments<2>& arguments) {
    installer_helper::WindowsFiles files;
    installer_helper::PushFileResult(stack, installer_helper::ReplaceWithNew(files, installer_helper::ToWide(arguments[0]),
                                                                             installer_helper::AtRestartFrom(arguments[1])));
  });
}

// ReplaceBothWithNew FIRST SECOND WHEN -> "done", "restart", "left" or "failed", then the
// old files' aside names still there, each in double quotes: FIRST.new and SECOND.new
// put in place together or neither (file_replacement.h). WHEN as for ReplaceWithNew.
INSTALLER_HELPER_EXPORT(ReplaceBothWithNew) {
  NsisStack stack(stringSize, stackTop);
  installer_helper::Guarded<3>(stack, true, [&](const Arguments<3>& arguments) {
    installer_helper::WindowsFiles files;
    installer_helper::PushPairResult(
        stack, installer_helper::ReplaceBothWithNew(files, installer_helper::ToWide(arguments[0]),
                                                    installer_helper::ToWide(arguments[1]),
                                                    installer_helper::AtRestartFrom(arguments[2])));
  });
}

// RemoveFile FILE WHEN -> "done", "restart", "left" or "failed", then the aside name.
INSTALLER_HELPER_EXPORT(RemoveFile) {
  NsisStack stack(stringSize, stackTop);
  installer_helper::Guarded<2>(stack, true, [&](const Arguments<2>& arguments) {
    installer_helper::WindowsFiles files;
    installer_helper::PushFileResult(stack, installer_helper::RemoveFile(files, installer_helper::ToWide(arguments[0]),
                                                                         installer_helper::AtRestartFrom(arguments[1])));
  });
}

// UserProgramFiles -> the user's programs folder, or "" when the shell cannot name it,
// the ANSI code page cannot spell it or it does not fit.
INSTALLER_HELPER_EXPORT(UserProgramFiles) {
  NsisStack stack(stringSize, stackTop);
  installer_helper::Guarded<0>(stack, false, [&](const Arguments<0>&) {
    installer_helper::PushPath(stack, installer_helper::UserProgramFiles());
  });
}

// WaitForProcess ID MILLISECONDS -> "ended", "running" or "error" (no such process, or
// no right to wait for it). One handle, opened once, is waited on: while it is open the
// id cannot pass to another process.
INSTALLER_HELPER_EXPORT(WaitForProcess) {
  NsisStack stack(stringSize, stackTop);
  installer_helper::Guarded<2>(stack, false, [&](const Arguments<2>& arguments) {
    const DWORD id = std::wcstoul(installer_helper::ToWide(arguments[0]).c_str(), nullptr, 10);
    const DWORD milliseconds = std::wcstoul(installer_helper::ToWide(arguments[1]).c_str(), nullptr, 10);
    UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, id));
    if (!process) {
      stack.Push(TEXT("error"));
      return;
    }
    const DWORD waited = WaitForSingleObject(process.Get(), milliseconds);
    stack.Push(waited == WAIT_OBJECT_0 ? TEXT("ended") : waited == WAIT_TIMEOUT ? TEXT("running") : TEXT("error"));
  });
}

// RunElevated -> the exit code as a signed decimal (as ExecWait stores it), "cancelled" (the user said no to the prompt)
// or "error <n>" (a Windows error; 5 without launching when this process is elevated
// already): this installer run again with its own arguments, elevated, and waited for
// (elevated_run_win.h).
INSTALLER_HELPER_EXPORT(RunElevated) {
  NsisStack stack(stringSize, stackTop);
  installer_helper::Guarded<0>(stack, false, [&](const Arguments<0>&) {
    const installer_helper::ElevatedRun run =
        installer_helper::RunElevated(parent, installer_helper::RealElevationCalls());
    stack.Push(installer_helper::Ascii(installer_helper::ElevatedRunWord(run)));
  });
}
