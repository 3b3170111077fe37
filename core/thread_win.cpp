#include "core/thread_win.h"

#include "core/log.h"
#include "core/session_state.h"

namespace {
constexpr DWORD kStopWaitMs = 10;
}

DWORD WINAPI CThread::ThreadProc(LPVOID self) { return static_cast<CThread*>(self)->Run(); }

bool CThread::Start() {
  // Set before the thread exists, so that its first test never finds it false.
  running = true;
  if (stopSignal_) {
    ResetEvent(stopSignal_.Get());
  } else {
    stopSignal_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  }
  threadHandle.Reset(CreateThread(nullptr, 0, &CThread::ThreadProc, this, 0, &threadId));
  if (!threadHandle) {
    running = false;
    return false;
  }
  WriteLog(&g_session.logFile, LOG_INFO, "Initialized thread [%i]", static_cast<int>(threadId));
  return true;
}

void CThread::Stop() {
  if (!threadHandle) return;
  running = false;
  if (stopSignal_) SetEvent(stopSignal_.Get());
  WriteLog(&g_session.logFile, LOG_INFO, "Closed thread [%i]", static_cast<int>(threadId));
  WaitForSingleObject(threadHandle.Get(), kStopWaitMs);
  threadHandle.Reset();
}

bool CThread::Pause(DWORD milliseconds) const {
  if (!stopSignal_) {
    // No event could be made: sleep, and look at the flag afterwards.
    Sleep(milliseconds);
    return running;
  }
  return WaitForSingleObject(stopSignal_.Get(), milliseconds) == WAIT_TIMEOUT && running;
}
