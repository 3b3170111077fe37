#pragma once
// The item commands of the tray menu as the dialog receives them.
#include <windows.h>

// Runs the item command with this WM_COMMAND id (183, 185 to 192) against the web
// service, then shows the outcome on the tray icon. False for any other id.
bool RunItemCommand(UINT id);
