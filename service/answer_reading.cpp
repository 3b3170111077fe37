#include "service/answer_reading.h"

#include <limits>

nlohmann::json ParseAnswer(const std::string& body) {
  return nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/false);
}

std::string TextMember(nlohmann::json& document, const char* key) {
  nlohmann::json& value = document[key];
  return value.is_null() ? std::string() : value.get<std::string>();
}

bool FlagMember(nlohmann::json& document, const char* key) {
  nlohmann::json& value = document[key];
  return value.is_null() ? false : value.get<bool>();
}

std::int32_t ReadLeadingInteger(const std::string& text) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  // Accumulate as a negative number so that the minimum fits exactly.
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  std::int64_t value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = value * 10 - (text[pos] - '0');
    if (value < kMin) value = kMin;  // stays put for any further digits
  }
  if (!negative) value = value < -kMax ? kMax : -value;
  return static_cast<std::int32_t>(value);
}
