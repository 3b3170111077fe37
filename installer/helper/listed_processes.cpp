#include "listed_processes.h"

namespace installer_helper {

FoundPrograms SortListedProcesses(const std::vector<ListedProcess>& listed, std::optional<unsigned long> ownSession,
                                  const std::function<ImageCheck(ProcessId)>& checkImage) {
  FoundPrograms found;
  for (const ListedProcess& process : listed) {
    if (!process.programName) continue;
    const ImageCheck check = checkImage(process.id);
    if (ownSession && process.session != *ownSession) {
      if (check == ImageCheck::Ours || check == ImageCheck::Unreadable) found.elsewhere = true;
      continue;
    }
    switch (check) {
      case ImageCheck::Ours:
        found.here.push_back(process.id);
        break;
      case ImageCheck::Unreadable:
        found.unknownHere = true;
        break;
      case ImageCheck::NotOurs:
      case ImageCheck::Gone:
        break;
    }
  }
  return found;
}

}  // namespace installer_helper
