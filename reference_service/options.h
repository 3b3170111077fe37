#pragma once
// Command line of quillory-reference-service.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reference_service/http_server.h"
#include "reference_service/request_journal.h"
#include "reference_service/sign_in_throttle.h"
#include "reference_service/storage.h"

namespace refsvc {

inline constexpr char kDefaultDatabasePath[] = "quillory-reference.sqlite3";
inline constexpr int kDefaultPort = 8421;

struct Options {
  std::string host = "127.0.0.1";
  int port = kDefaultPort;  // 0: any free port
  std::string databasePath = kDefaultDatabasePath;
  std::string seedPath;
  std::string journalPath;
  std::uint64_t journalMaxBytes = kDefaultJournalMaxBytes;  // the journal and its .1 together
  std::string installerPath;
  std::string currentVersion;  // overrides the stored version when not empty
  std::string tlsCertificatePath;
  std::string tlsKeyPath;
  // Proxies whose X-Forwarded-For names the client (numeric addresses, loopback allowed).
  std::vector<std::string> trustedProxies;
  int maxHashChecks = 0;  // slow ID checks at once; 0: one per processor core
  // What the HTTP layer allows one client; not on the command line (README states
  // them). Tests lower some to reach them quickly.
  HttpLimits http;
  // What one account may hold, and how many item insertions and metadata writes it may
  // make (the program makes one per command of its user); README states them, tests
  // lower them.
  std::size_t maxItemsPerAccount = kMaxItemsPerAccount;
  ThrottleLimits accountWrites{120, std::chrono::seconds(60), std::chrono::seconds(60), 10000};
  // The clock of the sign-in throttle; empty: the steady clock. Tests set it.
  std::function<std::chrono::steady_clock::time_point()> throttleClock;
  // The "/test/" addresses and the in-memory journal; for tests only, never for a
  // service that people use.
  bool testControls = false;
};

struct CommandLine {
  Options options;
  bool showHelp = false;
  std::string error;  // empty when the arguments were understood
};

// args excludes the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace refsvc
