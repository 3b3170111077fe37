// The elevated run under Wine: through a stand-in for ShellExecuteExW (Wine shows no
// elevation prompt, so neither the prompt's "No" nor its wait can happen for real), and
// the real call from a limited token, which Wine carries out without a prompt.
#include "elevated_run_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <string>
#include <thread>

#include "core/unique_resource_win.h"
#include "path_win.h"

namespace installer_helper {
namespace {

std::wstring Wide(const char* unixPath) {
  std::string path = std::string("Z:") + unixPath;
  for (char& c : path) c = c == '/' ? '\\' : c;
  return std::wstring(path.begin(), path.end());
}

const std::wstring kProbe = Wide(ELEVATION_PROBE_EXE);

// What the stand-in saw, and what it does: fail with `error`, or start the probe so that
// it ends with `exitCode`.
struct ShellCall {
  int calls = 0;
  std::wstring verb, file, parameters;
  ULONG mask = 0;
  HWND window = nullptr;
  DWORD error = ERROR_SUCCESS;
  unsigned exitCode = 0;
  unsigned runMilliseconds = 0;  // the probe runs this long before it ends
  HANDLE started = nullptr;
};
ShellCall shellCall;

HANDLE StartProbe(unsigned exitCode, unsigned milliseconds) {
  std::wstring command = L"\"" + kProbe + L"\" --exit " + std::to_wstring(exitCode) + L" " + std::to_wstring(milliseconds);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(kProbe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started)) {
    return nullptr;
  }
  CloseHandle(started.hThread);
  return started.hProcess;
}

BOOL WINAPI StandInShellExecute(SHELLEXECUTEINFOW* info) {
  ++shellCall.calls;
  shellCall.verb = info->lpVerb != nullptr ? info->lpVerb : L"";
  shellCall.file = info->lpFile != nullptr ? info->lpFile : L"";
  shellCall.parameters = info->lpParameters != nullptr ? info->lpParameters : L"";
  shellCall.mask = info->fMask;
  shellCall.window = info->hwnd;
  if (shellCall.error != ERROR_SUCCESS) {
    SetLastError(shellCall.error);
    return FALSE;
  }
  info->hProcess = StartProbe(shellCall.exitCode, shellCall.runMilliseconds);
  shellCall.started = info->hProcess;
  return info->hProcess != nullptr;
}

bool NotElevated(DWORD& error) {
  error = ERROR_SUCCESS;
  return false;
}
bool AlreadyElevated(DWORD& error) {
  error = ERROR_SUCCESS;
  return true;
}
// An error unlike the refusal's 5, so that the case shows the token's own error passed on.
bool TokenUnreadable(DWORD& error) {
  error = ERROR_INVALID_HANDLE;
  return false;
}
bool FirstRun() { return false; }
// The installer's command line as Windows would hand it over, arguments written out below.
LPWSTR WINAPI StandInCommandLine() {
  static wchar_t line[] = L"\"C:\\Program Files\\Q\\setup.exe\"  /ALLUSERS\t/S _?=C:\\Program Files\\Q";
  return line;
}
bool ReRun() { return true; }

class ElevatedRunTest : public ::testing::Test {
 protected:
  void SetUp() override { shellCall = ShellCall{}; }
};

TEST_F(ElevatedRunTest, RunsItsOwnImageWithItsOwnArgumentsAndPassesTheExitCodeOn) {
  shellCall.exitCode = 3010;
  shellCall.runMilliseconds = 300;
  const ElevatedRun run = RunElevated(nullptr, {NotElevated, FirstRun, StandInCommandLine, StandInShellExecute});
  EXPECT_EQ(ElevatedRunKind::Exited, run.kind);
  EXPECT_EQ(3010u, run.code);
  EXPECT_EQ(1, shellCall.calls);
  EXPECT_EQ(L"runas", shellCall.verb);
  wchar_t image[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, image, MAX_PATH);
  EXPECT_EQ(image, shellCall.file);
  EXPECT_EQ(L"/ALLUSERS\t/S _?=C:\\Program Files\\Q", shellCall.parameters);
  EXPECT_EQ(static_cast<ULONG>(SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI), shellCall.mask);
  // The process handle is closed once the exit code is read.
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(shellCall.started, &flags));
}

