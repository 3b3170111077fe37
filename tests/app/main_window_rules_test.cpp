#include "app/main_window_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/session_state.h"

namespace {

using Calls = std::vector<std::string>;

// The window as start-up and the tick see it: every call written down in order.
struct FakeWindow {
  Calls calls;
  bool shutdown = false;
  // Runs inside the named call, as a message taken in by a shell call would.
  std::string shutDownInside;
  bool workerStarts = true;
  bool probeSucceeds = false;
  int internetStateAfterSignIn = kInternetReachable;
  SignInLeft signInLeft = SignInLeft::kNothing;
  SessionState* session = nullptr;

  void Call(const std::string& name) {
    calls.push_back(name);
    if (name == shutDownInside) shutdown = true;
  }

  MainWindowStartPorts StartPorts() {
    MainWindowStartPorts ports;
    ports.signIn = [this] { Call("signIn"); };
    ports.createTrayIcon = [this] {
      Call("createTrayIcon");
      return true;
    };
    ports.showStartingIcon = [this] { Call("showStartingIcon"); };
    ports.startTimer = [this] { Call("startTimer"); };
    ports.startWorker = [this] {
      Call("startWorker");
      return workerStarts;
    };
    ports.shutdownBegun = [this] { return shutdown; };
    ports.log = [this](const char* line, bool error) { Call(std::string(error ? "error: " : "info: ") + line); };
    return ports;
  }

