#include "folder_cleanup_win.h"

#include "handles_win.h"

namespace corvanta {

void ClearFolder(const TString& folder) {
  WIN32_FIND_DATA entry;
  FindHandle find(FindFirstFile(Join(folder, TEXT("*")).c_str(), &entry));
  if (find) {
    do {
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        DeleteFile(Join(folder, entry.cFileName).c_str());
      }
    } while (FindNextFile(find.Get(), &entry));
  }
  find.Reset();
  RemoveDirectory(folder.c_str());
}

}  // namespace corvanta
