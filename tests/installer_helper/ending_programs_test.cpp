// The wait for a running program to end: who is asked, when prompts are answered, and
// where the wait stops.
#include "ending_programs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace installer_helper {
namespace {

// Programs that the fake's script makes run, show their window, and end.
class FakePrograms final : public RunningPrograms {
 public:
  struct Program {
    ProcessId id;
    unsigned windowFromSlice;   // AskToExit fails before this slice (still starting)
    unsigned endsSlicesAfterAsk;  // ends this many slices after it was asked; 0: never
  };
  explicit FakePrograms(std::vector<Program> programs) : programs_(std::move(programs)) {}

  std::vector<ProcessId> Find() override {
    std::vector<ProcessId> running;
    for (const Program& p : programs_) {
      const auto asked = askedAt_.find(p.id);
      const bool ended = p.endsSlicesAfterAsk != 0 && asked != askedAt_.end() &&
                         slice_ >= asked->second + p.endsSlicesAfterAsk;
      if (!ended) running.push_back(p.id);
    }
    return running;
  }
  bool AskToExit(ProcessId id) override {
    for (const Program& p : programs_) {
      if (p.id != id || slice_ < p.windowFromSlice) continue;
      ++asks_[id];
      askedAt_.emplace(id, slice_);
      return true;
    }
    return false;
  }
  void AnswerPrompts(ProcessId id) override { ++answers_[id]; }
  void Pause(unsigned milliseconds) override {
    paused_ += milliseconds;
    ++slice_;
  }

  std::map<ProcessId, int> asks_, answers_;
  unsigned paused_ = 0;

 private:
  std::vector<Program> programs_;
  std::map<ProcessId, unsigned> askedAt_;
  unsigned slice_ = 0;
};

TEST(EndRunningPrograms, OutcomeAndWaitPerCase) {
  struct Case {
    const char* name;
    std::vector<FakePrograms::Program> programs;
    EndOutcome outcome;
    unsigned paused;  // milliseconds waited in all
  };
  const WaitBudget budget{250, 40};
  const Case cases[] = {
      {"nothing runs: no wait", {}, EndOutcome::NoneRan, 0},
      {"one copy ends a slice after Exit", {{7, 0, 1}}, EndOutcome::Ended, 250},
      {"two copies, the slower sets the wait", {{7, 0, 1}, {8, 0, 3}}, EndOutcome::Ended, 750},
      {"a copy without a window yet is asked once it has one", {{7, 5, 1}}, EndOutcome::Ended, 1500},
      {"a copy that never ends: the wait stops at the budget", {{7, 0, 0}}, EndOutcome::StillRunning, 10000},
      {"a copy whose window never comes", {{7, 1000, 1}}, EndOutcome::StillRunning, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePrograms programs(c.programs);
    EXPECT_EQ(c.outcome, EndRunningPrograms(programs, budget));
    EXPECT_EQ(c.paused, programs.paused_);
  }
}

TEST(EndRunningPrograms, EachCopyIsAskedOnceAndItsPromptsAnsweredInEverySlice) {
  FakePrograms programs({{7, 0, 4}, {8, 2, 1}});
  EXPECT_EQ(EndOutcome::Ended, EndRunningPrograms(programs, WaitBudget{250, 40}));
  EXPECT_EQ(1, programs.asks_[7]);
  EXPECT_EQ(1, programs.asks_[8]);
  // 7 runs through slices 0-3 and is answered in each, a prompt opening at any time.
  EXPECT_EQ(4, programs.answers_[7]);
  EXPECT_EQ(3, programs.answers_[8]);
}

}  // namespace
}  // namespace installer_helper
