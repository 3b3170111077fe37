#include "relocation_rules.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

struct ActionCase {
  std::int32_t source, destination;
  bool sameFolder;
  FileAction action;
};

TEST(RelocationRules, ChoosesByTheTwoTimes) {
  const ActionCase cases[] = {
      {0, 0, false, FileAction::Skip},
      {0, 500, false, FileAction::Skip},
      {500, 0, false, FileAction::Move},
      {500, 400, false, FileAction::BackupDestinationThenMove},
      {400, 500, false, FileAction::MoveSourceToBackup},
      {500, 500, false, FileAction::RemoveSource},
      {500, 500, true, FileAction::Keep},
  };
  for (const ActionCase& c : cases) {
    EXPECT_EQ(c.action, ChooseFileAction(c.source, c.destination, c.sameFolder))
        << c.source << " " << c.destination << " " << c.sameFolder;
  }
}

TEST(RelocationRules, BackupNameCarriesTheFileTime) {
  EXPECT_EQ("stats.dat.1700000000.bak", BackupName<char>("stats.dat", 1700000000));
  EXPECT_EQ(u"a b.dat.-5.bak", BackupName<char16_t>(u"a b.dat", -5));
}

struct LogFolderCase {
  const char* name;
  const char* stored;
  const char* oldFolder;
  bool rewrite;
  const char* newStored;
  const char* shown;
};

TEST(RelocationRules, LogFolderMovesWithTheOldFolder) {
  const LogFolderCase cases[] = {
      {"inside the old folder", "C:\\Program*Files\\Zeph*Old\\Logs", "C:\\Program Files\\Zeph Old", true,
       "D:\\Users\\A*B\\Zephrane\\Logs", "C:\\Program Files\\Zeph Old\\Logs"},
      {"blanks after the old folder", "C:\\Zeph\\My*Logs", "C:\\Zeph", true, "D:\\Users\\A*B\\Zephrane\\My*Logs",
       "C:\\Zeph\\My Logs"},
      {"elsewhere", "E:\\Logs*Here", "C:\\Zeph", false, "", "E:\\Logs Here"},
      {"case differs", "c:\\zeph\\Logs", "C:\\Zeph", false, "", "c:\\zeph\\Logs"},
      {"no old folder given", "E:\\Logs", "", false, "", "E:\\Logs"},
  };
  for (const LogFolderCase& c : cases) {
    const auto change = RelocateLogFolder<char>(c.stored, c.oldFolder, "D:\\Users\\A B\\Zephrane");
    EXPECT_EQ(c.rewrite, change.rewrite) << c.name;
    EXPECT_EQ(c.newStored, change.stored) << c.name;
    EXPECT_EQ(c.shown, change.shown) << c.name;
  }
}

}  // namespace
}  // namespace corvanta
