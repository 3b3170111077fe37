#include <windows.h>

#include "core/ansi_text.h"

namespace ansi {
namespace {
bool IsSystemLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }
}  // namespace

// Read at each walk: the code page is the system's for the life of the process, and
// GetACP only returns a value the process already holds.
CodePage SystemCodePage() { return CodePage{GetACP(), &IsSystemLeadByte}; }
}  // namespace ansi
