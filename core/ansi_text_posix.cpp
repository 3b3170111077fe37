#include "core/ansi_text.h"

namespace ansi {
// Native builds treat narrow text as single-byte; tests install a double-byte rule.
bool SystemIsLeadByte(unsigned char) { return false; }
}  // namespace ansi
