// The demo build of Quillory: the whole program, with the Demo Browser's address box
// read in place of UI Automation (which Wine does not have). Its tray calls go through
// the journal that end-to-end scripts read, when QUILLORY_TRAY_JOURNAL is set.
#include <windows.h>

#include "app/application_win.h"
#include "app/tray_icon_thread_win.h"
#include "demo/demo_address_reader_win.h"
#include "tests/support/tray_journal_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  g_worker.scriptedAddressReader = &DemoBrowserAddress;
  RecordTrayIconCalls();
  // As the shipped program: end at once, so a worker inside a request never meets the
  // static objects being destroyed.
  ExitProcess(static_cast<UINT>(theApp.Run()));
}
