#pragma once
// Numbers of the tray icon pictures. The application icon, 110, is in resource.h.

// Black square with a white frame and no number.
#define IDI_TRAY_FRAME 111
// The same with the number n (0 to 15) in the middle: IDI_TRAY_NUMBER_0 + n.
#define IDI_TRAY_NUMBER_0 112
#define IDI_TRAY_NUMBER_LAST 127
