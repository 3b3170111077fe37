// The one registry read, and what its failures mean to the settings that use it.
#include "core/registry_value_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/session_state.h"
#include "core/settings_store_win.h"
#include "service/service_base_url.h"
#include "tests/support/read_text_file.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr char kKey[] = "Software\\Quillory";

// The key whose value grows; HKEY_CURRENT_USER below it.
std::string g_growingKey;

// Between the size query and the read, the value grows (another program writes it).
LSTATUS WINAPI GrowBetweenTheReads(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (data != nullptr) {
    HKEY writable = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, g_growingKey.c_str(), 0, KEY_SET_VALUE, &writable) == ERROR_SUCCESS) {
      const std::string longer(2000, 'g');
      RegSetValueExA(writable, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(longer.c_str()),
                     static_cast<DWORD>(longer.size() + 1));
      RegCloseKey(writable);
    }
  }
  return RegQueryValueExA(key, name, reserved, type, data, size);
}

LSTATUS WINAPI DenyAccess(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) { return ERROR_ACCESS_DENIED; }

class RegistryValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    subkey_ = "Software\\QuilloryTests\\" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
              std::to_string(GetCurrentProcessId());
  }
  void TearDown() override {
    SetRegistryQueryFunction(nullptr);
    RegDeleteTreeA(HKEY_CURRENT_USER, subkey_.c_str());
    RegistryDelete(HKEY_CURRENT_USER, kKey, "ServiceBaseUrl");
    ReadServiceBaseUrl();
  }
  std::string subkey_;
};

TEST_F(RegistryValueTest, ReadsWholeValuesAndTellsMissingFromUnreadable) {
  EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, subkey_, "Any").outcome, RegistryValue::kNotFound) << "no key";
  const std::string longText(1000, 'x');  // far beyond the settings' limit: read whole all the same
  RegistrySet(HKEY_CURRENT_USER, subkey_, "Long", longText);
  EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, subkey_, "Missing").outcome, RegistryValue::kNotFound);
  RegistryValue value = ReadRegistryValue(HKEY_CURRENT_USER, subkey_, "Long");
  EXPECT_EQ(value.outcome, RegistryValue::kRead);
  EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(value.data.size(), longText.size() + 1);
  EXPECT_EQ(value.Text(), longText);

  g_growingKey = subkey_;
  SetRegistryQueryFunction(GrowBetweenTheReads);
  value = ReadRegistryValue(HKEY_CURRENT_USER, subkey_, "Long");
  EXPECT_EQ(value.outcome, RegistryValue::kFailed);
  EXPECT_EQ(value.error, static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(value.Text(), "");

  SetRegistryQueryFunction(DenyAccess);
  value = ReadRegistryValue(HKEY_CURRENT_USER, subkey_, "Long");
  EXPECT_EQ(value.outcome, RegistryValue::kFailed);
  EXPECT_EQ(value.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegistryGet(HKEY_CURRENT_USER, subkey_, "Long"), "") << "the settings store still reads empty";
}

// The address setting, read while something goes wrong: "not there" means the built-in
// address, "there but unreadable" means no service at all, logged once per failure.
TEST_F(RegistryValueTest, UnreadableAddressSettingIsUnusableNotUnset) {
  TempFolder folder;
  ASSERT_TRUE(g_session.logFile.Open((folder.Path() / "log.txt").string()));
  RegistryDelete(HKEY_CURRENT_USER, kKey, "ServiceBaseUrl");
  ReadServiceBaseUrl();
  const std::string builtIn = ServiceBaseUrl();
  ASSERT_FALSE(builtIn.empty());

  RegistrySet(HKEY_CURRENT_USER, kKey, "ServiceBaseUrl", "http://127.0.0.1:9");
  SetRegistryQueryFunction(DenyAccess);
  ReadServiceBaseUrl();
  ReadServiceBaseUrl();
  EXPECT_EQ(ServiceBaseUrl(), "") << "access denied";

  g_growingKey = kKey;
  SetRegistryQueryFunction(GrowBetweenTheReads);
  ReadServiceBaseUrl();
  EXPECT_EQ(ServiceBaseUrl(), "") << "the value grew between the two reads";

  SetRegistryQueryFunction(nullptr);
  RegistrySet(HKEY_CURRENT_USER, kKey, "ServiceBaseUrl", "http://127.0.0.1:9");
  ReadServiceBaseUrl();
  EXPECT_EQ(ServiceBaseUrl(), "http://127.0.0.1:9");
  g_session.logFile.Close();

  const std::string log = ReadBinaryFile(folder.Path() / "log.txt");
  for (const std::string line : {"[ERROR] ServiceBaseUrl could not be read [5]: no service is asked\r\n",
                                 "[ERROR] ServiceBaseUrl could not be read [234]: no service is asked\r\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "logged once: " << line;
  }
}

}  // namespace
