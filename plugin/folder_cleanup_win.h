#pragma once

#include "tstring_win.h"

namespace corvanta {

// Deletes the files directly in `folder` (sub-folders are not entered), then tries to
// remove the folder. Every failure is left as it is: a file that stays keeps its folder.
void ClearFolder(const TString& folder);

}  // namespace corvanta
