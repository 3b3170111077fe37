#include "core/thread_win.h"

#include "core/log.h"
#include "core/session_state.h"

namespace {
constexpr DWORD kStopWaitMs = 10;

// The run that the calling thread is; null on threads that no CThread started.
thread_local const CThread::RunState* t_run = nullptr;

struct ThreadStart {
  CThread* thread;
  std::shared_ptr<CThread::RunState> run;
};

// What a thread that was never started reads.
const CThread::RunState kNoRun{nullptr, {false}, {}};

}  // namespace

DWORD WINAPI CThread::ThreadProc(LPVOID start) {
  // The run stays alive until its thread leaves, whatever Start and Stop do meanwhile.
  std::unique_ptr<ThreadStart> owned(static_cast<ThreadStart*>(start));
  const std::shared_ptr<RunState> run = owned->run;
  CThread* thread = owned->thread;
  owned.reset();
  t_run = run.get();
  DWORD code = 0;
  try {
    code = thread->Run();
  } catch (...) {
    code = 1;  // nothing may leave a thread procedure
  }
  t_run = nullptr;
  return code;
}

bool CThread::Start() {
  if (threadHandle) return true;
  auto run = std::make_shared<RunState>();
  run->owner = this;
  run->stopSignal.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // Set before the thread exists, so that its first test never finds it false.
  running = true;
  auto* start = new ThreadStart{this, run};
  threadHandle.Reset(CreateThread(nullptr, 0, &CThread::ThreadProc, start, 0, &threadId));
  if (!threadHandle) {
    delete start;
    running = false;
    return false;
  }
  run_ = std::move(run);
  WriteLog(&g_session.logFile, LOG_INFO, "Initialized thread [%i]", static_cast<int>(threadId));
  return true;
}

void CThread::Stop() {
  if (!threadHandle) return;
  running = false;
  if (run_) {
    run_->running = false;
    if (run_->stopSignal) SetEvent(run_->stopSignal.Get());
  }
  WriteLog(&g_session.logFile, LOG_INFO, "Closed thread [%i]", static_cast<int>(threadId));
  WaitForSingleObject(threadHandle.Get(), kStopWaitMs);
  threadHandle.Reset();
}

const CThread::RunState& CThread::ThisRun() const {
  if (t_run != nullptr && t_run->owner == this) return *t_run;
  return run_ ? *run_ : kNoRun;
}

const std::atomic<bool>& CThread::Running() const { return ThisRun().running; }

bool CThread::Pause(DWORD milliseconds) const {
  const RunState& run = ThisRun();
  if (!run.stopSignal) {
    // No event could be made: sleep, and look at the flag afterwards.
    Sleep(milliseconds);
    return run.running;
  }
  return WaitForSingleObject(run.stopSignal.Get(), milliseconds) == WAIT_TIMEOUT && run.running;
}

HANDLE CThread::StopSignalOfThisThread() { return t_run != nullptr ? t_run->stopSignal.Get() : nullptr; }
