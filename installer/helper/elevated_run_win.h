// Runs this process's own image again, elevated ("runas"), with its own arguments, and
// waits for it: an administrator's unelevated installer re-launched for all users.
// Called from the installer's thread; never throws.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "elevated_run.h"

namespace installer_helper {

// The calls the run depends on, replaceable in tests (Wine cannot show the prompt).
struct ElevationCalls {
  // True when this process's token is elevated already; false with `error` set when the
  // token cannot be read.
  bool (*isElevated)(DWORD& error);
  // True when this process was started by a process of its own image: it is the re-run
  // already, which "runas" left unelevated (with UAC turned off it runs a standard
  // user's programs with their own token, no prompt).
  bool (*startedBySameImage)();
  LPWSTR(WINAPI* commandLine)();
  BOOL(WINAPI* shellExecute)(SHELLEXECUTEINFOW* info);
};

ElevationCalls RealElevationCalls();

// Refuses without launching when the token is already elevated or this run is the re-run
// (so it can never loop), else launches and waits. With a `parent` window, the window is
// disabled while waiting and its paint messages are served, so that it takes no input and
// does not turn "Not Responding".
ElevatedRun RunElevated(HWND parent, const ElevationCalls& calls);

}  // namespace installer_helper
