// The request journal when its file system fails it: the journal goes on, and its lines
// stay whole.
#include "reference_service/request_journal.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "test_service.h"

namespace {

using refsvc::RequestJournal;
using refsvc_test::ReadFile;
using refsvc_test::TempDir;

constexpr std::uint64_t kBound = refsvc::kMinJournalMaxBytes;

std::string TargetOf(char filler) { return "/t?" + std::string(1000, filler); }

TEST(RequestJournal, WhenTheOlderHalfCannotBeMovedTheFileBeginsAnew) {
  TempDir dir;
  const auto path = dir.File("journal.txt");
  // FILE.1 a directory with something in it: the rename fails.
  std::filesystem::create_directory(dir.File("journal.txt.1"));
  refsvc_test::WriteFile(dir.File("journal.txt.1") / "kept", "x");
  RequestJournal journal(path.string(), kBound);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(journal.Append(TargetOf('a'))) << i;  // past half the bound, often
  ASSERT_TRUE(journal.Append(TargetOf('b')));
  const std::string text = ReadFile(path);
  EXPECT_LE(text.size(), kBound / 2);
  EXPECT_EQ(text.substr(text.size() - TargetOf('b').size() - 1), TargetOf('b') + "\n");
}

TEST(RequestJournal, ALinePartlyWrittenIsTakenBack) {
  TempDir dir;
  const auto path = dir.File("journal.txt");
  RequestJournal journal(path.string(), kBound);
  ASSERT_TRUE(journal.Append("/first"));
  const auto sizeBefore = std::filesystem::file_size(path);
  // The file may grow by 10 bytes only, as a disk that fills midway allows.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = sizeBefore + 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = journal.Append(TargetOf('c'));
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  ASSERT_TRUE(journal.Append("/after"));
  EXPECT_EQ(ReadFile(path), "/first\n/after\n");
}

}  // namespace
