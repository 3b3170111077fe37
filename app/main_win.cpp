#include <windows.h>

#include "app/application_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return theApp.Run(); }
