// Update_File_Locations_Zephrane on fixtures of an old installation folder.
#include <gmock/gmock.h>

#include <algorithm>

#include "plugin_fixture.h"

namespace plugin_test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::int32_t kOlder = 1500000000, kMiddle = 1550000000, kNewer = 1600000000;

class Relocation : public PluginTest {
 protected:
  std::wstring old_ = Join(scratch_, L"Zeph Old");

  void Relocate() { dll_.Call("Update_File_Locations_Zephrane", {old_}); }
  std::string Log() { return ReadBytes(Join(zephrane_, L"Data\\v2.65 update log.dat")); }

  void Put(const std::wstring& path, const std::string& content, std::int32_t time) {
    WriteBytes(path, content);
    SetWriteTime(path, time);
  }
  // The "LogFolder" value that names the new Logs folder, blanks stored as "*".
  std::string StoredNewLogs() {
    std::string value = Utf8(Join(zephrane_, L"Logs"));
    for (char& c : value) c = c == ' ' ? '*' : c;
    return value;
  }
};

TEST_P(Relocation, MovesKeepsAndBacksUpEachFileAndLogsEveryStep) {
  const std::wstring o = old_, n = zephrane_;
  Put(Join(o, L"config.dat"), "Port 81\r\nLogFolder C:\\corvanta*plugin*tests\\Zeph*Old\\Logs\r\nName x\r\n", kMiddle);
  Put(Join(o, L"config.bin"), "newer source", kNewer);
  Put(Join(n, L"config.bin"), "older destination", kOlder);
  Put(Join(o, L"log.dat"), "older source", kOlder);
  Put(Join(n, L"log.dat"), "newer destination", kNewer);
  Put(Join(o, L"profile.dat"), "same", kMiddle);
  Put(Join(n, L"profile.dat"), "same", kMiddle);
  Put(Join(o, L"Data\\logSystem.001"), "only source", kMiddle);
  Put(Join(o, L"Data\\stats.dat"), "read-only source", kMiddle);
  Put(Join(n, L"Data\\stats.dat"), "same time", kMiddle);
  SetReadOnly(Join(o, L"Data\\stats.dat"));
  Put(Join(o, L"IP Stats\\a.csv"), "ip", kMiddle);
  Put(Join(o, L"Logs\\CSV\\day.csv"), "csv", kMiddle);
  Put(Join(o, L"Logs\\run.log"), "run", kMiddle);
  MakeDirs(Join(o, L"Logs\\keep"));

  Relocate();

  EXPECT_EQ("Port 81\r\nLogFolder\t" + StoredNewLogs() + "\r\nName x\r\n", ReadBytes(Join(n, L"config.dat")));
  EXPECT_EQ("newer source", ReadBytes(Join(n, L"config.bin")));
  EXPECT_EQ("older destination", ReadBytes(Join(n, L"config.bin.1500000000.bak")));
  EXPECT_EQ("newer destination", ReadBytes(Join(n, L"log.dat")));
  EXPECT_EQ("older source", ReadBytes(Join(n, L"log.dat.1500000000.bak")));
  EXPECT_FALSE(Exists(Join(o, L"profile.dat")));
  EXPECT_EQ("only source", ReadBytes(Join(n, L"Data\\logSystem.001")));
  EXPECT_TRUE(Exists(Join(o, L"Data\\stats.dat")));
  EXPECT_EQ("ip", ReadBytes(Join(n, L"IP Stats\\a.csv")));
  EXPECT_EQ("csv", ReadBytes(Join(n, L"Logs\\CSV\\day.csv")));
  EXPECT_EQ("run", ReadBytes(Join(n, L"Logs\\run.log")));
  EXPECT_FALSE(Exists(Join(o, L"IP Stats")));
  EXPECT_FALSE(Exists(Join(o, L"Logs\\CSV")));
  EXPECT_TRUE(Exists(Join(o, L"Logs\\keep")));

  const std::string O = AsLogged(o), N = AsLogged(n);
  const std::string log = Log();
  EXPECT_THAT(log, StartsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
  EXPECT_THAT(log, HasSubstr("\\viewkind4\\uc1\\pard\\fs20--------------------------------------\\par Logging started: "));
  EXPECT_NE('}', log.back());
  const std::vector<std::string> expected = {
                  "Updating file locations for v2.65 installation...",
                  "... from [" + O + "]",
                  "... to [" + N + "]",
                  "Moved [" + O + "][config.dat] to [" + N + "]",
                  "Updated log folder location [" + AsLogged(Wide(StoredNewLogs())) + "]",
                  "Renamed older file to [config.bin.1500000000.bak]",
                  "Moved [" + O + "][config.bin] to [" + N + "]",
                  "Moved [" + O + "][log.dat] to [" + N + "]",
                  "Removed [" + O + "][profile.dat] - already exists in [" + N + "]",
                  "Moved [" + O + "/Data][logSystem.001] to [" + N + "/Data]",
                  "Could not remove [" + O + "/Data][stats.dat] - already exists in [" + N + "/Data] - Error [5]",
                  "Looking in [" + O + "/IP Stats]",
                  "Moved [" + O + "/IP Stats][a.csv] to [" + N + "/IP Stats]",
                  "Removed empty folder [" + O + "/IP Stats]",
                  "Looking in [" + O + "/Logs/CSV]",
                  "Moved [" + O + "/Logs/CSV][day.csv] to [" + N + "/Logs/CSV]",
                  "Removed empty folder [" + O + "/Logs/CSV]",
                  "Looking in [" + O + "/Logs]",
                  "Moved [" + O + "/Logs][run.log] to [" + N + "/Logs]",
                  "Could not remove [" + O + "/Logs] - Error [145]",
  };
  // On Vista and 7 two more locations follow; they have their own tests.
  std::vector<std::string> firstLocation = LogMessages(log);
  const auto next = std::find(firstLocation.begin() + 1, firstLocation.end(), expected[0]);
  firstLocation.erase(next, firstLocation.end());
  EXPECT_THAT(firstLocation, ElementsAreArray(expected));
}

// Folders of the old installation that never existed are looked in and nothing more: no
// "Could not remove" for a folder that is not there (the test above shows the line for
// one that is).
TEST_P(Relocation, FoldersThatDoNotExistAreOnlyLookedIn) {
  const std::wstring o = old_, n = zephrane_;
  Put(Join(o, L"config.bin"), "only file", kMiddle);

  Relocate();

  const std::string O = AsLogged(o), N = AsLogged(n);
  const std::vector<std::string> expected = {
      "Updating file locations for v2.65 installation...",
      "... from [" + O + "]",
      "... to [" + N + "]",
      "Kept log folder location [" + N + "/Logs]",
      "Moved [" + O + "][config.bin] to [" + N + "]",
      "Looking in [" + O + "/IP Stats]",
      "Looking in [" + O + "/Logs/CSV]",
      "Looking in [" + O + "/Logs]",
  };
  std::vector<std::string> firstLocation = LogMessages(Log());
  const auto next = std::find(firstLocation.begin() + 1, firstLocation.end(), expected[0]);
  firstLocation.erase(next, firstLocation.end());
  EXPECT_THAT(firstLocation, ElementsAreArray(expected));
}

TEST_P(Relocation, ConfigDatNeverLosesItsContent) {
  const std::wstring config = Join(zephrane_, L"config.dat");
  const std::wstring temporary = Join(zephrane_, L"config.tmp");
  const std::string inside = "LogFolder C:\\corvanta*plugin*tests\\Zeph*Old\\Logs\nName x";
  const std::string notUpdated = "Could not update log folder location [" + AsLogged(Wide(StoredNewLogs())) + "] - Error [";
  enum class Obstacle { None, FolderInTheWay, HeldOpen, ConfigBeingWritten };
  struct Case {
    const char* name;
    std::string content;
    Obstacle obstacle;
    std::string line;
  };
  const Case cases[] = {
      {"a folder has the temporary file's name", inside, Obstacle::FolderInTheWay, notUpdated},
      {"another program holds the temporary file", inside, Obstacle::HeldOpen, notUpdated},
      // Readable (the value is read), but a write may be in progress: not copied.
      {"another program has config.dat open for writing", inside, Obstacle::ConfigBeingWritten,
       notUpdated + "32]"},
      {"value outside the old folder", "LogFolder E:\\Logs*Here\nName x", Obstacle::None,
       "Kept log folder location [E:/Logs Here]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(zephrane_);
    WriteBytes(config, c.content);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.obstacle == Obstacle::FolderInTheWay) MakeDirs(temporary);
    if (c.obstacle == Obstacle::HeldOpen) {
      held = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, held);
    }
    if (c.obstacle == Obstacle::ConfigBeingWritten) {
      held = CreateFileW(config.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, held);
    }

    Relocate();
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

    EXPECT_EQ(c.content, ReadBytes(config));
    const std::vector<std::string> messages = LogMessages(Log());
    ASSERT_GE(messages.size(), 4u);
    EXPECT_THAT(messages[3], StartsWith(c.line));
  }
}

