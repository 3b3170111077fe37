#include "core/ansi_text.h"

#include <atomic>
#include <list>
#include <mutex>

namespace ansi {
namespace {

// Set only by tests, before the walks they check; read by every walk. The code page is
// published as one record through one pointer, so a walk never sees the number of one
// and the lead-byte rule of another. Records are never freed (a walk may still hold
// one) and equal ones are shared, so there are no more than the code pages set.
std::atomic<const CodePage*> g_set{nullptr};
std::mutex g_recordsMutex;
std::list<CodePage>* const g_records = new std::list<CodePage>;

bool InRange(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// The Unicode Standard's table of well-formed UTF-8 byte sequences (chapter 3, table
// 3-7): the second byte's range depends on the first, later bytes are 0x80-0xBF.
std::size_t Utf8Length(const std::string& text, std::size_t pos) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char first = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (InRange(first, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(first, 0xE0, 0xEF)) {
    length = 3;
    if (first == 0xE0) low = 0xA0;   // no overlong form
    if (first == 0xED) high = 0x9F;  // no surrogate
  } else if (InRange(first, 0xF0, 0xF4)) {
    length = 4;
    if (first == 0xF0) low = 0x90;   // no overlong form
    if (first == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 1;
  }
  if (text.size() - pos < length || !InRange(at(1), low, high)) return 1;
  for (std::size_t i = 2; i < length; ++i) {
    if (!InRange(at(i), 0x80, 0xBF)) return 1;
  }
  return length;
}

}  // namespace

void SetCodePage(std::optional<CodePage> codePage) {
  if (!codePage) {
    g_set.store(nullptr);
    return;
  }
  const std::lock_guard<std::mutex> lock(g_recordsMutex);
  for (const CodePage& record : *g_records) {
    if (record.number == codePage->number && record.isLeadByte == codePage->isLeadByte) {
      g_set.store(&record);
      return;
    }
  }
  g_set.store(&g_records->emplace_back(*codePage));
}

void SetLeadBytePredicate(LeadBytePredicate predicate) {
  SetCodePage(predicate != nullptr ? std::optional<CodePage>(CodePage{0, predicate}) : std::nullopt);
}

CodePage ActiveCodePage() {
  const CodePage* set = g_set.load();
  return set != nullptr ? *set : SystemCodePage();
}

std::size_t CharLength(const std::string& text, std::size_t pos, const CodePage& codePage) {
  if (codePage.number == kCodePageUtf8) return Utf8Length(text, pos);
  const bool lead = codePage.isLeadByte != nullptr && codePage.isLeadByte(static_cast<unsigned char>(text[pos]));
  return (lead && pos + 1 < text.size()) ? 2 : 1;
}

std::size_t CharLength(const std::string& text, std::size_t pos) { return CharLength(text, pos, ActiveCodePage()); }

std::size_t FitBytes(const std::string& text, std::size_t maxBytes, const CodePage& codePage) {
  if (text.size() <= maxBytes) return text.size();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t next = pos + CharLength(text, pos, codePage);
    if (next > maxBytes) break;
    pos = next;
  }
  return pos;
}

std::size_t FitBytes(const std::string& text, std::size_t maxBytes) {
  return FitBytes(text, maxBytes, ActiveCodePage());
}

bool EndsWith(const std::string& text, const std::string& suffix, const CodePage& codePage) {
  if (suffix.size() > text.size()) return false;
  const std::size_t start = text.size() - suffix.size();
  if (text.compare(start, std::string::npos, suffix) != 0) return false;
  std::size_t pos = 0;
  while (pos < start) pos += CharLength(text, pos, codePage);
  return pos == start;
}

void ReplaceChar(std::string& text, char from, char to) {
  const CodePage codePage = ActiveCodePage();
  for (std::size_t pos = 0; pos < text.size(); pos += CharLength(text, pos, codePage)) {
    if (text[pos] == from) text[pos] = to;
  }
}

}  // namespace ansi
