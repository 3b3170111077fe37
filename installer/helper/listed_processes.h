// Which processes of the system's list are running copies of the program: only those the
// list names as the program are opened, and the folder of their executable decides. One of
// another session counts only there (it is never asked), and when it cannot be opened
// (another user's process may refuse it) its name alone counts.
// Portable: the list and the look at one process's executable come from the caller.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "ending_programs.h"

namespace installer_helper {

// One entry of the system's process list, as listed.
struct ListedProcess {
  ProcessId id;
  bool programName;  // its image name is the program's
  unsigned long session;
};

// What opening one process showed.
enum class ImageCheck {
  Ours,        // its executable is one of those that count
  NotOurs,     // the program's name, another folder
  Gone,        // ended since the list was taken
  Unreadable,  // could not be opened, or its executable's path could not be read
};

// `ownSession`: nothing when this process's session is unknown, and then every process
// of the program's name is looked at as if it ran here. `checkImage` is called only for
// processes of the program's name.
FoundPrograms SortListedProcesses(const std::vector<ListedProcess>& listed, std::optional<unsigned long> ownSession,
                                  const std::function<ImageCheck(ProcessId)>& checkImage);

}  // namespace installer_helper
