#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/credential_store_win.h"
#include "core/settings_store_win.h"

namespace {

class CredentialStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    subkey_ = "Software\\QuilloryTests\\Credentials_" + std::to_string(GetCurrentProcessId()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, subkey_.c_str()); }

  std::vector<char> RawValue(const char* name) {
    DWORD size = 0;
    if (RegGetValueA(HKEY_CURRENT_USER, subkey_.c_str(), name, RRF_RT_ANY, nullptr, nullptr, &size) != ERROR_SUCCESS) {
      return {};
    }
    std::vector<char> data(size);
    RegGetValueA(HKEY_CURRENT_USER, subkey_.c_str(), name, RRF_RT_ANY, nullptr, data.data(), &size);
    return data;
  }

  std::string subkey_;
};

TEST_F(CredentialStoreTest, IdIsStoredOnlyProtected) {
  SaveStoredId(subkey_, "SECRET-ID-42");
  EXPECT_EQ(LoadStoredId(subkey_), "SECRET-ID-42");

  const std::vector<char> stored = RawValue("IDProtected");
  ASSERT_FALSE(stored.empty());
  const std::string bytes(stored.begin(), stored.end());
  EXPECT_EQ(bytes.find("SECRET-ID-42"), std::string::npos) << "the ID must not be readable in the registry";
  EXPECT_TRUE(RawValue("ID").empty());
}

TEST_F(CredentialStoreTest, PlainIdOfAnOlderVersionSignsInAndIsProtectedAtTheNextSave) {
  RegistrySet(HKEY_CURRENT_USER, subkey_, "ID", "OLD-ID");
  EXPECT_EQ(LoadStoredId(subkey_), "OLD-ID");

  SaveStoredId(subkey_, "OLD-ID");
  EXPECT_TRUE(RawValue("ID").empty());
  EXPECT_EQ(LoadStoredId(subkey_), "OLD-ID");
}

TEST_F(CredentialStoreTest, NothingStoredReadsEmpty) { EXPECT_EQ(LoadStoredId(subkey_), ""); }

}  // namespace