  MainWindowTickPorts TickPorts() {
    MainWindowTickPorts ports;
    ports.tickEverySecond = [this] { Call("tickEverySecond"); };
    ports.hide = [this] { Call("hide"); };
    ports.showOptions = [this] { Call("showOptions"); };
    ports.probeService = [this] {
      Call("probe");
      return probeSucceeds;
    };
    ports.signIn = [this] {
      Call("signIn");
      session->internetState = internetStateAfterSignIn;
    };
    ports.signInLeft = [this] { return signInLeft; };
    ports.fetchListsLeft = [this] { Call("fetchListsLeft"); };
    ports.checkForNewVersion = [this] { Call("checkForNewVersion"); };
    ports.shutdownBegun = [this] { return shutdown; };
    return ports;
  }
};

// The end of the session may arrive inside either shell call of start-up (the icon's
// NIM_ADD, its first NIM_MODIFY) and shut down there: nothing of the run starts after.
TEST(StartMainWindow, StartsTimerAndWorkerOnlyWhenNoShutdownRanInsideAShellCall) {
  struct Case {
    const char* name;
    const char* shutDownInside;
    bool workerStarts;
    Calls calls;
  } cases[] = {
      {"a plain start", "", true,
       {"signIn", "createTrayIcon", "info: Tray icon initialized", "showStartingIcon", "startTimer", "startWorker"}},
      {"the end of the session inside the icon's add", "createTrayIcon", true,
       {"signIn", "createTrayIcon", "info: Tray icon initialized"}},
      {"the end of the session inside the first picture", "showStartingIcon", true,
       {"signIn", "createTrayIcon", "info: Tray icon initialized", "showStartingIcon"}},
      {"no worker thread", "", false,
       {"signIn", "createTrayIcon", "info: Tray icon initialized", "showStartingIcon", "startTimer", "startWorker",
        "error: Worker thread could not be started"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindow window;
    window.shutDownInside = c.shutDownInside;
    window.workerStarts = c.workerStarts;
    StartMainWindow(window.StartPorts());
    EXPECT_EQ(window.calls, c.calls);
  }
}

TEST(RunMainWindowTick, WhatEachTickAsksFor) {
  struct Case {
    const char* name;
    bool firstTick;
    const char* email;
    int internetState;
    int updateCheckDone;
    bool probeSucceeds;
    int internetStateAfterSignIn;
    bool shutdown;
    Calls calls;
    int internetStateAfter;
  } cases[] = {
      // The first tick shows or hides the window only: no request, whatever is pending.
      {"first tick, e-mail stored", true, "ann@example.com", kInternetUnreachable, 0, true, kInternetReachable, false,
       {"tickEverySecond", "hide"}, kInternetUnreachable},
      {"first tick, no e-mail", true, "", kInternetUnknown, 0, true, kInternetReachable, false,
       {"tickEverySecond", "hide", "showOptions"}, kInternetUnknown},
      // While the service is unreachable the probe is the tick's one request.
      {"unreachable, probe fails", false, "a@b.c", kInternetUnreachable, 0, false, kInternetReachable, false,
       {"probe"}, kInternetUnreachable},
      {"unreachable, probe succeeds", false, "a@b.c", kInternetUnreachable, 0, true, kInternetReachable, false,
       {"probe", "signIn", "checkForNewVersion"}, kInternetReachable},
      {"the sign-in after the probe got no answer", false, "a@b.c", kInternetUnreachable, 0, true,
       kInternetUnreachable, false, {"probe", "signIn"}, kInternetUnreachable},
      {"reachable, check pending", false, "a@b.c", kInternetReachable, 0, false, kInternetReachable, false,
       {"checkForNewVersion"}, kInternetReachable},
      {"not yet known, check pending", false, "a@b.c", kInternetUnknown, 0, false, kInternetReachable, false,
       {"checkForNewVersion"}, kInternetUnknown},
      {"check done or not wanted", false, "a@b.c", kInternetReachable, 1, false, kInternetReachable, false, {},
       kInternetReachable},
      {"unreachable, check done", false, "a@b.c", kInternetUnreachable, 1, true, kInternetReachable, false,
       {"probe", "signIn"}, kInternetReachable},
      // After the shutdown the window may live on until Windows ends the process.
      {"after the shutdown", false, "a@b.c", kInternetUnreachable, 0, true, kInternetReachable, true, {},
       kInternetUnreachable},
      {"first tick after the shutdown", true, "", kInternetUnknown, 0, true, kInternetReachable, true, {},
       kInternetUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionState session;
    session.email = c.email;
    session.internetState = c.internetState;
    session.updateCheckDone = c.updateCheckDone;
    FakeWindow window;
    window.session = &session;
    window.probeSucceeds = c.probeSucceeds;
    window.internetStateAfterSignIn = c.internetStateAfterSignIn;
    window.shutdown = c.shutdown;
    bool firstTick = c.firstTick;
    RunMainWindowTick(firstTick, session, window.TickPorts());
    EXPECT_EQ(window.calls, c.calls);
    EXPECT_EQ(session.internetState.load(), c.internetStateAfter);
    EXPECT_EQ(firstTick, c.firstTick && c.shutdown) << "only a tick that ran clears the first-tick flag";
  }
}

// What the last sign-in left is done once the service is not known to be unreachable:
// only the lists when its lookup was answered, else the whole sign-in.
TEST(RunMainWindowTick, FinishesWhatTheLastSignInLeft) {
  struct Case {
    const char* name;
    int internetState;
    bool probeSucceeds;
    SignInLeft left;
    Calls calls;
  } cases[] = {
      {"lists left, reachable", kInternetReachable, false, SignInLeft::kLists, {"fetchListsLeft"}},
      {"lists left, back online", kInternetUnreachable, true, SignInLeft::kLists, {"probe", "fetchListsLeft"}},
      {"lists left, still unreachable", kInternetUnreachable, false, SignInLeft::kLists, {"probe"}},
      {"lookup left, reachable", kInternetReachable, false, SignInLeft::kWholeAgain, {"signIn"}},
      {"lookup left, back online", kInternetUnreachable, true, SignInLeft::kWholeAgain, {"probe", "signIn"}},
      {"nothing left, reachable", kInternetReachable, false, SignInLeft::kNothing, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionState session;
    session.email = "a@b.c";
    session.internetState = c.internetState;
    session.updateCheckDone = 1;
    FakeWindow window;
    window.session = &session;
    window.probeSucceeds = c.probeSucceeds;
    window.signInLeft = c.left;
    bool firstTick = false;
    RunMainWindowTick(firstTick, session, window.TickPorts());
    EXPECT_EQ(window.calls, c.calls);
  }
}

TEST(RunMainWindowTick, TheFirstTickComesOnce) {
  SessionState session;
  session.email = "ann@example.com";
  session.internetState = kInternetReachable;
  FakeWindow window;
  window.session = &session;
  bool firstTick = true;
  const MainWindowTickPorts ports = window.TickPorts();
  RunMainWindowTick(firstTick, session, ports);
  RunMainWindowTick(firstTick, session, ports);
  EXPECT_EQ(window.calls, (Calls{"tickEverySecond", "hide", "checkForNewVersion"}));
}

}  // namespace
