#include "elevated_run.h"

#include <cstdint>

namespace installer_helper {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::u16string ArgumentsAfterProgramName(const std::u16string& commandLine) {
  std::size_t at = 0;
  bool quoted = false;
  for (; at < commandLine.size(); ++at) {
    const char16_t c = commandLine[at];
    if (c == u'"') {
      quoted = !quoted;
    } else if (!quoted && IsBlank(c)) {
      break;
    }
  }
  while (at < commandLine.size() && IsBlank(commandLine[at])) ++at;
  return commandLine.substr(at);
}

std::string ElevatedRunWord(const ElevatedRun& run) {
  switch (run.kind) {
    case ElevatedRunKind::Exited:
      // Signed, as ExecWait stores an exit code, so that IntOp and IntCmp read it back.
      return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(run.code)));
    case ElevatedRunKind::Cancelled:
      return "cancelled";
    case ElevatedRunKind::Failed:
      break;
  }
  return "error " + std::to_string(run.code);
}

}  // namespace installer_helper