TEST_F(ElevatedRunTest, RefusalsAndFailures) {
  struct Case {
    const char* name;
    bool (*isElevated)(DWORD&);
    bool (*startedBySameImage)();
    DWORD shellError;
    ElevatedRunKind kind;
    unsigned long code;
    int shellCalls;
  };
  const Case cases[] = {
      {"the user said no", NotElevated, FirstRun, ERROR_CANCELLED, ElevatedRunKind::Cancelled, ERROR_CANCELLED, 1},
      {"the launch failed", NotElevated, FirstRun, ERROR_FILE_NOT_FOUND, ElevatedRunKind::Failed, ERROR_FILE_NOT_FOUND,
       1},
      {"already elevated: never launched, so it cannot loop", AlreadyElevated, FirstRun, ERROR_SUCCESS,
       ElevatedRunKind::Failed, ERROR_ACCESS_DENIED, 0},
      {"the re-run left unelevated: never launched again", NotElevated, ReRun, ERROR_SUCCESS, ElevatedRunKind::Failed,
       ERROR_ACCESS_DENIED, 0},
      {"the token cannot be read: never launched, its error passed on", TokenUnreadable, FirstRun, ERROR_SUCCESS,
       ElevatedRunKind::Failed, ERROR_INVALID_HANDLE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shellCall = ShellCall{};
    shellCall.error = c.shellError;
    const ElevatedRun run = RunElevated(nullptr, {c.isElevated, c.startedBySameImage, StandInCommandLine, StandInShellExecute});
    EXPECT_EQ(c.kind, run.kind);
    EXPECT_EQ(c.code, run.code);
    EXPECT_EQ(c.shellCalls, shellCall.calls);
  }
}

LRESULT CALLBACK PlainWindow(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(window, message, w, l);
}

// With the installer's window, messages sent to it are answered during the wait (as the
// system's hung-window check sends them); without serving them it would turn "Not
// Responding" while the elevated copy runs. The window is disabled meanwhile, so that it
// takes no input, and enabled again after.
TEST_F(ElevatedRunTest, TheParentWindowKeepsAnsweringWhileItWaits) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = PlainWindow;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"ElevatedRunTestParent";
  RegisterClassW(&windowClass);
  HWND parent = CreateWindowExW(0, windowClass.lpszClassName, L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(nullptr, parent);
  shellCall.exitCode = 0;
  shellCall.runMilliseconds = 2000;
  ASSERT_TRUE(IsWindowEnabled(parent)) << "control: enabled before";
  std::atomic<int> answered{0};
  std::atomic<bool> enabledDuring{true};
  std::thread asker([&] {
    Sleep(500);
    enabledDuring = IsWindowEnabled(parent) != FALSE;
    DWORD_PTR result = 0;
    for (int i = 0; i < 3; ++i) {
      if (SendMessageTimeoutW(parent, WM_NULL, 0, 0, SMTO_BLOCK, 400, &result) != 0) ++answered;
    }
  });
  const ElevatedRun run = RunElevated(parent, {NotElevated, FirstRun, StandInCommandLine, StandInShellExecute});
  asker.join();
  EXPECT_EQ(ElevatedRunKind::Exited, run.kind);
  EXPECT_EQ(parent, shellCall.window);
  EXPECT_EQ(3, answered.load());
  EXPECT_FALSE(enabledDuring.load());
  EXPECT_TRUE(IsWindowEnabled(parent));
  DestroyWindow(parent);
}

std::wstring ReadWide(const std::wstring& path) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) {
    file.Release();
    return L"(none)";
  }
  wchar_t text[2048] = {};
  DWORD bytes = 0;
  ReadFile(file.Get(), text, sizeof(text) - sizeof(wchar_t), &bytes, nullptr);
  return std::wstring(text, bytes / sizeof(wchar_t));
}

// The real ShellExecuteExW from a limited token (the administrator's filtered one). Wine
// shows no prompt and starts the copy with the caller's own limited token, as Windows
// does with UAC turned off: the copy gets the same arguments (blanks and the unquoted
// `_?=` last included), finds itself the re-run, refuses to launch again, and its exit
// code comes back to the first run.
TEST_F(ElevatedRunTest, UnderWineTheRealCallRunsTheCopyOnceWithTheSameArguments) {
  UniqueHandle own;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, own.Receive()));
  TOKEN_LINKED_TOKEN linked{};
  DWORD size = 0;
  if (!GetTokenInformation(own.Get(), TokenLinkedToken, &linked, sizeof(linked), &size)) {
    GTEST_SKIP() << "no limited token to start from";
  }
  UniqueHandle limited(linked.LinkedToken);
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring result = std::wstring(temp) + L"elevated run";
  for (int run = 0; run < 3; ++run) {
    for (const wchar_t* part : {L".line", L".elevated", L".word"}) {
      DeleteFileW((result + L"." + std::to_wstring(run) + part).c_str());
    }
  }
  const std::wstring arguments = L"--run-elevated \"" + Wide(INSTALLER_HELPER_UNICODE_DLL) + L"\" \"" + result +
                                 L"\" /S _?=C:\\Program Files (x86)\\Q";
  std::wstring command = L"\"" + kProbe + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(CreateProcessAsUserW(limited.Get(), kProbe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &started));
  CloseHandle(started.hThread);
  UniqueHandle probe(started.hProcess);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(probe.Get(), 60000));
  DWORD code = 0;
  GetExitCodeProcess(probe.Get(), &code);
  EXPECT_EQ(37u, code) << "the first run";
  EXPECT_EQ(L"0", ReadWide(result + L".0.elevated")) << "control: the first run is not elevated";
  EXPECT_EQ(L"38", ReadWide(result + L".0.word")) << "the copy's exit code";
  EXPECT_EQ(arguments, AsWide(ArgumentsAfterProgramName(AsU16(ReadWide(result + L".1.line")))));
  EXPECT_EQ(L"error 5", ReadWide(result + L".1.word")) << "the copy launched nothing";
  EXPECT_EQ(L"(none)", ReadWide(result + L".2.line")) << "no third run";
  std::wcout << L"the copy's token under Wine: elevated " << ReadWide(result + L".1.elevated") << std::endl;
}

}  // namespace
}  // namespace installer_helper
