#pragma once
// The main window's decisions, kept apart from Windows so that a unit test reaches them:
// what start-up starts, and what one tick of the one-second timer does. The window
// passes in what it can do (its ports); main thread only.
#include <functional>

#include "app/sign_in.h"

struct SessionState;

// What start-up can do. A shell call (the tray icon's) waits in a sent message, and
// the end of the session taken in meanwhile runs the whole shutdown: `shutdownBegun`
// says so afterwards.
struct MainWindowStartPorts {
  std::function<void()> signIn;
  // True when the icon object was made (whatever the shell answered).
  std::function<bool()> createTrayIcon;
  std::function<void()> showStartingIcon;  // white, "Quillory", no number
  std::function<void()> startTimer;        // the tick, first due at once
  // False when the thread could not be made.
  std::function<bool()> startWorker;
  std::function<bool()> shutdownBegun;
  std::function<void(const char* line, bool error)> log;
};

// Signs in, makes the tray icon, shows its first picture, then starts the timer and the
// worker, unless a shutdown ran inside one of the shell calls before: nothing of the
// run starts after it.
void StartMainWindow(const MainWindowStartPorts& ports);

// What one tick can do.
struct MainWindowTickPorts {
  std::function<void()> tickEverySecond;  // the first tick's timer gives way to this one
  std::function<void()> hide;
  std::function<void()> showOptions;
  // True when the service's check address could be opened.
  std::function<bool()> probeService;
  std::function<void()> signIn;
  // What the last sign-in left undone, and the fetch of the lists it left.
  std::function<SignInLeft()> signInLeft;
  std::function<void()> fetchListsLeft;
  std::function<void()> checkForNewVersion;
  std::function<bool()> shutdownBegun;
};

// One tick. After a shutdown it does nothing: the window may live on until Windows ends
// the process, and asks nothing more. The first tick (`firstTick`, then cleared) only
// hides the window, and shows the options when no e-mail address is stored: showing and
// hiding may wait on the window manager, so that tick makes no request. Later ticks
// probe the service while it is unreachable (a success marks it reachable and signs in
// again), and finish what the last sign-in left undone: only the lists when its lookup
// was answered, else the whole sign-in. Then they make the update check until it has
// had an answer, but never while the service is unreachable: then the probe is the
// tick's one request.
void RunMainWindowTick(bool& firstTick, SessionState& session, const MainWindowTickPorts& ports);
