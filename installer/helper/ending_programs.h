// Ending a running program before its files are replaced or removed: each running copy is
// asked once to exit, its prompts are answered in every slice of the wait, and the wait is
// bounded. Portable: the Windows side is behind RunningPrograms.
#pragma once

#include <vector>

namespace installer_helper {

using ProcessId = unsigned long;

// The running copies, by where they run. A copy in another session (another signed-in
// user's) cannot be asked: its windows are on another desktop.
struct FoundPrograms {
  std::vector<ProcessId> here;  // in the installer's own session
  bool elsewhere = false;       // any in another session
  // A process of this session named as the program whose executable could not be read:
  // it may be ours, so it counts as running, but it is never asked, as it may as well be
  // another installation's.
  bool unknownHere = false;
  // The system's process list could not be taken: nothing above is known.
  bool listFailed = false;
};

// What the installer can do to the copies of the program that run. Called from the
// installer's thread only.
class RunningPrograms {
 public:
  virtual ~RunningPrograms() = default;
  // The copies running now, looked up afresh.
  virtual FoundPrograms Find() = 0;
  // Asks one to exit as its own Exit command does; false while it has no window to ask.
  [[nodiscard]] virtual bool AskToExit(ProcessId id) = 0;
  // Answers its open prompts with "No", the answer that starts nothing.
  virtual void AnswerPrompts(ProcessId id) = 0;
  virtual void Pause(unsigned milliseconds) = 0;
};

// Elsewhere: none of this session runs (any more), but a copy in another session does,
// which is neither asked nor waited for. A copy that cannot be read is waited for like
// the others and ends the wait StillRunning while it is there. Ended: a copy was asked
// and none is left. Unlisted: the process list could not be taken, at any look.
enum class EndOutcome { NoneRan, Ended, StillRunning, Elsewhere, Unlisted };

struct WaitBudget {
  unsigned sliceMilliseconds = 250;
  unsigned slices = 40;  // ten seconds in all
};

// Looks, asks, answers and pauses until none of this session runs or the budget is spent.
EndOutcome EndRunningPrograms(RunningPrograms& programs, WaitBudget budget);

}  // namespace installer_helper
