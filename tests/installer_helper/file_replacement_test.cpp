// The order of renames and deletions that keeps a program in place whatever fails.
#include "file_replacement.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace installer_helper {
namespace {

// Files by name and content; `held` files can be renamed but not deleted (a running
// program), `locked` ones neither (open without delete sharing).
class FakeFiles final : public FileOperations {
 public:
  std::map<std::wstring, std::string> files;
  std::set<std::wstring> held, locked, scheduled;
  bool canSchedule = true;
  bool failSecondMove = false;

  bool Exists(const std::wstring& path) override { return files.count(path) != 0; }
  bool Move(const std::wstring& from, const std::wstring& to) override {
    ++moves_;
    if (failSecondMove && moves_ == 2) return false;
    if (!Exists(from) || Exists(to) || locked.count(from) != 0) return false;
    files[to] = files[from];
    files.erase(from);
    if (held.erase(from) != 0) held.insert(to);
    return true;
  }
  bool Delete(const std::wstring& path) override {
    if (!Exists(path)) return true;
    if (held.count(path) != 0 || locked.count(path) != 0) return false;
    files.erase(path);
    return true;
  }
  bool DeleteAtRestart(const std::wstring& path) override {
    if (!canSchedule) return false;
    scheduled.insert(path);
    return true;
  }
  unsigned long Stamp() override { return 42; }

 private:
  int moves_ = 0;
};

const std::wstring kPath = L"C:\\Q\\Quillory.exe", kNew = L"C:\\Q\\Quillory.exe.new",
                   kAside = L"C:\\Q\\Quillory.exe.42.old";

TEST(ReplaceWithNew, TheNewFileIsInPlaceOrNothingChanged) {
  struct Case {
    const char* name;
    bool old, held, locked, canSchedule, failSecondMove;
    AtRestart atRestart;
    FileOutcome outcome;
    std::string inPlace;       // content at kPath afterwards
    bool asideLeft, scheduled;  // kAside still there; kAside scheduled
  };
  const Case cases[] = {
      {"first installation", false, false, false, true, false, AtRestart::Allowed, FileOutcome::Done, "new", false,
       false},
      {"old file not in use: deleted now", true, false, false, true, false, AtRestart::Allowed, FileOutcome::Done, "new",
       false, false},
      {"old file running: renamed, deleted at the restart", true, true, false, true, false, AtRestart::Allowed,
       FileOutcome::Restart, "new", true, true},
      {"old file running, restart list not writable: left", true, true, false, false, false, AtRestart::Allowed,
       FileOutcome::Left, "new", true, false},
      {"for one user, old file running: left, never scheduled", true, true, false, true, false, AtRestart::Never,
       FileOutcome::Left, "new", true, false},
      {"for one user, old file not in use: deleted now", true, false, false, true, false, AtRestart::Never,
       FileOutcome::Done, "new", false, false},
      {"old file locked: nothing changed", true, false, true, true, false, AtRestart::Allowed, FileOutcome::Failed, "old",
       false, false},
      {"new file cannot take the name: the old one put back", true, false, false, true, true, AtRestart::Allowed,
       FileOutcome::Failed, "old", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFiles files;
    files.canSchedule = c.canSchedule;
    files.failSecondMove = c.failSecondMove;
    files.files[kNew] = "new";
    if (c.old) files.files[kPath] = "old";
    if (c.held) files.held.insert(kPath);
    if (c.locked) files.locked.insert(kPath);

    const FileResult result = ReplaceWithNew(files, kPath, c.atRestart);

    EXPECT_EQ(c.outcome, result.outcome);
    EXPECT_EQ(c.inPlace, files.files[kPath]);
    EXPECT_EQ(c.asideLeft, files.Exists(kAside));
    EXPECT_EQ(c.scheduled, files.scheduled.count(kAside) == 1);
    // Only the unique aside name is ever scheduled, never the name an installation writes.
    EXPECT_EQ(0u, files.scheduled.count(kPath));
  }
}

TEST(RemoveFile, DeletesNowOrSchedulesTheAsideName) {
  struct Case {
    const char* name;
    bool held, locked, canSchedule;
    AtRestart atRestart;
    FileOutcome outcome;
    std::wstring scheduled;  // the one name scheduled, or none
    bool stays;              // kPath still there afterwards
  };
  const Case cases[] = {
      {"not in use", false, false, true, AtRestart::Allowed, FileOutcome::Done, L"", false},
      {"running: renamed, the aside name scheduled", true, false, true, AtRestart::Allowed, FileOutcome::Restart, kAside,
       false},
      {"cannot be renamed (held open): its own name scheduled", false, true, true, AtRestart::Allowed,
       FileOutcome::Restart, kPath, true},
      {"cannot be renamed nor scheduled", false, true, false, AtRestart::Allowed, FileOutcome::Failed, L"", true},
      {"for one user, not in use", false, false, true, AtRestart::Never, FileOutcome::Done, L"", false},
      {"for one user, running: failed, left in place, never scheduled", true, false, true, AtRestart::Never,
       FileOutcome::Failed, L"", true},
      {"for one user, held open: failed, never scheduled", false, true, true, AtRestart::Never, FileOutcome::Failed, L"",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFiles files;
    files.canSchedule = c.canSchedule;
    files.files[kPath] = "old";
    if (c.held) files.held.insert(kPath);
    if (c.locked) files.locked.insert(kPath);
    EXPECT_EQ(c.outcome, RemoveFile(files, kPath, c.atRestart).outcome);
    EXPECT_EQ(c.stays, files.Exists(kPath));
    if (c.atRestart == AtRestart::Never) {
      EXPECT_FALSE(files.Exists(kAside)) << "nothing left under another name";
    }
    EXPECT_EQ(c.scheduled.empty() ? 0u : 1u, files.scheduled.size());
    if (!c.scheduled.empty()) {
      EXPECT_EQ(1u, files.scheduled.count(c.scheduled));
    }
  }
}

}  // namespace
}  // namespace installer_helper
