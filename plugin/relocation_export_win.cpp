// Update_File_Locations_Zephrane: moves Zephrane's data out of its old installation.
#include "export_guard_win.h"
#include "file_relocation_win.h"
#include "known_folders_win.h"
#include "nsis_stack_win.h"
#include "os_name.h"
#include "windows_version_win.h"

namespace corvanta {
namespace {

// The old folder without its drive ("C:\"), as Windows mirrors it in the virtual store.
TString WithoutDrive(const TString& folder) { return folder.substr(folder.size() < 3 ? folder.size() : 3); }

}  // namespace
}  // namespace corvanta

using namespace corvanta;

CORVANTA_NSIS_EXPORT(Update_File_Locations_Zephrane) {
  RunGuarded([&] {
    StoreNsisValues(hwndParent, stringSize, variables, stackTop);
    TCHAR buffer[250] = {};
    PopText(buffer, sizeof buffer / sizeof buffer[0]);
    const TString oldFolder = buffer;
    // No folder given: the paths would name the root of the current drive.
    if (oldFolder.empty()) return;

    RelocateDataFiles(oldFolder, true);
    if (IsVistaOrWindows7(GetOsName())) {
      TString local, common;
      if (GetKnownFolder(CSIDL_LOCAL_APPDATA, local)) {
        RelocateDataFiles(Join(Join(local, TEXT("VirtualStore")), WithoutDrive(oldFolder)), false);
      }
      if (GetKnownFolder(CSIDL_COMMON_APPDATA, common)) RelocateDataFiles(Join(common, TEXT("Zephrane")), false);
    }
  });
  (void)extra;
}
