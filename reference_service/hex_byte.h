#pragma once
// A byte written as two hexadecimal digits (either case): the service's reader of
// percent-encoded queries and the test tools' "hex:" arguments read them alike.

namespace hexbyte {

constexpr int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 0-255, or -1 when either character is no hexadecimal digit.
constexpr int Decode(char high, char low) {
  const int h = DigitValue(high);
  const int l = DigitValue(low);
  return (h < 0 || l < 0) ? -1 : h * 16 + l;
}

}  // namespace hexbyte
