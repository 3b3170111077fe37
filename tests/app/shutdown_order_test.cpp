#include "app/shutdown_order.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Steps = std::vector<std::string>;

// The program's resources as the shutdown sees them; `inside` runs within the step of
// that name, as a message taken in while the step waits would.
struct FakeProgram {
  Steps steps;
  bool logOpen = true;
  bool lockHeld = true;
  // Whether the log was closed when the lock went: a new start in between would rotate
  // a log still open.
  bool logClosedAtRelease = false;
  std::string insideName;
  std::function<void()> inside;

  void Step(const std::string& name) {
    steps.push_back(name);
    if (name == insideName && inside) {
      auto run = std::exchange(inside, nullptr);
      run();
    }
  }

  ShutdownSteps Ports() {
    return ShutdownSteps{[this] { Step("stopWorker"); }, [this] { Step("removeTrayIcon"); },
                         [this] { Step("closeInternetSession"); },
                         [this](const char* text) {
                           if (!logOpen) return;  // as CloseLog: nothing once closed
                           logOpen = false;
                           Step(std::string("closeLog ") + text);
                         },
                         [this] {
                           logClosedAtRelease = !logOpen;
                           lockHeld = false;
                           Step("releaseLock");
                         }};
  }
};

TEST(ShutdownOrder, RunsOnceInOrderWithTheLockReleasedAfterTheLogIsClosed) {
  FakeProgram program;
  ShutdownOrder shutdown(program.Ports());
  EXPECT_FALSE(shutdown.Begun());
  shutdown.Run("Closed down by user.");
  EXPECT_TRUE(shutdown.Begun());
  shutdown.Run("Closed down by user.");
  EXPECT_FALSE(shutdown.EndSession(true)) << "WM_ENDSESSION after Exit: nothing more";
  EXPECT_EQ(program.steps, (Steps{"stopWorker", "removeTrayIcon", "closeInternetSession",
                                  "closeLog Closed down by user.", "releaseLock"}));
  EXPECT_TRUE(program.logClosedAtRelease);
}

TEST(ShutdownOrder, TheEndOfTheSession) {
  struct Case {
    const char* name;
    bool ending;
    bool ranHere;
    Steps steps;
  } cases[] = {
      {"ending",
       true,
       true,
       {"stopWorker", "removeTrayIcon", "closeInternetSession", "closeLog Closed down by system.", "releaseLock"}},
      {"cancelled: the program runs on whole", false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProgram program;
    ShutdownOrder shutdown(program.Ports());
    EXPECT_EQ(shutdown.EndSession(c.ending), c.ranHere);
    EXPECT_EQ(program.steps, c.steps);
    EXPECT_EQ(shutdown.Begun(), c.ending);
    EXPECT_EQ(program.lockHeld, !c.ending);
  }
}

// The end of the session arrives while a shutdown waits inside a step (the removal
// waits for the worker's shell call, taking in sent messages): the process may end as
// soon as that handler returns, so the closing lines are written then, and the lock is
// still released only by the waiting shutdown, after the log.
TEST(ShutdownOrder, TheEndOfTheSessionInsideAWaitingShutdownClosesTheLogAtOnce) {
  for (const char* step : {"stopWorker", "removeTrayIcon"}) {
    SCOPED_TRACE(step);
    FakeProgram program;
    ShutdownOrder shutdown(program.Ports());
    bool ranHere = true;
    program.insideName = step;
    program.inside = [&] {
      ranHere = shutdown.EndSession(true);
      shutdown.Run("Closed down by user.");  // and WM_DESTROY after it finds it done
      EXPECT_FALSE(program.logOpen) << "closed before the handler returned";
      EXPECT_TRUE(program.lockHeld);
    };
    shutdown.Run("Closed down by user.");
    EXPECT_FALSE(ranHere);
    Steps expected{"stopWorker", "removeTrayIcon", "closeInternetSession", "releaseLock"};
    expected.insert(expected.begin() + (std::string(step) == "stopWorker" ? 1 : 2), "closeLog Closed down by user.");
    EXPECT_EQ(program.steps, expected);
    EXPECT_TRUE(program.logClosedAtRelease);
  }
}

}  // namespace
