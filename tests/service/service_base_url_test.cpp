#include <gtest/gtest.h>

#include <string>

#include "service/service_base_url.h"

namespace {

constexpr char kBuiltIn[] = "https://www.quillory.com";

TEST(ServiceBaseUrlTest, UsableSettingsAreKeptWithoutTrailingSlashes) {
  struct Case {
    std::string setting;
    std::string url;
  } cases[] = {
      {"", kBuiltIn},
      {"https://service.example.test", "https://service.example.test"},
      {"https://service.example.test:8443/", "https://service.example.test:8443"},
      {"HTTPS://Service.Example.Test//", "HTTPS://Service.Example.Test"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://127.1.2.3/", "http://127.1.2.3"},
      {"http://localhost:1", "http://localhost:1"},
      {"HTTP://LocalHost", "HTTP://LocalHost"},
      {"http://[::1]:65535", "http://[::1]:65535"},
      {"https://" + std::string(141, 'a'), "https://" + std::string(141, 'a')},  // 149 bytes
  };
  for (const Case& c : cases) {
    const ServiceBaseUrlChoice choice = ChooseServiceBaseUrl(c.setting, kBuiltIn);
    EXPECT_EQ(choice.url, c.url) << c.setting;
    EXPECT_EQ(choice.problem, "") << c.setting;
  }
}

// A setting that is there but cannot be used gives no address at all: the account must
// never go to the built-in address, nor to a host the user did not name.
TEST(ServiceBaseUrlTest, UnusableSettingsGiveNoAddress) {
  const std::string cases[] = {
      "ftp://127.0.0.1",
      "127.0.0.1:8080",
      "file:///C:/service",
      "http://service.example.test",           // plain http to another host
      "http://127.0.0.1.evil.example",
      "http://128.0.0.1",
      "http://127.0.0.256",
      "http://127.0.0",
      "http://[::2]",
      "http://127.0.0.1@evil.example",         // the host is evil.example
      "https://user:secret@service.example.test",
      "http://127.0.0.1\\@evil.example",
      "https://service.example.test/path",
      "https://service.example.test?x=1",
      "https://service.example.test#top",
      "https://service.example.test:0",
      "https://service.example.test:65536",
      "https://service.example.test:",
      "https://",
      "https://ser vice.example.test",
      "https://" + std::string(142, 'a'),      // 150 bytes
      "https://service.example.test/" + std::string(200, '/'),
  };
  for (const std::string& setting : cases) {
    const ServiceBaseUrlChoice choice = ChooseServiceBaseUrl(setting, kBuiltIn);
    EXPECT_EQ(choice.url, "") << setting;
    EXPECT_NE(choice.problem, "") << setting;
  }
}

TEST(ServiceBaseUrlTest, AnUnusableBuiltInAddressIsNotUsedEither) {
  EXPECT_EQ(ChooseServiceBaseUrl("", "http://www.quillory.com").url, "");
}

}  // namespace
