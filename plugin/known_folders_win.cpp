#include "known_folders_win.h"

namespace corvanta {

bool GetKnownFolder(int csidl, TString& folder) {
  TCHAR path[MAX_PATH] = {};
  if (!SHGetSpecialFolderPath(nullptr, path, csidl, FALSE) || path[0] == 0) return false;
  folder = path;
  return true;
}

}  // namespace corvanta
