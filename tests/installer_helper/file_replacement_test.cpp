// The order of renames and deletions that keeps a program in place whatever fails.
#include "file_replacement.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace installer_helper {
namespace {

// Files by name and content; `held` files can be renamed but not deleted (a running
// program), `locked` ones neither (open without delete sharing).
class FakeFiles final : public FileOperations {
 public:
  std::map<std::wstring, std::string> files;
  std::set<std::wstring> held, locked, scheduled;
  bool canSchedule = true;
  std::set<int> failingMoves;  // the moves, counted from 1, that fail whatever they are

  bool Exists(const std::wstring& path) override { return files.count(path) != 0; }
  bool Move(const std::wstring& from, const std::wstring& to) override {
    ++moves_;
    if (failingMoves.count(moves_) != 0) return false;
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
    if (c.failSecondMove) files.failingMoves = {2};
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

const std::wstring kSecond = L"C:\\Q\\Uninstall.exe", kSecondAside = L"C:\\Q\\Uninstall.exe.42.old";

// Every file under an aside name that is still there.
std::vector<std::wstring> AsidesOnDisk(const FakeFiles& files) {
  std::vector<std::wstring> found;
  for (const auto& [name, content] : files.files) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, L".old") == 0) found.push_back(name);
  }
  return found;
}

// The moves of an update of both, in order: 1 and 2 put the old files aside, 3 and 4 put
// the new ones in; 5 on are the roll-back's.
TEST(ReplaceBothWithNew, BothNewFilesAreInPlaceOrBothOldOnes) {
  struct Case {
    const char* name;
    std::set<int> failingMoves;
    std::set<std::wstring> held, locked;
    bool canSchedule;
    AtRestart atRestart;
    FileOutcome outcome;
  };
  const Case cases[] = {
      {"neither in use", {}, {}, {}, true, AtRestart::Allowed, FileOutcome::Done},
      {"both running, for all users: deleted at the restart", {}, {kPath, kSecond}, {}, true, AtRestart::Allowed,
       FileOutcome::Restart},
      {"one running, for one user: left", {}, {kPath}, {}, true, AtRestart::Never, FileOutcome::Left},
      {"both running, the restart list not writable: left", {}, {kPath, kSecond}, {}, false,
       AtRestart::Allowed, FileOutcome::Left},
      {"the first old file cannot be moved aside", {1}, {}, {}, true, AtRestart::Allowed, FileOutcome::Failed},
      {"the second old file cannot be moved aside", {2}, {}, {}, true, AtRestart::Allowed, FileOutcome::Failed},
      {"the first new file cannot go in", {3}, {}, {}, true, AtRestart::Allowed, FileOutcome::Failed},
      {"the second new file cannot go in", {4}, {}, {}, true, AtRestart::Allowed, FileOutcome::Failed},
      {"the second new file cannot go in, both old ones running", {4}, {kPath, kSecond}, {}, true, AtRestart::Allowed,
       FileOutcome::Failed},
      {"the first old file is locked", {}, {}, {kPath}, true, AtRestart::Allowed, FileOutcome::Failed},
      {"the second old file is locked", {}, {}, {kSecond}, true, AtRestart::Allowed, FileOutcome::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFiles files;
    files.failingMoves = c.failingMoves;
    files.canSchedule = c.canSchedule;
    files.held = c.held;
    files.locked = c.locked;
    files.files = {{kPath, "old"}, {kNew, "new"}, {kSecond, "old 2"}, {kSecond + L".new", "new 2"}};

    const PairResult result = ReplaceBothWithNew(files, kPath, kSecond, c.atRestart);

    EXPECT_EQ(c.outcome, result.outcome);
    if (c.outcome == FileOutcome::Failed) {
      // Nothing changed: both old files in place, both new ones where they were.
      const std::map<std::wstring, std::string> before = {
          {kPath, "old"}, {kNew, "new"}, {kSecond, "old 2"}, {kSecond + L".new", "new 2"}};
      EXPECT_EQ(before, files.files);
    } else {
      EXPECT_EQ("new", files.files[kPath]);
      EXPECT_EQ("new 2", files.files[kSecond]);
      EXPECT_FALSE(files.Exists(kNew));
      EXPECT_FALSE(files.Exists(kSecond + L".new"));
    }
    // Whatever is left under an aside name is reported, and only that.
    EXPECT_EQ(AsidesOnDisk(files), result.asides);
    for (const std::wstring& scheduled : files.scheduled) {
      EXPECT_TRUE(scheduled == kAside || scheduled == kSecondAside) << "only aside names are ever scheduled";
    }
  }
}

TEST(ReplaceBothWithNew, FirstInstallationsAndMissingNewFiles) {
  struct Case {
    const char* name;
    std::map<std::wstring, std::string> before, after;
    FileOutcome outcome;
  };
  const Case cases[] = {
      {"first installation", {{kNew, "new"}, {kSecond + L".new", "new 2"}}, {{kPath, "new"}, {kSecond, "new 2"}},
       FileOutcome::Done},
      {"only the first was there", {{kPath, "old"}, {kNew, "new"}, {kSecond + L".new", "new 2"}},
       {{kPath, "new"}, {kSecond, "new 2"}}, FileOutcome::Done},
      {"the second new file is missing: nothing moved", {{kPath, "old"}, {kNew, "new"}, {kSecond, "old 2"}},
       {{kPath, "old"}, {kNew, "new"}, {kSecond, "old 2"}}, FileOutcome::Failed},
      {"the first new file is missing: nothing moved", {{kPath, "old"}, {kSecond, "old 2"}, {kSecond + L".new", "new 2"}},
       {{kPath, "old"}, {kSecond, "old 2"}, {kSecond + L".new", "new 2"}}, FileOutcome::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFiles files;
    files.files = c.before;
    EXPECT_EQ(c.outcome, ReplaceBothWithNew(files, kPath, kSecond, AtRestart::Never).outcome);
    EXPECT_EQ(c.after, files.files);
  }
  // A first installation whose second new file cannot go in takes the first back out.
  FakeFiles files;
  files.files = {{kNew, "new"}, {kSecond + L".new", "new 2"}};
  files.failingMoves = {2};
  EXPECT_EQ(FileOutcome::Failed, ReplaceBothWithNew(files, kPath, kSecond, AtRestart::Never).outcome);
  EXPECT_EQ((std::map<std::wstring, std::string>{{kNew, "new"}, {kSecond + L".new", "new 2"}}), files.files);
}

// Two failures in a row (a step, then its roll-back): what could not be put back is
// named, so the installer can say where the old file is.
TEST(ReplaceBothWithNew, AFailedRollBackNamesWhatStaysAside) {
  struct Case {
    const char* name;
    std::set<int> failingMoves;
    std::vector<std::wstring> asides;
  };
  const Case cases[] = {
      {"the first old file cannot be put back", {2, 3}, {kAside}},
      {"the first new file cannot be taken out again", {4, 5}, {kAside}},
      {"the second old file cannot be put back", {4, 6}, {kSecondAside}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFiles files;
    files.failingMoves = c.failingMoves;
    files.files = {{kPath, "old"}, {kNew, "new"}, {kSecond, "old 2"}, {kSecond + L".new", "new 2"}};
    const PairResult result = ReplaceBothWithNew(files, kPath, kSecond, AtRestart::Never);
    EXPECT_EQ(FileOutcome::Failed, result.outcome);
    EXPECT_EQ(c.asides, result.asides);
    EXPECT_EQ(AsidesOnDisk(files), result.asides);
  }
}

}  // namespace
}  // namespace installer_helper
