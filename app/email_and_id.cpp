#include "app/email_and_id.h"

#include <cstring>
#include <vector>

#include "core/ansi_text.h"

namespace {

bool IsRefused(char c) {
  static const char kRefused[] = " !\"#$%&'(),/:;<=>?[\\]^`{|}~*";
  return c != '\0' && std::strchr(kRefused, c) != nullptr;
}

// Start offsets of the characters of `text` in the ANSI code page.
std::vector<std::size_t> CharacterStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t pos = 0; pos < text.size(); pos += ansi::CharLength(text, pos)) starts.push_back(pos);
  return starts;
}

// True when the single-byte character `c` stands at a character start at or after `from`.
bool ContainsAt(const std::string& text, const std::vector<std::size_t>& starts, std::size_t fromIndex,
                const char* run) {
  const std::size_t length = std::strlen(run);
  for (std::size_t i = fromIndex; i < starts.size(); ++i) {
    if (text.compare(starts[i], length, run) == 0) return true;
  }
  return false;
}

}  // namespace

std::string CleanId(const std::string& text) {
  std::string result;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = ansi::CharLength(text, pos);
    if (length != 1 || !IsRefused(text[pos])) result.append(text, pos, length);
    pos += length;
  }
  return result;
}

bool IsValidEmail(const std::string& text) {
  if (text.empty()) return false;
  const std::vector<std::size_t> starts = CharacterStarts(text);
  auto isChar = [&](std::size_t index, char c) {
    return ansi::CharLength(text, starts[index]) == 1 && text[starts[index]] == c;
  };

  std::size_t firstAt = 0;
  int ats = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    if (ansi::CharLength(text, starts[i]) == 1 && IsRefused(text[starts[i]])) return false;
    if (isChar(i, '@')) {
      if (ats == 0) firstAt = i;
      ++ats;
    }
  }
  // One "@", not in the first place, and a "." somewhere after it.
  if (ats != 1 || firstAt == 0) return false;
  if (!ContainsAt(text, starts, firstAt, ".")) return false;
  if (ContainsAt(text, starts, 0, ".@") || ContainsAt(text, starts, 0, "@.") || ContainsAt(text, starts, 0, ".."))
    return false;
  return !isChar(starts.size() - 1, '.');
}
