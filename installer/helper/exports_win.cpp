// The helper's exports, as quillory.nsi calls them. Each takes all its arguments off the
// installer's stack before any work, then pushes one result; nothing throws across the
// boundary.
#include <windows.h>

#include <cstddef>
#include <cwchar>
#include <string>

#include "core/unique_resource_win.h"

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

template <class Body>
void Guarded(NsisStack& stack, Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    stack.Push(TEXT("error"));
  }
}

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

// Pushes the aside name, then the outcome on top of it.
void PushFileResult(NsisStack& stack, const FileResult& result) {
  stack.Push(FromWide(result.aside));
  PushWord(stack, result.outcome, {TEXT("done"), TEXT("restart"), TEXT("left"), TEXT("failed")});
}

}  // namespace
}  // namespace installer_helper

using installer_helper::NsisStack;

// NormalisePath PATH -> the path spelled the one full way (path_win.h).
INSTALLER_HELPER_EXPORT(NormalisePath) {
  NsisStack stack(stringSize, stackTop);
  installer_helper::Guarded(stack, [&] {
    const installer_helper::TextT path = stack.Pop();
    stack.Push(installer_helper::FromWide(installer_helper::NormalisedPath(installer_helper::ToWide(path))));
  });
}

// EndQuillory FOLDER OTHER_FOLDER -> "none", "ended" or "running": every Quillory running
// from FOLDER, or from OTHER_FOLDER when it is not empty, asked to exit and waited for.
INSTALLER_HELPER_EXPORT(EndQuillory) {
  NsisStack stack(stringSize, stackTop);
  installer_helper::Guarded(stack, [&] {
    const installer_helper::TextT folder = stack.Pop(), otherFolder = stack.Pop();
    std::vector<std::wstring> images = {installer_helper::ProgramIn(installer_helper::ToWide(folder))};
    if (const std::wstring other = installer_helper::ToWide(otherFolder); !other.empty()) {
      images.push_back(installer_helper::ProgramIn(other));
    }
    installer_helper::QuilloryProcesses processes(std::move(images));
    installer_helper::PushWord(stack, installer_helper::EndRunningPrograms(processes, installer_helper::WaitBudget{}),
                               {TEXT("none"), TEXT("ended"), TEXT("running")});
  });
}

// FilesPendingAtRestart FOLDER -> "no", "yes" or "unreadable": whether Windows renames or
// deletes FOLDER\Quillory.exe or FOLDER\Uninstall.exe at its next start.
INSTALLER_HELPER_EXPORT(FilesPendingAtRestart) {
  NsisStack stack(stringSize, stackTop);
  installer_helper::Guarded(stack, [&] {
    const std::wstring folder = installer_helper::ToWide(stack.Pop());
    const std::vector<std::wstring> ours = {installer_helper::ProgramIn(folder),
                                            installer_helper::NormalisedPath(folder + L"\\Uninstall.exe")};
    installer_helper::PushWord(stack, installer_helper::ReadPendingState(ours), {TEXT("no"), TEXT("yes"), TEXT("unreadable")});
  });
}

// IsPlainFolder FOLDER -> "yes" when no junction or link leads to or through FOLDER.
INSTALLER_HELPER_EXPORT(IsPlainFolder) {
  NsisStack stack(stringSize, stackTop);
  installer_helper::Guarded(stack, [&] {
    const std::wstring folder = installer_helper::NormalisedPath(installer_helper::ToWide(stack.Pop()));
    stack.Push(installer_helper::IsPlainFolder(folder) ? TEXT("yes") : TEXT("no"));
  });
}

// ReplaceWithNew FILE WHEN -> "done", "restart", "left" or "failed", then the old file's
// aside name: FILE.new put in the place of FILE (file_replacement.h). WHEN is "restart"
// when an old file in use may be deleted at the restart (all users), else "now".
INSTALLER_HELPER_EXPORT(ReplaceWithNew) {
  NsisStack stack(stringSize, stackTop);
  installer_helper::Guarded(stack, [&] {
    const installer_helper::TextT path = stack.Pop(), when = stack.Pop();
    installer_helper::WindowsFiles files;
    installer_helper::PushFileResult(
        stack, installer_helper::ReplaceWithNew(files, installer_helper::ToWide(path), installer_helper::AtRestartFrom(when)));
  });
}

// RemoveFile FILE WHEN -> "done", "restart", "left" or "failed", then the aside name.
INSTALLER_HELPER_EXPORT(RemoveFile) {
  NsisStack stack(stringSize, stackTop);
  installer_helper::Guarded(stack, [&] {
    const installer_helper::TextT path = stack.Pop(), when = stack.Pop();
    installer_helper::WindowsFiles files;
    installer_helper::PushFileResult(
        stack, installer_helper::RemoveFile(files, installer_helper::ToWide(path), installer_helper::AtRestartFrom(when)));
  });
}

// UserProgramFiles -> the user's programs folder, or "" when the shell cannot name it.
INSTALLER_HELPER_EXPORT(UserProgramFiles) {
  NsisStack stack(stringSize, stackTop);
  installer_helper::Guarded(stack, [&] { stack.Push(installer_helper::FromWide(installer_helper::UserProgramFiles())); });
}

// WaitForProcess ID MILLISECONDS -> "ended", "running" or "error" (no such process, or
// no right to wait for it).
INSTALLER_HELPER_EXPORT(WaitForProcess) {
  NsisStack stack(stringSize, stackTop);
  installer_helper::Guarded(stack, [&] {
    const installer_helper::TextT idText = stack.Pop(), millisecondsText = stack.Pop();
    const DWORD id = std::wcstoul(installer_helper::ToWide(idText).c_str(), nullptr, 10);
    const DWORD milliseconds = std::wcstoul(installer_helper::ToWide(millisecondsText).c_str(), nullptr, 10);
    UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, id));
    if (!process) {
      stack.Push(TEXT("error"));
      return;
    }
    const DWORD waited = WaitForSingleObject(process.Get(), milliseconds);
    stack.Push(waited == WAIT_OBJECT_0 ? TEXT("ended") : waited == WAIT_TIMEOUT ? TEXT("running") : TEXT("error"));
  });
}
