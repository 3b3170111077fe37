// The running copies of Quillory, found in the system's process list by image name and
// session, then by the path of their executable (not by window: a window is found only on
// the caller's own desktop), and asked to exit through their main dialog. Those of another
// session are only counted, never asked; one that cannot be read counts as running. A
// list that cannot be taken is reported as such, never as a copy that runs.
#pragma once

#include <string>
#include <vector>

#include "ending_programs.h"

namespace installer_helper {

class QuilloryProcesses final : public RunningPrograms {
 public:
  // `images`: full paths (NormalisedPath) of the executables that count.
  explicit QuilloryProcesses(std::vector<std::wstring> images) : images_(std::move(images)) {}

  FoundPrograms Find() override;
  [[nodiscard]] bool AskToExit(ProcessId id) override;
  void AnswerPrompts(ProcessId id) override;
  void Pause(unsigned milliseconds) override;

 private:
  std::vector<std::wstring> images_;
};

}  // namespace installer_helper
