#include <windows.h>

#include "core/ansi_text.h"

namespace ansi {
bool SystemIsLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }
}  // namespace ansi
