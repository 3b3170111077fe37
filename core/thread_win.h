#pragma once
// A worker thread with a virtual body. Start and Stop are for one controlling thread;
// the body tests Running() and pauses with Pause().
#include <windows.h>

#include <atomic>
#include <memory>

#include "core/unique_resource_win.h"

class CThread {
 public:
  CThread() = default;
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;
  virtual ~CThread() { Stop(); }

  // Starts the thread; false when the system could not create it. A Start after Stop
  // makes a new thread with its own stop signal: the thread that Stop let go stays
  // stopped.
  bool Start();
  // Asks the thread to end and lets it go without waiting for its cycle to finish;
  // a second call does nothing.
  void Stop();

  // On the thread itself: whether its own run is to go on. On any other thread: whether
  // the latest run is.
  const std::atomic<bool>& Running() const;

  // Waits up to `milliseconds`, or less once Stop has asked the thread to end; false
  // when it has. For the thread's own body: its pauses then end at Stop, not later.
  bool Pause(DWORD milliseconds) const;

  // The stop signal of the run that the calling thread is, or null when the calling
  // thread is no CThread: a wait on the thread (a web request) that Stop must end waits
  // on it too.
  static HANDLE StopSignalOfThisThread();

  // The latest run's flag as the controlling thread sees it; the body tests Running().
  std::atomic<bool> running{false};
  DWORD threadId = 0;
  UniqueHandle threadHandle;

  // What one run of the thread owns; it lives as long as the run or the object, whichever
  // is longer, since a run that Stop let go may still test it.
  struct RunState {
    const CThread* owner = nullptr;
    std::atomic<bool> running{true};
    UniqueHandle stopSignal;
  };

 protected:
  // The thread's body; its result is the thread's exit code.
  virtual DWORD Run() = 0;

 private:
  static DWORD WINAPI ThreadProc(LPVOID run);
  const RunState& ThisRun() const;

  std::shared_ptr<RunState> run_;  // the latest run; written by the controlling thread
};
