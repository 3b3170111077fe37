#pragma once

#include <shlobj.h>

#include "tstring_win.h"

namespace corvanta {

// A shell folder (CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA), never
// created; false when Windows cannot name it.
bool GetKnownFolder(int csidl, TString& folder);

}  // namespace corvanta
