// The NSIS values of the current call and popping texts off the installer's stack.
#pragma once

#include <cstddef>

#include "nsis_api_win.h"

namespace corvanta {

// Kept for the whole process, replaced by every export at entry.
void StoreNsisValues(HWND parent, int stringSize, TCHAR* variables, NsisStackEntry** stackTop);

// Copies the top text into `buffer` (cut to fit, always terminated) and frees the
// entry. With nothing on the stack the buffer keeps what it held.
void PopText(TCHAR* buffer, std::size_t capacity);

}  // namespace corvanta
