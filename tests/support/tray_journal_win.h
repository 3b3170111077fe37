#pragma once
// A record of the tray icon's shell calls, for scripts under Wine, which cannot read a
// tray icon's tip from outside. When QUILLORY_TRAY_JOURNAL names a file, every call
// appends one line: "ADD|MODIFY|DELETE <frame colour as 0xBBGGRR or -> <tip>".

#include <windows.h>
#include <shellapi.h>

// Routes the tray icon's shell calls through the journal; call before the icon is added.
void RecordTrayIconCalls();

// One shell call, recorded: for a build that wraps the journal with records of its own.
BOOL RecordTrayIconCall(DWORD message, NOTIFYICONDATAA* record);
