#pragma once
// The item commands of the tray menu as the dialog receives them. Dialog thread only.
#include <windows.h>

// Runs the item command with this WM_COMMAND id (183, 185 to 192) against the web
// service, then shows the outcome on the tray icon. False for any other id. When the
// budget of the message being handled is spent before one of the command's requests, the
// command waits, and `continueMessage` is posted to `window`; its handler calls
// ContinueItemCommands. Commands chosen meanwhile run after it, in order.
bool RunItemCommand(UINT id, HWND window, UINT continueMessage);
// Goes on with the waiting commands, oldest first, under the budget of this message.
void ContinueItemCommands(HWND window, UINT continueMessage);
// The same, called at each tick: only when the last continuation could not be posted.
void ContinueItemCommandsNotPosted(HWND window, UINT continueMessage);
