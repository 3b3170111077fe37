#include "nsis_frame_win.h"

#include <algorithm>
#include <cstddef>

namespace installer_helper {

TextT NsisStack::Pop() {
  if (top_ == nullptr || *top_ == nullptr) return {};
  NsisStackEntry* entry = *top_;
  TextT text(entry->text);
  *top_ = entry->next;
  GlobalFree(entry);
  return text;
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
TextT FromWide(const std::wstring& text) { return text; }
#else
std::wstring ToWide(const TextT& text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}
TextT FromWide(const std::wstring& text) {
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  TextT bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  }
  return bytes;
}
#endif

}  // namespace installer_helper
