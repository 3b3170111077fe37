#include "config_tokens.h"

#include <cstddef>

namespace corvanta {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Walks the tokens of a text; `end` is one past the token.
class TokenReader {
 public:
  explicit TokenReader(std::string_view text) : text_(text) {}

  bool Next(std::string_view& token) {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    if (pos_ == text_.size()) return false;
    const std::size_t begin = pos_;
    while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
    token = text_.substr(begin, pos_ - begin);
    return true;
  }

  // The single character after the last token, consumed; empty at the end of the text.
  std::string_view TakeFollowing() {
    if (pos_ == text_.size()) return {};
    return text_.substr(pos_++, 1);
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::string> FindConfigValue(std::string_view text, std::string_view key) {
  TokenReader reader(text);
  std::string_view token;
  while (reader.Next(token)) {
    if (token == key) {
      if (reader.Next(token)) return std::string(token);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string RewriteConfigValue(std::string_view text, std::string_view key, std::string_view value) {
  TokenReader reader(text);
  std::string out;
  std::string_view token;
  while (reader.Next(token)) {
    if (token != key) {
      out += token;
      out += reader.TakeFollowing();
      continue;
    }
    reader.TakeFollowing();
    std::string_view oldValue;
    if (reader.Next(oldValue)) reader.TakeFollowing();
    out.append(key).append("\t").append(value).append("\n");
  }
  return out;
}

std::string FromTextMode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out += bytes[i];
  }
  return out;
}

std::string ToTextMode(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace corvanta
