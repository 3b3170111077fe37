#pragma once
// The operator's commands, run in place of the service on the same database: add an
// account, give it a new ID, list the accounts, set the current version. IDs are read
// from standard input (without echo at a terminal) and never printed; neither are
// account ids, which grant access to an account's items.
#include <iosfwd>
#include <string>
#include <vector>

namespace refsvc {

// True when the first argument names one of the commands.
bool IsAdminCommand(const std::string& firstArgument);

// args excludes the program name and starts with the command. Gives the exit code:
// 0 done, 1 refused or failed (reason on `err`), 2 arguments not understood.
int RunAdminCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace refsvc
