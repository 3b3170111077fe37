#include "reference_service/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using refsvc::DecodeBase64;
using refsvc::EncodeBase64;

TEST(Base64, DecodesStandardTextWithOrWithoutPadding) {
  const struct {
    std::string text;
    std::string bytes;
  } cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg", "foob"},  // padding left off
      {"+/8=", "\xfb\xff"},
      {" /8=", "\xfb\xff"},  // "+" that form decoding turned into a blank
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeBase64(c.text), std::optional<std::string>(c.bytes)) << c.text;
  }
}

TEST(Base64, RefusesTextOutsideTheAlphabetOrWithMisplacedPadding) {
  for (const char* text : {"Zm9v!", "Z", "Zg=", "Zm9vY===", "=Zg=", "Zg==Zg==", "Zm9v\n", "Zm-_"}) {
    EXPECT_EQ(DecodeBase64(text), std::nullopt) << text;
  }
}

TEST(Base64, EncodingRoundTripsEveryByteValueAtEveryPaddingLength) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (std::size_t length : {all.size(), all.size() - 1, all.size() - 2}) {
    const std::string bytes = all.substr(0, length);
    const std::string text = EncodeBase64(bytes);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(DecodeBase64(text), std::optional<std::string>(bytes));
  }
  EXPECT_EQ(EncodeBase64("https://a"), "aHR0cHM6Ly9h");
  EXPECT_EQ(EncodeBase64("ab"), "YWI=");
}

}  // namespace
