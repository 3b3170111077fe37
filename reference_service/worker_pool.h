#pragma once
// A fixed set of threads running queued jobs in order of arrival. The HTTP layer's
// event threads only read and write sockets; every handler runs here, so a slow one (an
// ID check, a fault's delay) holds up no other connection's reading or writing.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace refsvc {

class WorkerPool {
 public:
  explicit WorkerPool(int threads);
  // Runs every job already queued, then joins the threads.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Submit(std::function<void()> job);
  // Waits until no job is queued or running.
  void WaitIdle();

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  int running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace refsvc
