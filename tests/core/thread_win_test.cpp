#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <regex>
#include <string>

#include "core/log.h"
#include "core/session_state.h"
#include "core/thread_win.h"
#include "tests/support/read_text_file.h"
#include "tests/support/temp_folder.h"

namespace {

// Cycles until asked to stop, like the worker, and says when it has left.
class CyclingThread : public CThread {
 public:
  std::atomic<DWORD> ranOn{0};
  std::atomic<bool> left{false};

 protected:
  DWORD Run() override {
    ranOn = GetCurrentThreadId();
    while (Running()) Sleep(5);
    left = true;
    return 0;
  }
};

int Count(const std::string& text, const std::regex& pattern) {
  return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

TEST(ThreadTest, StartAndStopLogTheSameThreadOnceEach) {
  TempFolder folder;
  const auto logPath = folder.Path() / "log.txt";
  ASSERT_TRUE(g_session.logFile.Open(logPath.string()));

  CyclingThread thread;
  ASSERT_TRUE(thread.Start());
  EXPECT_TRUE(thread.running);
  EXPECT_TRUE(thread.threadHandle);
  for (int i = 0; i < 200 && thread.ranOn == 0; ++i) Sleep(5);
  EXPECT_EQ(thread.ranOn, thread.threadId) << "Run runs on the new thread";

  thread.Stop();
  thread.Stop();  // a second call does nothing
  EXPECT_FALSE(thread.running);
  EXPECT_FALSE(thread.threadHandle);
  for (int i = 0; i < 200 && !thread.left; ++i) Sleep(5);
  EXPECT_TRUE(thread.left) << "the body leaves at its next look at Running()";
  g_session.logFile.Close();

  const std::string log = ReadBinaryFile(logPath);
  const std::string id = std::to_string(thread.threadId);
  EXPECT_EQ(Count(log, std::regex("Initialized thread \\[\\d+\\]")), 1) << log;
  EXPECT_EQ(Count(log, std::regex("Closed thread \\[\\d+\\]")), 1) << log;
  EXPECT_NE(log.find("] Initialized thread [" + id + "]\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] Closed thread [" + id + "]\r\n"), std::string::npos) << log;
}

// A few short pauses, then one that nothing but Stop can end, as the worker pauses.
class PausingThread : public CThread {
 public:
  std::atomic<int> shortPausesRun{0};
  std::atomic<bool> left{false};

 protected:
  DWORD Run() override {
    while (shortPausesRun < 3 && Pause(1)) ++shortPausesRun;
    Pause(INFINITE);
    left = true;
    return 0;
  }
};

TEST(ThreadTest, StopEndsAPauseAtOnceAndTheNextStartPausesAgain) {
  PausingThread thread;
  for (int round = 0; round < 2; ++round) {
    thread.shortPausesRun = 0;
    thread.left = false;
    ASSERT_TRUE(thread.Start());
    for (int i = 0; i < 400 && thread.shortPausesRun < 3; ++i) Sleep(5);
    EXPECT_EQ(thread.shortPausesRun, 3) << "short pauses end by themselves and let the body go on (round " << round
                                        << ")";
    thread.Stop();
    for (int i = 0; i < 400 && !thread.left; ++i) Sleep(5);
    EXPECT_TRUE(thread.left) << "Stop ends a pause that would never end by itself (round " << round << ")";
  }
}

// Each cycle holds in a step that Stop does not end (a gate the test opens), as the
// worker may be inside a call when it is let go.
class GatedThread : public CThread {
 public:
  UniqueHandle gate{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::atomic<int> cycles{0};
  std::atomic<int> left{0};

  // A failed assertion must not leave a let-go thread waiting on a closed gate.
  ~GatedThread() override { SetEvent(gate.Get()); }

 protected:
  DWORD Run() override {
    while (Running()) {
      ++cycles;
      WaitForSingleObject(gate.Get(), INFINITE);
      Pause(5);
    }
    ++left;
    return 0;
  }
};

TEST(ThreadTest, AStartAfterStopLeavesTheThreadThatWasLetGoStopped) {
  GatedThread thread;
  ASSERT_TRUE(thread.Start());
  for (int i = 0; i < 400 && thread.cycles < 1; ++i) Sleep(5);
  thread.Stop();  // the first thread is let go inside its step
  ASSERT_TRUE(thread.Start());
  for (int i = 0; i < 400 && thread.cycles < 2; ++i) Sleep(5);
  ASSERT_EQ(thread.cycles, 2) << "the second thread runs its first cycle";

  SetEvent(thread.gate.Get());
  for (int i = 0; i < 400 && thread.left < 1; ++i) Sleep(5);
  Sleep(100);
  EXPECT_EQ(thread.left, 1) << "the thread let go leaves at its next look; the new one goes on";
  EXPECT_TRUE(thread.Running());

  thread.Stop();
  for (int i = 0; i < 400 && thread.left < 2; ++i) Sleep(5);
  EXPECT_EQ(thread.left, 2);
}

}  // namespace
