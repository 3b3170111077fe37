#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/log_file.h"

namespace {

std::tm FixedTime() {
  std::tm t{};
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 31;
  return t;
}

class LogWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("quillory_log_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".txt");
    SetLogClock(&FixedTime);
    ASSERT_TRUE(log_.Open(path_.string()));
  }
  void TearDown() override {
    log_.Close();
    SetLogClock(nullptr);
    std::filesystem::remove(path_);
  }
  // The file's text with line ends normalised to "\n".
  std::string Contents() {
    std::ifstream in(path_, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      out += text[i];
    }
    return out;
  }

  std::filesystem::path path_;
  LogStream log_;
};

TEST_F(LogWriterTest, EachLevelReachesTheFileAtOnce) {
  WriteLog(&log_, LOG_PLAIN, "plain %d", 1);
  WriteLog(&log_, LOG_INFO, "info");
  WriteLog(&log_, LOG_TRACE, "trace");
  WriteLog(&log_, LOG_WARN, "warn");
  WriteLog(&log_, LOG_ERROR, "error at %s", "C:\\x");
  // Read while the stream is still open: every line was flushed.
  EXPECT_EQ(Contents(),
            "plain 1\n"
            "[Mar-07][09:05:31] info\n"
            "[Mar-07][09:05:31][WARN] warn\n"
            "[Mar-07][09:05:31][ERROR] error at C:/x\n");
}

TEST_F(LogWriterTest, NullClosedStreamOrFormatWriteNothing) {
  WriteLog(nullptr, LOG_INFO, "x");
  WriteLog(&log_, LOG_INFO, nullptr);
  log_.Close();
  WriteLog(&log_, LOG_ERROR, "after close");
  EXPECT_EQ(Contents(), "");
}

TEST_F(LogWriterTest, LinesFromTwoThreadsNeverInterleave) {
  const std::string a(300, 'a');
  const std::string b(300, 'b');
  auto writer = [this](const std::string& text) {
    for (int i = 0; i < 300; ++i) WriteLog(&log_, LOG_INFO, "%s", text.c_str());
  };
  std::thread first(writer, a);
  std::thread second(writer, b);
  first.join();
  second.join();
  std::istringstream lines(Contents());
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    const std::string body = line.substr(line.find(' ') + 1);
    EXPECT_TRUE(body == a || body == b) << line.substr(0, 60);
  }
  EXPECT_EQ(count, 600);
}

TEST_F(LogWriterTest, CloseLogWritesFooterOnce) {
  CloseLog(log_, "Closed down by system.");
  CloseLog(log_, "Closed down by user.");
  EXPECT_EQ(Contents(), "[Mar-07][09:05:31] Closed down by system.\n" + std::string(kLogDashLine) + "\n");
}

// A worker still writing while shutdown closes the log: the closing line and the dash
// line stay together and stay last, in every round.
TEST_F(LogWriterTest, ClosingLinesStayLastWhileAnotherThreadWrites) {
  const std::string closing = "[Mar-07][09:05:31] Closed down by user.\n" + std::string(kLogDashLine) + "\n";
  for (int round = 0; round < 40; ++round) {
    ASSERT_TRUE(log_.Open(path_.string()));
    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
      while (!stop) {
        WriteLog(&log_, LOG_INFO, "worker line");
        started = true;
      }
    });
    while (!started) std::this_thread::yield();
    CloseLog(log_, "Closed down by user.");
    stop = true;
    worker.join();
    const std::string text = Contents();
    ASSERT_GE(text.size(), closing.size());
    EXPECT_EQ(text.substr(text.size() - closing.size()), closing) << "round " << round;
    EXPECT_EQ(text.find("Closed down by user."), text.size() - closing.size() + 19) << "round " << round;
  }
}

}  // namespace
