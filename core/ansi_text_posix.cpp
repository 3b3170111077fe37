#include "core/ansi_text.h"

namespace ansi {
// Native builds treat narrow text as single-byte; tests set the code page they need.
CodePage SystemCodePage() { return CodePage{}; }
}  // namespace ansi
