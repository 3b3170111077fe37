#pragma once
// The demo build's address reader: in place of UI Automation, which Wine does not
// have, it reads the address box of the Demo Browser window in front. Worker thread.
#include <string>

// The address shown by the Demo Browser whose title is `title` and which is in front
// (in the ANSI code page, as the automation reader gives it); empty for any other
// window, or when the window in front has changed meanwhile.
std::string DemoBrowserAddress(const std::u16string& title);
