// Reading and rewriting one value of "config.dat".
#pragma once

#include <string_view>

#include "tstring_win.h"

namespace corvanta {

TString ReadConfigValue(const TString& file, std::string_view key, const TString& defaultValue);

// Writes the whole new file beside the old one and only then puts it in the old
// one's place, so "config.dat" is never lost. Returns 0 or the Windows error number.
DWORD WriteConfigValue(const TString& file, std::string_view key, const TString& value);

}  // namespace corvanta
