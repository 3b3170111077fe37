#include "nsis_stack_win.h"

#include <string_view>

#include "text_units.h"
#include "tstring_win.h"

namespace corvanta {
namespace {

HWND g_parent = nullptr;
int g_stringSize = 0;
TCHAR* g_variables = nullptr;
NsisStackEntry** g_stackTop = nullptr;

}  // namespace

void StoreNsisValues(HWND parent, int stringSize, TCHAR* variables, NsisStackEntry** stackTop) {
  g_parent = parent;
  g_stringSize = stringSize;
  g_variables = variables;
  g_stackTop = stackTop;
}

void PopText(TCHAR* buffer, std::size_t capacity) {
  if (g_stackTop == nullptr || *g_stackTop == nullptr || capacity == 0) return;
  NsisStackEntry* entry = *g_stackTop;
  const std::basic_string_view<TCHAR> text(entry->text);
#ifdef UNICODE
  const std::size_t length = CutLength16(text, capacity);
#else
  const std::size_t length = CutLength(text, capacity, ActiveAnsiCodePage());
#endif
  text.copy(buffer, length);
  buffer[length] = 0;
  *g_stackTop = entry->next;
  GlobalFree(entry);
}

}  // namespace corvanta
