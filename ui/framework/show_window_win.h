#pragma once
#include <windows.h>

using ShowWindowFunction = BOOL(WINAPI*)(HWND, int);

// Shows a top-level window as a normal, activated window, whatever the starter asked for.
// The process's first ShowWindow call takes the starter's STARTUPINFO show command
// (hidden, minimised, maximised) in place of its own, and a window that stays hidden
// until the user asks for it may make that first call here; only the first call is
// replaced, so a second one puts the window as asked.
// https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-showwindow
// `show` is ShowWindow but in tests, which stand in for Windows' replacement.
void ShowNormalWindow(HWND window, ShowWindowFunction show = ShowWindow);
