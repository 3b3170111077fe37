// Uninstall_<product>: removes the data a product left outside its installation folder.
#include <initializer_list>

#include "export_guard_win.h"
#include "folder_cleanup_win.h"
#include "known_folders_win.h"
#include "nsis_stack_win.h"
#include "os_name.h"
#include "windows_version_win.h"

namespace corvanta {
namespace {

// Clears base\sub for each sub, in order: sub-folders come before their parents.
void ClearUnder(const TString& base, std::initializer_list<const TCHAR*> subFolders) {
  for (const TCHAR* sub : subFolders) ClearFolder(Join(base, sub));
}

void ClearKnown(int csidl, std::initializer_list<const TCHAR*> subFolders) {
  TString base;
  if (GetKnownFolder(csidl, base)) ClearUnder(base, subFolders);
}

// Windows Vista and 7 redirect a product's writes below Program Files to the
// user's virtual store; later versions are not looked at.
bool VirtualStoreInUse() { return IsVistaOrWindows7(GetOsName()); }

}  // namespace
}  // namespace corvanta

using namespace corvanta;

CORVANTA_NSIS_EXPORT(Uninstall_Zephrane) {
  RunGuarded([&] {
    StoreNsisValues(hwndParent, stringSize, variables, stackTop);
    if (VirtualStoreInUse()) {
      ClearKnown(CSIDL_LOCAL_APPDATA,
                 {TEXT("VirtualStore\\Program Files\\Zephrane\\Data"), TEXT("VirtualStore\\Program Files\\Zephrane\\IP Stats"),
                  TEXT("VirtualStore\\Program Files\\Zephrane\\Logs\\CSV"),
                  TEXT("VirtualStore\\Program Files\\Zephrane\\Logs"), TEXT("VirtualStore\\Program Files\\Zephrane")});
      ClearKnown(CSIDL_COMMON_APPDATA, {TEXT("Zephrane\\Data"), TEXT("Zephrane\\IP Stats"), TEXT("Zephrane\\Logs\\CSV"),
                                        TEXT("Zephrane\\Logs"), TEXT("Zephrane")});
    }
    ClearKnown(CSIDL_APPDATA, {TEXT("Zephrane\\Data"), TEXT("Zephrane\\IP Stats"), TEXT("Zephrane\\Logs\\CSV"),
                               TEXT("Zephrane\\Logs"), TEXT("Zephrane")});
  });
  (void)extra;
}

CORVANTA_NSIS_EXPORT(Uninstall_Lumivex) {
  RunGuarded([&] {
    StoreNsisValues(hwndParent, stringSize, variables, stackTop);
    if (VirtualStoreInUse()) {
      ClearKnown(CSIDL_LOCAL_APPDATA,
                 {TEXT("VirtualStore\\Program Files\\Lumivex\\Data"), TEXT("VirtualStore\\Program Files\\Lumivex\\Scores"),
                  TEXT("VirtualStore\\Program Files\\Lumivex")});
    }
    ClearKnown(CSIDL_APPDATA, {TEXT("Lumivex\\Data"), TEXT("Lumivex\\Scores"), TEXT("Lumivex")});
  });
  (void)extra;
}

CORVANTA_NSIS_EXPORT(Uninstall_Quillory) {
  RunGuarded([&] {
    StoreNsisValues(hwndParent, stringSize, variables, stackTop);
    // The program's data folder with its logs, on every Windows version.
    ClearKnown(CSIDL_LOCAL_APPDATA, {TEXT("Quillory")});
  });
  (void)extra;
}

CORVANTA_NSIS_EXPORT(Uninstall_Dravelle) {
  RunGuarded([&] {
    StoreNsisValues(hwndParent, stringSize, variables, stackTop);
    if (VirtualStoreInUse()) {
      ClearKnown(CSIDL_LOCAL_APPDATA,
                 {TEXT("VirtualStore\\Program Files\\Dravelle\\Data"), TEXT("VirtualStore\\Program Files\\Dravelle\\Images"),
                  TEXT("VirtualStore\\Program Files\\Dravelle")});
    }
    ClearKnown(CSIDL_APPDATA, {TEXT("Dravelle\\Data"), TEXT("Dravelle\\Images"), TEXT("Dravelle")});
  });
  (void)extra;
}

CORVANTA_NSIS_EXPORT(Uninstall_Orbrath) {
  RunGuarded([&] {
    StoreNsisValues(hwndParent, stringSize, variables, stackTop);
    if (VirtualStoreInUse()) {
      ClearKnown(CSIDL_LOCAL_APPDATA,
                 {TEXT("VirtualStore\\Program Files\\Orbrath\\Data"), TEXT("VirtualStore\\Program Files\\Orbrath")});
    }
    ClearKnown(CSIDL_APPDATA, {TEXT("Orbrath\\Data"), TEXT("Orbrath")});
  });
  (void)extra;
}
