#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

// Runs `body` on a thread of its own and waits up to 20 s for it; a body that waits on
// itself or on another thread for ever ends the test program with `message` instead of
// hanging the whole run.
template <typename Body>
void WithoutDeadlock(Body body, const char* message) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([body, done] {
    body();
    done->set_value();
  }).detach();
  if (finished.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "FATAL: %s\n", message);
    std::_Exit(3);
  }
}
