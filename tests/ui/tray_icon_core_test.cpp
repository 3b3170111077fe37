#include "ui/tray_icon_core.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/without_deadlock.h"

namespace {

using Lines = std::vector<std::string>;

// The shell as the core sees it: each call is written down as "ADD tip", "MODIFY tip",
// "DELETE"; `during` runs inside a call (a message handled while the shell waits).
struct FakeShell {
  std::mutex mutex;
  Lines calls;
  Lines log;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<bool> refuseModify{false};
  std::function<void(TrayShellCall)> during;

  // Written down when the call is made, in the order the shell receives them.
  bool Call(TrayShellCall call, const TrayIconLook& look) {
    if (inside.fetch_add(1) != 0) ++overlaps;
    {
      std::lock_guard<std::mutex> lock(mutex);
      calls.push_back(call == TrayShellCall::kAdd ? "ADD " + look.tip
                      : call == TrayShellCall::kModify ? "MODIFY " + look.tip
                                                       : std::string("DELETE"));
    }
    if (during) during(call);
    inside.fetch_sub(1);
    return !(call == TrayShellCall::kModify && refuseModify);
  }
  void Log(bool error, const char* text) {
    std::lock_guard<std::mutex> lock(mutex);
    log.push_back(std::string(error ? "ERROR " : "INFO ") + text);
  }
  Lines TakeCalls() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(calls, {});
  }
  Lines TakeLog() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(log, {});
  }
};

constexpr char kWaitedOnAnother[] = "a tray icon call waited on another's shell call";

class TrayIconCoreTest : public ::testing::Test {
 protected:
  FakeShell shell_;
  TrayIconCore core_{[this](TrayShellCall call, const TrayIconLook& look) { return shell_.Call(call, look); },
                     [this](bool error, const char* text) { shell_.Log(error, text); }};
};

TEST_F(TrayIconCoreTest, CallsAndLogLinesOfEachOperationInOrder) {
  ASSERT_TRUE(core_.Create(7, 0x83E8, false));
  EXPECT_EQ(shell_.TakeCalls(), Lines{"ADD Quillory"});
  core_.Update(kColourBlue, "Quillory - Item in collection", 3);
  EXPECT_EQ(shell_.TakeCalls(), Lines{"MODIFY Quillory - Item in collection"});
  ASSERT_TRUE(core_.Create(7, 0x83E8, true));  // "TaskbarCreated"
  EXPECT_EQ(shell_.TakeCalls(), (Lines{"DELETE", "ADD Quillory"}));
  EXPECT_EQ(shell_.TakeLog(), (Lines{"INFO Tray icon created", "INFO Tray icon removed", "INFO Tray icon created",
                                     "INFO Tray icon rebuilt after crash"}));

  shell_.refuseModify = true;  // the shell lost the icon: added again with the new look
  core_.Update(kColourRed, "Quillory - No internet access.", -1);
  EXPECT_EQ(shell_.TakeCalls(), (Lines{"MODIFY Quillory - No internet access.", "DELETE",
                                       "ADD Quillory - No internet access."}));
  EXPECT_EQ(shell_.TakeLog(), (Lines{"ERROR Tray icon could not be modified", "INFO Tray icon rebuilt"}));

  EXPECT_EQ(core_.Remove(), TrayRemoval::kDone);
  EXPECT_EQ(shell_.TakeCalls(), Lines{"DELETE"});
  EXPECT_EQ(core_.Remove(), TrayRemoval::kNoIcon);
}

TEST_F(TrayIconCoreTest, RemovalIsFinal) {
  EXPECT_EQ(core_.Remove(), TrayRemoval::kNoIcon) << "no icon made yet";
  EXPECT_TRUE(core_.RemovalBegun());
  EXPECT_FALSE(core_.Create(7, 0x83E8, false));
  EXPECT_FALSE(core_.Create(7, 0x83E8, true));
  core_.Update(kColourWhite, "Quillory", -1);
  EXPECT_EQ(shell_.TakeCalls(), Lines{});
  EXPECT_EQ(shell_.TakeLog(), Lines{});
}

