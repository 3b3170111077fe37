#include "nsis_frame_win.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>

#include "code_page_text_win.h"

namespace installer_helper {

bool NsisStack::PopInto(TextT& text) noexcept {
  text.clear();
  if (top_ == nullptr || *top_ == nullptr) return true;
  NsisStackEntry* entry = *top_;
  *top_ = entry->next;
  bool copied = true;
  try {
    text = entry->text;
  } catch (...) {
    copied = false;
  }
  GlobalFree(entry);
  return copied;
}

void NsisStack::Push(const TextT& text) {
  if (top_ == nullptr || stringSize_ <= 0) return;
  const std::size_t size = sizeof(NsisStackEntry) + static_cast<std::size_t>(stringSize_) * sizeof(TCHAR);
  auto* entry = static_cast<NsisStackEntry*>(GlobalAlloc(GPTR, size));
  if (entry == nullptr) return;
  // At most string_size - 1 characters and the terminator, as pushstring copies.
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(stringSize_ - 1));
  text.copy(entry->text, length);
  entry->text[length] = 0;
  entry->next = *top_;
  *top_ = entry;
}

#ifdef UNICODE
std::wstring ToWide(const TextT& text) { return text; }
std::optional<TextT> FromWide(const std::wstring& text) { return text; }
#else
std::wstring ToWide(const TextT& text) {
  std::optional<std::wstring> wide = FromCodePage(text, CP_ACP);
  if (!wide) throw std::invalid_argument("not a text of the ANSI code page");
  return std::move(*wide);
}
std::optional<TextT> FromWide(const std::wstring& text) { return ToCodePage(text, CP_ACP); }
#endif

void PushPath(NsisStack& stack, const std::wstring& path) {
  const std::optional<TextT> text = FromWide(path);
  stack.Push(text && stack.HoldsWhole(*text) ? *text : TextT());
}

}  // namespace installer_helper
