// Which listed processes count as running copies, and which are opened to find out.
#include "listed_processes.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace installer_helper {
namespace {

TEST(SortListedProcesses, EachProcessByNameSessionAndWhatOpeningItShowed) {
  struct Case {
    const char* name;
    ListedProcess process;
    ImageCheck check;  // what opening it would show
    std::optional<unsigned long> ownSession;
    bool opened, here, elsewhere, unknownHere;
  };
  const Case cases[] = {
      {"ours, this session", {7, true, 1}, ImageCheck::Ours, 1ul, true, true, false, false},
      {"the program's name in another folder", {7, true, 1}, ImageCheck::NotOurs, 1ul, true, false, false, false},
      {"ended since the list was taken", {7, true, 1}, ImageCheck::Gone, 1ul, true, false, false, false},
      {"cannot be opened or read: running, not none", {7, true, 1}, ImageCheck::Unreadable, 1ul, true, false, false,
       true},
      {"another session, ours", {7, true, 2}, ImageCheck::Ours, 1ul, true, false, true, false},
      {"another session, cannot be opened: the name counts", {7, true, 2}, ImageCheck::Unreadable, 1ul, true, false,
       true, false},
      {"another session, another folder: not elsewhere", {7, true, 2}, ImageCheck::NotOurs, 1ul, true, false, false,
       false},
      {"another session, ended since the list was taken", {7, true, 2}, ImageCheck::Gone, 1ul, true, false, false,
       false},
      {"another name: never opened", {7, false, 1}, ImageCheck::Ours, 1ul, false, false, false, false},
      {"another name in another session", {7, false, 2}, ImageCheck::Ours, 1ul, false, false, false, false},
      {"own session unknown: opened as if here", {7, true, 2}, ImageCheck::Ours, std::nullopt, true, true, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int opened = 0;
    const FoundPrograms found = SortListedProcesses({c.process}, c.ownSession, [&](ProcessId id) {
      EXPECT_EQ(c.process.id, id);
      ++opened;
      return c.check;
    });
    EXPECT_EQ(c.opened ? 1 : 0, opened);
    EXPECT_EQ(c.here ? std::vector<ProcessId>{7} : std::vector<ProcessId>{}, found.here);
    EXPECT_EQ(c.elsewhere, found.elsewhere);
    EXPECT_EQ(c.unknownHere, found.unknownHere);
  }
}

TEST(SortListedProcesses, AMixedListKeepsEachCopyOfThisSessionInOrder) {
  const std::map<ProcessId, ImageCheck> checks = {
      {3, ImageCheck::Ours}, {4, ImageCheck::NotOurs}, {5, ImageCheck::Ours}, {6, ImageCheck::Ours}};
  const FoundPrograms found = SortListedProcesses({{3, true, 1}, {4, true, 1}, {5, true, 0}, {6, true, 1}, {8, false, 1}},
                                                  1ul, [&](ProcessId id) { return checks.at(id); });
  EXPECT_EQ((std::vector<ProcessId>{3, 6}), found.here);
  EXPECT_TRUE(found.elsewhere);
  EXPECT_FALSE(found.unknownHere);
}

}  // namespace
}  // namespace installer_helper
