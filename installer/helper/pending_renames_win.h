// Reads the Session Manager's PendingFileRenameOperations whole and says whether it names
// one of our files. Any process may read it (KEY_QUERY_VALUE on HKLM).
#pragma once

#include <string>
#include <vector>

namespace installer_helper {

enum class PendingState { NoneOfOurs, OursPending, Unreadable };

// `ours`: full paths (NormalisedPath). Each path the list names is normalised too before
// it is compared. A list that cannot be read whole, or is not a REG_MULTI_SZ, is
// Unreadable: only a missing value or key is known to be harmless.
PendingState ReadPendingState(const std::vector<std::wstring>& ours);

}  // namespace installer_helper
