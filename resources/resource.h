#pragma once
// Resource and command numbers shared by the resource script and the code.

#define IDD_MAIN 100
#define IDI_APPLICATION_ICON 110

#define IDC_SEPARATOR_TOP 130
#define IDC_SEPARATOR_BOTTOM 131
#define IDC_OK 140
#define IDC_CANCEL 141
#define IDC_UPDATE 142
#define IDC_WEBSITE 143
#define IDC_RUN_AT_STARTUP 150
#define IDC_CHECK_FOR_UPDATES 151
#define IDC_EMAIL 160
#define IDC_ID 161
#define IDC_STATUS 170
#define IDC_EMAIL_LABEL 171
#define IDC_ID_LABEL 172
#define IDC_VERSION 173

#define ID_TRAY_ACCESS_ACCOUNT 181
#define ID_TRAY_SHOW_OPTIONS 182
// "Exit" is also a contract with the installer, which posts this command to end a
// running program (EXIT_COMMAND in installer/quillory.nsi; a test holds the two together).
#define ID_TRAY_EXIT 193

#define TIMER_TICK 1224

// The main window's private messages (WM_APP range: WM_USER numbers clash with the
// dialog manager's own). An item command whose message ran out of request budget goes on
// at this one, with a budget of its own.
#define WM_APP_CONTINUE_ITEM_COMMAND (WM_APP + 1001)
// Posted by the tray menu once it has closed, behind the command it chose: the dialog
// hands the foreground back after that command has run.
#define WM_APP_TRAY_MENU_CLOSED (WM_APP + 1002)
