#pragma once
#include <windows.h>

// The process's first ShowWindow call takes the starter's STARTUPINFO show command in
// place of its own (Explorer passes SW_SHOWNORMAL; a shortcut may say minimised or
// maximised; a script may say hidden or not activated); later calls are made as asked.
// A window that stays hidden until the user asks for it may meet that first call late.
// https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-showwindow
// `show` is ShowWindow but in tests, which stand in for Windows' replacement.
using ShowWindowFunction = BOOL(WINAPI*)(HWND, int);

// Shows a top-level window as a normal window, whatever the starter asked for: where the
// first call left it hidden, minimised or maximised, a second one is made as asked. (A
// starter's "not activated" leaves it shown but not active.)
void ShowNormalWindow(HWND window, ShowWindowFunction show = ShowWindow);

// Hides a shown window and leaves a hidden one alone, so that hiding is never the first
// call, which the starter's show command could turn into a show.
void HideShownWindow(HWND window, ShowWindowFunction show = ShowWindow);
