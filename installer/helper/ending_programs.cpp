#include "ending_programs.h"

#include <algorithm>

namespace installer_helper {

EndOutcome EndRunningPrograms(RunningPrograms& programs, WaitBudget budget) {
  std::vector<ProcessId> asked;
  bool askable = false;
  for (unsigned slice = 0;; ++slice) {
    const FoundPrograms found = programs.Find();
    if (found.listFailed) return EndOutcome::Unlisted;
    const std::vector<ProcessId>& running = found.here;
    if (running.empty() && !found.unknownHere) {
      if (found.elsewhere) return EndOutcome::Elsewhere;
      return askable ? EndOutcome::Ended : EndOutcome::NoneRan;
    }
    // Only a copy that could be asked makes "ended": one that cannot be read and goes
    // away by itself was never ours to end.
    if (!running.empty()) askable = true;
    if (slice == budget.slices) return EndOutcome::StillRunning;
    for (ProcessId id : running) {
      // A copy is asked once; one still starting has no window yet and is asked later.
      if (std::find(asked.begin(), asked.end(), id) == asked.end() && programs.AskToExit(id)) asked.push_back(id);
      // A prompt can open after Exit was posted (an update check still under way): it
      // runs its own modal loop, so the program cannot end until it is answered.
      programs.AnswerPrompts(id);
    }
    programs.Pause(budget.sliceMilliseconds);
  }
}

}  // namespace installer_helper
