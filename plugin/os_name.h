// Names the Windows version the way the installation report and the clean-up
// routines expect; anything newer than Windows 7 is deliberately "Unknown".
#pragma once

namespace corvanta {

constexpr unsigned long kPlatformNt = 2;

const char* OsNameFor(unsigned long platformId, unsigned long major, unsigned long minor);

// The clean-up and relocation routines only look for the virtual store on these two.
bool IsVistaOrWindows7(const char* osName);

}  // namespace corvanta
