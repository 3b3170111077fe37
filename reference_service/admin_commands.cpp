#include "reference_service/admin_commands.h"

#include <termios.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>

#include "reference_service/options.h"
#include "reference_service/sqlite_handle.h"
#include "reference_service/storage.h"

namespace refsvc {
namespace {

struct AdminArguments {
  std::string command;
  std::string databasePath = kDefaultDatabasePath;
  std::string email;
  std::string row;
  std::vector<std::string> positional;
};

std::optional<AdminArguments> ParseAdminArguments(const std::vector<std::string>& args, std::string& error) {
  AdminArguments parsed;
  parsed.command = args.at(0);
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--db" || arg == "--email" || arg == "--row") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = arg + " needs a value";
        return std::nullopt;
      }
      (arg == "--db" ? parsed.databasePath : arg == "--email" ? parsed.email : parsed.row) = args[++i];
    } else if (arg.rfind("--", 0) == 0) {
      error = "unknown option: " + arg;
      return std::nullopt;
    } else {
      parsed.positional.push_back(arg);
    }
  }
  return parsed;
}

// Turns the terminal's echo off while an ID is typed; does nothing when the input is
// not a terminal (a pipe or a file).
class EchoOff {
 public:
  explicit EchoOff(bool active) {
    active_ = active && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0;
    if (!active_) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  ~EchoOff() {
    if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool Active() const { return active_; }

 private:
  termios saved_{};
  bool active_ = false;
};

// One line of input without its line end; nullopt when it is empty or holds a control
// character (a stray line end inside an ID would make it one nobody can type).
std::optional<std::string> ReadId(std::istream& in, std::ostream& err) {
  std::string id;
  {
    EchoOff echoOff(&in == &std::cin);
    if (echoOff.Active()) err << "ID: " << std::flush;
    std::getline(in, id);
    if (echoOff.Active()) err << "\n";
  }
  if (!id.empty() && id.back() == '\r') id.pop_back();
  if (id.empty()) return std::nullopt;
  for (char c : id) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
  }
  return id;
}

int Usage(std::ostream& err, const std::string& problem) {
  err << "quillory-reference-service: " << problem << "\n" << UsageText();
  return 2;
}

// Works on the database as it is, without opening it as the service does: it is how an
// operator resolves a clash of e-mail addresses that holds up the upgrade of an old one.
// The account is named by its row number, as the upgrade's message names it: account ids
// grant access and stay off screens and command lines.
int SetEmail(const AdminArguments& args, std::ostream& out, std::ostream& err) {
  if (!std::filesystem::exists(args.databasePath)) {
    err << "quillory-reference-service: no database " << args.databasePath << "\n";
    return 1;
  }
  SqliteConnection db(args.databasePath);
  const std::string email = NormalizeEmail(args.email);
  std::int64_t row = 0;
  try {
    std::size_t used = 0;
    row = std::stoll(args.row, &used);
    if (used != args.row.size() || row <= 0) throw std::invalid_argument(args.row);
  } catch (const std::logic_error&) {
    err << "quillory-reference-service: --row needs a row number, not \"" << args.row << "\"\n";
    return 1;
  }
  bool found = false;
  {
    SqliteStatement accounts(db, "SELECT rowid, email FROM accounts");
    while (accounts.Step()) {
      if (accounts.Int(0) == row) {
        found = true;
      } else if (NormalizeEmail(accounts.Text(1)) == email) {
        err << "quillory-reference-service: another account already has the e-mail address " << email << "\n";
        return 1;
      }
    }
  }
  if (!found) {
    err << "quillory-reference-service: no account in row " << row << "\n";
    return 1;
  }
  SqliteStatement(db, "UPDATE accounts SET email = ?2 WHERE rowid = ?1").Bind(1, row).Bind(2, email).Run();
  out << "e-mail address set: " << email << "\n";
  return 0;
}

int Run(const AdminArguments& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (args.command == "set-email") {
    if (args.email.empty() || args.row.empty() || !args.positional.empty()) {
      return Usage(err, "set-email needs --row ROW and --email ADDRESS");
    }
    return SetEmail(args, out, err);
  }
  const bool needsEmail = args.command == "add-account" || args.command == "reset-id";
  if (needsEmail && args.email.empty()) return Usage(err, args.command + " needs --email ADDRESS");
  const std::size_t positional = args.command == "set-current-version" ? 1 : 0;
  if (args.positional.size() != positional) {
    return Usage(err, positional ? args.command + " needs one VERSION" : args.command + " takes no further arguments");
  }

  Storage storage(args.databasePath);
  if (args.command == "list-accounts") {
    const auto accounts = storage.Accounts();
    if (accounts.empty()) out << "no accounts\n";
    for (const AccountSummary& account : accounts) {
      std::string own;
      if (account.ownSupportedSites) own += " supported sites,";
      if (account.ownSiteRules) own += " site rules,";
      if (account.ownBrowserDescriptions) own += " browser descriptions,";
      if (!own.empty()) own.pop_back();
      out << account.email << "\t" << account.items << (account.items == 1 ? " item" : " items") << "\t"
          << (own.empty() ? std::string("shared lists") : "own:" + own) << "\n";
    }
    return 0;
  }
  if (args.command == "set-current-version") {
    storage.SetSetting("current_version", args.positional[0]);
    out << "current version: " << args.positional[0] << "\n";
    return 0;
  }

  const std::optional<std::string> id = ReadId(in, err);
  if (!id) {
    err << "quillory-reference-service: no ID read: give it as one line on standard input\n";
    return 1;
  }
  if (args.command == "add-account") {
    if (!storage.AddAccount(args.email, *id)) {
      err << "quillory-reference-service: " << NormalizeEmail(args.email)
          << " already has an account; give it a new ID with reset-id\n";
      return 1;
    }
    out << "account added: " << NormalizeEmail(args.email) << "\n";
    return 0;
  }
  if (!storage.ResetId(args.email, *id)) {
    err << "quillory-reference-service: " << NormalizeEmail(args.email) << " has no account\n";
    return 1;
  }
  out << "ID reset: " << NormalizeEmail(args.email) << "\n";
  return 0;
}

}  // namespace

bool IsAdminCommand(const std::string& firstArgument) {
  return firstArgument == "add-account" || firstArgument == "reset-id" || firstArgument == "list-accounts" ||
         firstArgument == "set-current-version" || firstArgument == "set-email";
}

int RunAdminCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<AdminArguments> parsed = ParseAdminArguments(args, error);
  if (!parsed) return Usage(err, error);
  try {
    return Run(*parsed, in, out, err);
  } catch (const std::exception& failure) {
    err << "quillory-reference-service: " << failure.what() << "\n";
    return 1;
  }
}

}  // namespace refsvc
