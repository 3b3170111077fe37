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
    bool otherSession = false;    // runs in another session: found there, never asked
    bool unreadable = false;      // this session's, but cannot be opened: found unknown, never asked
    unsigned goneAtSlice = kNever;  // ends by itself at this slice, asked or not
  };
  static constexpr unsigned kNever = ~0u;
  FakePrograms(std::vector<Program> programs, unsigned listFailsFromSlice)
      : programs_(std::move(programs)), listFailsFromSlice_(listFailsFromSlice) {}
  explicit FakePrograms(std::vector<Program> programs) : FakePrograms(std::move(programs), kNever) {}

  FoundPrograms Find() override {
    FoundPrograms found;
    if (slice_ >= listFailsFromSlice_) {
      found.listFailed = true;
      return found;
    }
    for (const Program& p : programs_) {
      const auto asked = askedAt_.find(p.id);
      const bool ended = p.endsSlicesAfterAsk != 0 && asked != askedAt_.end() &&
                         slice_ >= asked->second + p.endsSlicesAfterAsk;
      if (ended || slice_ >= p.goneAtSlice) continue;
      if (p.otherSession) {
        found.elsewhere = true;
      } else if (p.unreadable) {
        found.unknownHere = true;
      } else {
        found.here.push_back(p.id);
      }
    }
    return found;
  }
  // A copy of another session is found only as "elsewhere", one that cannot be read only
  // as unknown, so neither is asked; were one asked, it would end like any other and the
  // test would see it.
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
  unsigned listFailsFromSlice_;
  std::map<ProcessId, unsigned> askedAt_;
  unsigned slice_ = 0;
};

TEST(EndRunningPrograms, OutcomeAndWaitPerCase) {
  struct Case {
    const char* name;
    std::vector<FakePrograms::Program> programs;
    EndOutcome outcome;
    unsigned paused;  // milliseconds waited in all
    unsigned listFailsFromSlice = FakePrograms::kNever;
  };
  const WaitBudget budget{250, 40};
  const Case cases[] = {
      {"nothing runs: no wait", {}, EndOutcome::NoneRan, 0},
      {"one copy ends a slice after Exit", {{7, 0, 1}}, EndOutcome::Ended, 250},
      {"two copies, the slower sets the wait", {{7, 0, 1}, {8, 0, 3}}, EndOutcome::Ended, 750},
      {"a copy without a window yet is asked once it has one", {{7, 5, 1}}, EndOutcome::Ended, 1500},
      {"a copy that never ends: the wait stops at the budget", {{7, 0, 0}}, EndOutcome::StillRunning, 10000},
      {"a copy whose window never comes", {{7, 1000, 1}}, EndOutcome::StillRunning, 10000},
      {"only another session's copy: not waited for", {{9, 0, 1, true}}, EndOutcome::Elsewhere, 0},
      {"this session's copy ends, another session's stays", {{7, 0, 2}, {9, 0, 1, true}}, EndOutcome::Elsewhere, 500},
      {"this session's copy never ends: still running whatever runs elsewhere", {{7, 0, 0}, {9, 0, 1, true}},
       EndOutcome::StillRunning, 10000},
      {"a copy that cannot be read: running, never none", {{5, 0, 1, false, true}}, EndOutcome::StillRunning, 10000},
      {"one that cannot be read beside another session's", {{5, 0, 1, false, true}, {9, 0, 1, true}},
       EndOutcome::StillRunning, 10000},
      {"one that cannot be read outlasts a copy that ends", {{7, 0, 1}, {5, 0, 1, false, true}},
       EndOutcome::StillRunning, 10000},
      {"one that cannot be read ends by itself: none was asked, so none ended", {{5, 0, 0, false, true, 2}},
       EndOutcome::NoneRan, 500},
      {"an asked copy ends beside one that cannot be read and ends by itself",
       {{7, 0, 1}, {5, 0, 0, false, true, 3}}, EndOutcome::Ended, 750},
      {"the process list cannot be taken: an error, no wait", {{7, 0, 1}}, EndOutcome::Unlisted, 0, 0},
      {"the list fails during the wait: an error, not running", {{7, 0, 0}}, EndOutcome::Unlisted, 500, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePrograms programs(c.programs, c.listFailsFromSlice);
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

TEST(EndRunningPrograms, ACopyOfAnotherSessionIsNeverAskedNorAnswered) {
  FakePrograms programs({{7, 0, 1}, {9, 0, 1, true}});
  EXPECT_EQ(EndOutcome::Elsewhere, EndRunningPrograms(programs, WaitBudget{250, 40}));
  EXPECT_EQ(1, programs.asks_[7]) << "control: this session's copy is asked";
  EXPECT_EQ(0u, programs.asks_.count(9));
  EXPECT_EQ(0u, programs.answers_.count(9));
}

TEST(EndRunningPrograms, ACopyThatCannotBeReadIsNeverAsked) {
  FakePrograms programs({{7, 0, 1}, {5, 0, 1, false, true}});
  EXPECT_EQ(EndOutcome::StillRunning, EndRunningPrograms(programs, WaitBudget{250, 40}));
  EXPECT_EQ(1, programs.asks_[7]) << "control: this session's readable copy is asked";
  EXPECT_EQ(0u, programs.asks_.count(5));
  EXPECT_EQ(0u, programs.answers_.count(5));
}

}  // namespace
}  // namespace installer_helper
