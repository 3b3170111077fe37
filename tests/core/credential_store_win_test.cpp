#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/credential_store_win.h"
#include "core/session_state.h"
#include "core/settings_store_win.h"

namespace {

class CredentialStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    subkey_ = "Software\\QuilloryTests\\Credentials_" + std::to_string(GetCurrentProcessId()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override {
    SetDataProtectionFunctions(nullptr, nullptr);
    SetProtectedIdWriteFunction(nullptr);
    g_session.logFile.Close();
    RegDeleteTreeA(HKEY_CURRENT_USER, subkey_.c_str());
    std::error_code ignored;
    std::filesystem::remove(LogPath(), ignored);
  }

  std::filesystem::path LogPath() const {
    return std::filesystem::temp_directory_path() / ("quillory_credentials_" + std::to_string(GetCurrentProcessId()) + ".log");
  }
  void OpenLog() { ASSERT_TRUE(g_session.logFile.Open(LogPath().string())); }
  std::string LogText() {
    g_session.logFile.Close();
    std::ifstream in(LogPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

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

BOOL WINAPI FailProtect(DATA_BLOB*, LPCWSTR, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD, DATA_BLOB*) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}
LSTATUS WINAPI FailWrite(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD) { return ERROR_WRITE_FAULT; }
BOOL WINAPI FailUnprotect(DATA_BLOB*, LPWSTR*, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD, DATA_BLOB*) {
  SetLastError(ERROR_INVALID_DATA);
  return FALSE;
}

TEST_F(CredentialStoreTest, IdIsStoredOnlyProtected) {
  EXPECT_TRUE(SaveStoredId(subkey_, "SECRET-ID-42"));
  EXPECT_EQ(LoadStoredId(subkey_), "SECRET-ID-42");

  const std::vector<char> stored = RawValue("IDProtected");
  ASSERT_FALSE(stored.empty());
  const std::string bytes(stored.begin(), stored.end());
  EXPECT_EQ(bytes.find("SECRET-ID-42"), std::string::npos) << "the ID must not be readable in the registry";
  EXPECT_TRUE(RawValue("ID").empty());
}

TEST_F(CredentialStoreTest, PlainIdOfAnOlderVersionSignsInAndIsProtectedOnRequest) {
  RegistrySet(HKEY_CURRENT_USER, subkey_, "ID", "OLD-ID");
  EXPECT_EQ(LoadStoredId(subkey_), "OLD-ID");

  ProtectPlainStoredId(subkey_);
  EXPECT_TRUE(RawValue("ID").empty());
  EXPECT_FALSE(RawValue("IDProtected").empty());
  EXPECT_EQ(LoadStoredId(subkey_), "OLD-ID");

  // Nothing plain left: nothing to do, and the protected value stays.
  const std::vector<char> before = RawValue("IDProtected");
  ProtectPlainStoredId(subkey_);
  EXPECT_EQ(RawValue("IDProtected"), before);
}

// Whichever step fails, protecting or writing the new value, the ID stored before stays
// readable as it was, an older version's plain one too.
TEST_F(CredentialStoreTest, AFailedProtectionOrWriteKeepsWhatWasStoredAndIsLogged) {
  struct Case {
    const char* name;
    bool plainBefore;  // an older version's plain ID, else a protected one
    bool writeFails;   // else protecting fails
    const char* logLine;
  } cases[] = {
      {"protection fails, protected before", false, false,
       "[ERROR] ID could not be protected; the stored ID is unchanged [5]"},
      {"protection fails, plain before", true, false,
       "[ERROR] ID could not be protected; the stored ID is unchanged [5]"},
      {"write fails, protected before", false, true, "[ERROR] ID could not be stored; the stored ID is unchanged [29]"},
      {"write fails, plain before", true, true, "[ERROR] ID could not be stored; the stored ID is unchanged [29]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegDeleteTreeA(HKEY_CURRENT_USER, subkey_.c_str());
    if (c.plainBefore) {
      RegistrySet(HKEY_CURRENT_USER, subkey_, "ID", "OLD-ID");
    } else {
      ASSERT_TRUE(SaveStoredId(subkey_, "OLD-ID"));
    }
    const std::vector<char> plain = RawValue("ID");
    const std::vector<char> protectedValue = RawValue("IDProtected");
    ASSERT_NE(plain.empty(), protectedValue.empty()) << "one of the two holds the ID";
    OpenLog();
    if (c.writeFails) {
      SetProtectedIdWriteFunction(&FailWrite);
    } else {
      SetDataProtectionFunctions(&FailProtect, nullptr);
    }

    EXPECT_FALSE(SaveStoredId(subkey_, "NEW-ID"));
    ProtectPlainStoredId(subkey_);

    EXPECT_EQ(RawValue("ID"), plain);
    EXPECT_EQ(RawValue("IDProtected"), protectedValue);
    EXPECT_EQ(LoadStoredId(subkey_), "OLD-ID");
    const std::string log = LogText();
    EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
    SetDataProtectionFunctions(nullptr, nullptr);
    SetProtectedIdWriteFunction(nullptr);
  }
}

TEST_F(CredentialStoreTest, AValueThatCannotBeDecryptedIsLoggedAndSkipped) {
  ASSERT_TRUE(SaveStoredId(subkey_, "SECRET-ID-42"));
  OpenLog();
  SetDataProtectionFunctions(nullptr, &FailUnprotect);
  EXPECT_EQ(LoadStoredId(subkey_), "");
  RegistrySet(HKEY_CURRENT_USER, subkey_, "ID", "OLD-ID");
  EXPECT_EQ(LoadStoredId(subkey_), "OLD-ID");
  EXPECT_NE(LogText().find("[ERROR] Stored ID could not be decrypted [13]"), std::string::npos);
}

TEST_F(CredentialStoreTest, NothingStoredReadsEmpty) { EXPECT_EQ(LoadStoredId(subkey_), ""); }

}  // namespace
