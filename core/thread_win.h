#pragma once
// A worker thread with a virtual body.
#include <windows.h>

#include <atomic>

#include "core/unique_resource_win.h"

class CThread {
 public:
  CThread() = default;
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;
  virtual ~CThread() { Stop(); }

  // Starts the thread; false when the system could not create it.
  bool Start();
  // Asks the thread to end and lets it go without waiting for its cycle to finish;
  // a second call does nothing.
  void Stop();

  // Waits up to `milliseconds`, or less once Stop has asked the thread to end; false
  // when it has. For the thread's own body: its pauses then end at Stop, not later.
  bool Pause(DWORD milliseconds) const;

  std::atomic<bool> running{false};
  DWORD threadId = 0;
  UniqueHandle threadHandle;

 protected:
  // The thread's body; its result is the thread's exit code.
  virtual DWORD Run() = 0;

 private:
  static DWORD WINAPI ThreadProc(LPVOID self);

  // Raised by Stop, lowered by Start; kept until destruction, since a thread that Stop
  // let go may still be waiting on it.
  UniqueHandle stopSignal_;
};
