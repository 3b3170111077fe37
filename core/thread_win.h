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

  std::atomic<bool> running{false};
  DWORD threadId = 0;
  UniqueHandle threadHandle;

 protected:
  // The thread's body; its result is the thread's exit code.
  virtual DWORD Run() = 0;

 private:
  static DWORD WINAPI ThreadProc(LPVOID self);
};