TEST_P(Relocation, ReadsAConfigDatThatAnotherProgramHoldsOpenForWriting) {
  const std::wstring config = Join(zephrane_, L"config.dat");
  WriteBytes(config, "LogFolder E:\\Logs*Here\nName x");
  // Shared as a program that keeps its settings open for writing shares them.
  HANDLE held = CreateFileW(config.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  Relocate();
  CloseHandle(held);
  const std::vector<std::string> messages = LogMessages(Log());
  ASSERT_GE(messages.size(), 4u);
  EXPECT_EQ("Kept log folder location [E:/Logs Here]", messages[3]);
}

TEST_P(Relocation, AFailedRenameLogsTheRenamesOwnError) {
  Put(Join(old_, L"config.bin"), "newer source", kNewer);
  Put(Join(zephrane_, L"config.bin"), "older destination", kOlder);
  // The backup's name is taken, so the rename of the older file fails.
  Put(Join(zephrane_, L"config.bin.1500000000.bak"), "earlier backup", kMiddle);
  Relocate();
  EXPECT_THAT(LogMessages(Log()), ::testing::Contains("Could not rename older file to [config.bin.1500000000.bak]"
                                                      " - Error [183]"));
  EXPECT_EQ("earlier backup", ReadBytes(Join(zephrane_, L"config.bin.1500000000.bak")));
}

TEST_P(Relocation, RewritesTheLastPairOfAFileWithoutLineEnd) {
  Put(Join(old_, L"config.dat"), "Name x\r\nLogFolder C:\\corvanta*plugin*tests\\Zeph*Old\\My*Logs", kMiddle);
  Relocate();
  std::string stored = Utf8(Join(zephrane_, L"My Logs"));
  for (char& c : stored) c = c == ' ' ? '*' : c;
  EXPECT_EQ("Name x\r\nLogFolder\t" + stored + "\r\n", ReadBytes(Join(zephrane_, L"config.dat")));
}

TEST_P(Relocation, SecondRunFindsNothingLeftToMove) {
  Put(Join(old_, L"config.bin"), "x", kMiddle);
  Relocate();
  Relocate();
  const std::vector<std::string> messages = LogMessages(Log());
  for (const std::string& m : messages) EXPECT_THAT(m, ::testing::Not(StartsWith("Moved"))) << m;
  EXPECT_EQ("x", ReadBytes(Join(zephrane_, L"config.bin")));
}

// A double-byte code page (932, run under a Japanese locale): "\u8868" is 0x95 0x5C in
// it, so a byte-wise walk would see a backslash in the middle of the character.
TEST_P(Relocation, FolderNamesWithTrailByte5CUnderCodePage932) {
  if (GetACP() != 932) GTEST_SKIP() << "needs ANSI code page 932 (LANG=ja_JP.UTF-8)";
  old_ = Join(scratch_, L"\u8868\u793a Old");
  const std::string oldBytes = "C:\\corvanta plugin tests\\\x95\x5c\x8e\xa6 Old";
  std::string stored = oldBytes + "\\Logs";
  for (char& c : stored) c = c == ' ' ? '*' : c;
  Put(Join(old_, L"config.dat"), "Port 81\r\nLogFolder " + stored + "\r\nName x\r\n", kMiddle);
  Put(Join(old_, L"Data\\logSystem.001"), "log", kMiddle);
  Put(Join(old_, L"IP Stats\\a.csv"), "ip", kMiddle);

  Relocate();

  EXPECT_EQ("Port 81\r\nLogFolder\t" + StoredNewLogs() + "\r\nName x\r\n", ReadBytes(Join(zephrane_, L"config.dat")));
  EXPECT_EQ("log", ReadBytes(Join(zephrane_, L"Data\\logSystem.001")));
  EXPECT_EQ("ip", ReadBytes(Join(zephrane_, L"IP Stats\\a.csv")));
  EXPECT_FALSE(Exists(Join(old_, L"IP Stats")));
  // Only the real separators become slashes; the trail byte stays in the ANSI log.
  const std::string logged = IsUnicode() ? AsLogged(old_) : "C:/corvanta plugin tests/\x95\x5c\x8e\xa6 Old";
  EXPECT_THAT(LogMessages(Log()), ::testing::Contains("Moved [" + logged + "][config.dat] to [" +
                                                      AsLogged(zephrane_) + "]"));
}

PLUGIN_FLAVOURS(Relocation);

// Only the UTF-16 flavours can carry names outside the ANSI code page.
class UnicodeRelocation : public Relocation {};

TEST_P(UnicodeRelocation, FileNamesOutsideTheCodePageSurvive) {
  old_ = Join(scratch_, L"Z\u00e9ph \u2603");
  const std::wstring name = L"Donn\u00e9es \u65e5\u672c.csv";
  Put(Join(old_, L"IP Stats\\" + name), "data", kMiddle);

  Relocate();

  EXPECT_EQ("data", ReadBytes(Join(zephrane_, L"IP Stats\\" + name)));
  EXPECT_THAT(LogMessages(Log()),
              ::testing::Contains("Moved [" + AsLogged(old_) + "/IP Stats][" + AsLogged(name) + "] to [" +
                                  AsLogged(zephrane_) + "/IP Stats]"));
  EXPECT_THAT(Log(), HasSubstr("Z\\u233?ph \\u9731?/IP Stats]["));
}

INSTANTIATE_TEST_SUITE_P(Flavours, UnicodeRelocation, ::testing::Values(Flavour::Unicode), ParamName);

}  // namespace
}  // namespace plugin_test
