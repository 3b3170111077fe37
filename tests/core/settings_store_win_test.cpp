#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/settings_store_win.h"

namespace {

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    subkey_ = "Software\\QuilloryTests\\" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
              std::to_string(GetCurrentProcessId());
  }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, subkey_.c_str()); }

  std::string subkey_;
};

TEST_F(SettingsStoreTest, MissingKeyOrValueReadsEmpty) {
  EXPECT_EQ(RegistryGet(HKEY_CURRENT_USER, subkey_, "Email"), "");
  RegistrySet(HKEY_CURRENT_USER, subkey_, "Other", "x");
  EXPECT_EQ(RegistryGet(HKEY_CURRENT_USER, subkey_, "Email"), "");
}

TEST_F(SettingsStoreTest, SetCreatesKeyAndValueAsString) {
  RegistrySet(HKEY_CURRENT_USER, subkey_, "Email", "ann@example.com");
  EXPECT_EQ(RegistryGet(HKEY_CURRENT_USER, subkey_, "Email"), "ann@example.com");

  DWORD type = 0;
  DWORD size = 0;
  ASSERT_EQ(RegGetValueA(HKEY_CURRENT_USER, subkey_.c_str(), "Email", RRF_RT_ANY, &type, nullptr, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 16u);  // text and its terminating zero
}

TEST_F(SettingsStoreTest, ValuesOf150BytesOrMoreReadEmpty) {
  const std::string fits(149, 'x');  // 150 bytes with the terminator
  RegistrySet(HKEY_CURRENT_USER, subkey_, "Fits", fits);
  EXPECT_EQ(RegistryGet(HKEY_CURRENT_USER, subkey_, "Fits"), fits);

  RegistrySet(HKEY_CURRENT_USER, subkey_, "TooLong", std::string(150, 'y'));
  EXPECT_EQ(RegistryGet(HKEY_CURRENT_USER, subkey_, "TooLong"), "");

  // The limit is on the text: 150 bytes with no terminator are 150 characters.
  const std::string unterminated(150, 'z');
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, subkey_.c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  RegSetValueExA(key, "Unterminated", 0, REG_BINARY, reinterpret_cast<const BYTE*>(unterminated.data()),
                 static_cast<DWORD>(unterminated.size()));
  RegCloseKey(key);
  EXPECT_EQ(RegistryGet(HKEY_CURRENT_USER, subkey_, "Unterminated"), "");
}

TEST_F(SettingsStoreTest, ValueOfAnotherTypeIsReadAsRawText) {
  RegistrySet(HKEY_CURRENT_USER, subkey_, "Seed", "");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, subkey_.c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  const DWORD number = 0x00434241;  // "ABC" then a zero byte, little-endian
  RegSetValueExA(key, "Email", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);
  EXPECT_EQ(RegistryGet(HKEY_CURRENT_USER, subkey_, "Email"), "ABC");
}

TEST_F(SettingsStoreTest, DeleteRemovesValueAndIgnoresWhatIsMissing) {
  RegistrySet(HKEY_CURRENT_USER, subkey_, "Quillory", "\"C:\\Program Files\\Quillory\\Quillory.exe\"");
  RegistryDelete(HKEY_CURRENT_USER, subkey_, "Quillory");
  EXPECT_EQ(RegistryGet(HKEY_CURRENT_USER, subkey_, "Quillory"), "");
  RegistryDelete(HKEY_CURRENT_USER, subkey_, "Quillory");
  RegistryDelete(HKEY_CURRENT_USER, subkey_ + "\\NoSuchKey", "Quillory");
  HKEY missing = nullptr;
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, (subkey_ + "\\NoSuchKey").c_str(), 0, KEY_READ, &missing),
            ERROR_SUCCESS);
}

}  // namespace