// A message handled inside a shell call of the same thread (Explorer's "TaskbarCreated",
// the end of the session) comes back to the icon: its change follows the call under way.
TEST_F(TrayIconCoreTest, ChangesAskedForInsideAShellCallFollowIt) {
  struct Case {
    const char* name;
    TrayShellCall inside;                 // the call during which the message arrives
    std::function<void()> before;         // brings the icon to where the call is made
    std::function<void()> outerCall;      // the operation that makes the call
    std::function<void()> handler;        // what the message's handler asks for
    Lines calls;                          // every shell call, in order
  };
  TrayIconCore& core = core_;
  const Case cases[] = {
      // Shutdown's NIM_DELETE, then "TaskbarCreated": the icon is not added back.
      {"rebuild during removal", TrayShellCall::kDelete, [&] { core.Create(7, 1, false); },
       [&] { core.Remove(); }, [&] { core.Create(7, 1, true); }, {"ADD Quillory", "DELETE"}},
      // An update's NIM_MODIFY, then "TaskbarCreated": rebuilt after the modification.
      {"rebuild during an update", TrayShellCall::kModify, [&] { core.Create(7, 1, false); },
       [&] { core.Update(kColourBlue, "blue", -1); }, [&] { core.Create(7, 1, true); },
       {"ADD Quillory", "MODIFY blue", "DELETE", "ADD Quillory"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core_.Reset();
    shell_.TakeCalls();
    c.before();
    bool once = true;
    shell_.during = [&](TrayShellCall call) {
      if (call == c.inside && std::exchange(once, false)) c.handler();
    };
    WithoutDeadlock([&] { c.outerCall(); }, kWaitedOnAnother);
    shell_.during = nullptr;
    EXPECT_EQ(shell_.TakeCalls(), c.calls);
    EXPECT_EQ(shell_.overlaps.load(), 0);
  }
}

// The end of the session taken in by a shell call of the same thread: Windows may end
// the process as soon as its handler returns, before that call does, so the removal
// makes its NIM_DELETE at once, nested in the call (the shell answers the call under way
// first). Nothing adds the icon back afterwards.
TEST_F(TrayIconCoreTest, ARemovalInsideAShellCallOfItsThreadDeletesBeforeItReturns) {
  struct Case {
    const char* name;
    TrayShellCall inside;
    std::function<void()> before;
    std::function<void()> outerCall;
    Lines calls;
    std::size_t callsInHandler;  // made by the time the removal's handler returned
    int nestedCalls;             // shell calls made inside the outer one
    bool refuseModify = false;
  };
  TrayIconCore& core = core_;
  const Case cases[] = {
      // The shell may take the nested deletion before the add it is answering: once more after it.
      {"during start-up's add", TrayShellCall::kAdd, [] {}, [&] { core.Create(7, 1, false); },
       {"ADD Quillory", "DELETE", "DELETE"}, 2, 1},
      {"during an update", TrayShellCall::kModify, [&] { core.Create(7, 1, false); },
       [&] { core.Update(kColourBlue, "blue", -1); }, {"MODIFY blue", "DELETE"}, 2, 1},
      // The update found the icon lost and deletes it before adding it again: not added back.
      {"during an update's delete before its add", TrayShellCall::kDelete, [&] { core.Create(7, 1, false); },
       [&] { core.Update(kColourBlue, "blue", -1); }, {"MODIFY blue", "DELETE", "DELETE"}, 3, 1, true},
      // The rebuild's own deletion is under way: nothing more to delete, nothing re-added.
      {"during a rebuild's deletion", TrayShellCall::kDelete, [&] { core.Create(7, 1, false); },
       [&] { core.Create(7, 1, true); }, {"DELETE"}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core_.Reset();
    shell_.refuseModify = c.refuseModify;
    c.before();
    shell_.TakeCalls();
    shell_.overlaps = 0;
    bool once = true;
    std::size_t callsWhenHandlerReturned = 0;
    TrayRemoval removal = TrayRemoval::kNoIcon;
    shell_.during = [&](TrayShellCall call) {
      if (call != c.inside || !std::exchange(once, false)) return;
      removal = core.Remove();
      std::lock_guard<std::mutex> lock(shell_.mutex);
      callsWhenHandlerReturned = shell_.calls.size();
    };
    WithoutDeadlock([&] { c.outerCall(); }, kWaitedOnAnother);
    shell_.during = nullptr;
    const Lines calls = shell_.TakeCalls();
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(callsWhenHandlerReturned, c.callsInHandler) << "the deletion made before the handler returned";
    EXPECT_EQ(calls.back(), "DELETE") << "no icon left";
    EXPECT_EQ(removal, TrayRemoval::kDone);
    EXPECT_EQ(shell_.overlaps.load(), c.nestedCalls);
    EXPECT_TRUE(core_.Idle());
    EXPECT_FALSE(core_.Create(7, 1, false)) << "start-up adds nothing after the end of the session";
    core_.Update(kColourWhite, "late", -1);
    EXPECT_EQ(shell_.TakeCalls(), Lines{});
  }
  shell_.refuseModify = false;
}

TEST_F(TrayIconCoreTest, UpdateRefusedWhileRemovalBeganIsNotAddedBack) {
  core_.Create(7, 1, false);
  shell_.refuseModify = true;
  bool once = true;
  shell_.during = [&](TrayShellCall call) {
    if (call == TrayShellCall::kModify && std::exchange(once, false)) core_.Remove();
  };
  core_.Update(kColourRed, "red", -1);
  EXPECT_EQ(shell_.TakeCalls(), (Lines{"ADD Quillory", "MODIFY red", "DELETE"}));
}

// The dialog's thread asks for changes while the worker is held inside the shell: it
// never waits, and the worker makes those changes right after its own call.
TEST_F(TrayIconCoreTest, NoThreadWaitsWhileAnotherIsInsideTheShell) {
  core_.Create(7, 1, false);
  shell_.TakeCalls();
  std::mutex gate;
  std::condition_variable opened;
  bool open = false;
  std::atomic<bool> held{false};
  shell_.during = [&](TrayShellCall call) {
    if (call != TrayShellCall::kModify || held.exchange(true)) return;
    std::unique_lock<std::mutex> lock(gate);
    opened.wait(lock, [&] { return open; });
  };
  std::thread worker([&] { core_.Update(kColourAmber, "worker", 2); });
  while (!held) std::this_thread::yield();

  WithoutDeadlock([&] {
    core_.Update(kColourWhite, "dialog 1", -1);
    core_.Update(kColourWhite, "dialog 2", -1);  // replaces the one still waiting
    core_.Create(7, 1, true);
    EXPECT_EQ(core_.Remove(), TrayRemoval::kAfterAnotherThreadsCall);
  }, kWaitedOnAnother);
  EXPECT_FALSE(core_.Idle());
  {
    std::lock_guard<std::mutex> lock(gate);
    open = true;
  }
  opened.notify_all();
  worker.join();
  EXPECT_TRUE(core_.Idle());
  // The updates and the rebuild asked for before the removal were dropped by it.
  EXPECT_EQ(shell_.TakeCalls(), (Lines{"MODIFY worker", "DELETE"}));
}

// Under the thread sanitizer: worker updates racing rebuilds and the removal; no two
// shell calls overlap and nothing reaches the shell after the removal.
TEST_F(TrayIconCoreTest, UpdatesRacingRebuildsAndTheRemoval) {
  constexpr int kMostUpdates = 20000;
  core_.Create(7, 1, false);
  shell_.refuseModify = true;  // every update takes its longest path: modify, delete, add
  std::atomic<bool> removed{false};
  // Bounded: whichever thread works the queue keeps working it while the others keep
  // asking, so unbounded askers could hold the dialog's thread here for ever.
  auto worker = [&] {
    for (int i = 0; !removed && i < kMostUpdates; ++i) core_.Update(kColourAmber, "worker", 2);
    for (int i = 0; i < 20; ++i) core_.Update(kColourAmber, "late", 2);
  };
  std::thread first(worker);
  std::thread second(worker);
  for (int i = 0; i < 50; ++i) {
    core_.Create(7, 1, true);
    core_.Update(kColourWhite, "dialog", -1);
  }
  const TrayRemoval removal = core_.Remove();
  removed = true;
  first.join();
  second.join();
  EXPECT_NE(removal, TrayRemoval::kNoIcon);
  EXPECT_TRUE(core_.Idle());
  const Lines calls = shell_.TakeCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "DELETE");
  EXPECT_EQ(shell_.overlaps.load(), 0);
}

}  // namespace
