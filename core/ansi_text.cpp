#include "core/ansi_text.h"

#include <atomic>

namespace ansi {
namespace {
std::atomic<LeadBytePredicate> g_predicate{nullptr};
}

void SetLeadBytePredicate(LeadBytePredicate predicate) { g_predicate = predicate; }

bool IsLeadByte(unsigned char byte) {
  const LeadBytePredicate predicate = g_predicate.load();
  return predicate != nullptr ? predicate(byte) : SystemIsLeadByte(byte);
}

std::size_t CharLength(const std::string& text, std::size_t pos) {
  const bool lead = IsLeadByte(static_cast<unsigned char>(text[pos]));
  return (lead && pos + 1 < text.size()) ? 2 : 1;
}

std::size_t FitBytes(const std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t next = pos + CharLength(text, pos);
    if (next > maxBytes) break;
    pos = next;
  }
  return pos;
}

void ReplaceChar(std::string& text, char from, char to) {
  for (std::size_t pos = 0; pos < text.size(); pos += CharLength(text, pos)) {
    if (text[pos] == from) text[pos] = to;
  }
}

}  // namespace ansi
