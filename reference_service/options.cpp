#include "reference_service/options.h"

#include <cstdlib>

#include "reference_service/client_address.h"

namespace refsvc {
namespace {

bool ParseNumber(const std::string& text, long low, long high, int& number) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < low || value > high) return false;
  number = static_cast<int>(value);
  return true;
}

// A byte count: digits only, at least `low`, at most 2^50.
bool ParseBytes(const std::string& text, std::uint64_t low, std::uint64_t& bytes) {
  if (text.empty() || text.size() > 16) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const std::uint64_t value = std::strtoull(text.c_str(), nullptr, 10);
  if (value < low || value > (1ull << 50)) return false;
  bytes = value;
  return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  Options& options = result.options;
  struct TextOption {
    const char* name;
    std::string* target;
  };
  const TextOption textOptions[] = {
      {"--host", &options.host},
      {"--db", &options.databasePath},
      {"--seed", &options.seedPath},
      {"--journal", &options.journalPath},
      {"--installer", &options.installerPath},
      {"--current-version", &options.currentVersion},
      {"--tls-cert", &options.tlsCertificatePath},
      {"--tls-key", &options.tlsKeyPath},
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      result.showHelp = true;
      return result;
    }
    if (arg == "--test-controls") {
      options.testControls = true;
      continue;
    }
    const bool isPort = arg == "--port";
    const bool isHashChecks = arg == "--max-hash-checks";
    const bool isProxy = arg == "--trusted-proxy";
    const bool isJournalBound = arg == "--journal-max-bytes";
    std::string* target = nullptr;
    for (const TextOption& option : textOptions) {
      if (arg == option.name) target = option.target;
    }
    if (!isPort && !isHashChecks && !isProxy && !isJournalBound && !target) {
      result.error = "unknown option: " + arg;
      return result;
    }
    if (i + 1 >= args.size()) {
      result.error = arg + " needs a value";
      return result;
    }
    const std::string& value = args[++i];
    if (isPort) {
      if (!ParseNumber(value, 0, 65535, options.port)) {
        result.error = "--port needs a number from 0 to 65535, not \"" + value + "\"";
        return result;
      }
    } else if (isHashChecks) {
      if (!ParseNumber(value, 1, 1024, options.maxHashChecks)) {
        result.error = "--max-hash-checks needs a number from 1 to 1024, not \"" + value + "\"";
        return result;
      }
    } else if (isJournalBound) {
      if (!ParseBytes(value, kMinJournalMaxBytes, options.journalMaxBytes)) {
        result.error = "--journal-max-bytes needs a number of bytes from " + std::to_string(kMinJournalMaxBytes) +
                       ", not \"" + value + "\"";
        return result;
      }
    } else if (isProxy) {
      if (CanonicalAddress(value).empty()) {
        result.error = "--trusted-proxy needs a numeric IP address, not \"" + value + "\"";
        return result;
      }
      options.trustedProxies.push_back(value);
    } else if (value.empty()) {
      result.error = arg + " needs a non-empty value";
      return result;
    } else {
      *target = value;
    }
  }
  if (options.tlsCertificatePath.empty() != options.tlsKeyPath.empty()) {
    result.error = "--tls-cert and --tls-key go together";
  }
  return result;
}

std::string UsageText() {
  return std::string(
             "Usage: quillory-reference-service [options]\n"
             "       quillory-reference-service COMMAND --db FILE [arguments]   (see below)\n"
             "  --host ADDRESS           address to listen on (default 127.0.0.1)\n"
             "  --port N                 port to listen on; 0 picks a free one (default ") +
         std::to_string(kDefaultPort) +
         ")\n"
         "  --db FILE                SQLite database, created with its schema if missing\n"
         "                           (default " + kDefaultDatabasePath +
         ")\n"
         "  --seed FILE              JSON seed merged into the database at start\n"
         "  --journal FILE           append the path and raw query of every request\n"
         "  --journal-max-bytes N    the journal and its older part FILE.1 together take\n"
         "                           at most N bytes (default 67108864)\n"
         "  --installer FILE         file served by /access/get-file.php?id=quillory\n"
         "  --current-version TEXT   version answered by /access/get-current-version.php\n"
         "  --tls-cert FILE, --tls-key FILE\n"
         "                           serve HTTPS with this PEM certificate and key\n"
         "  --trusted-proxy ADDRESS  a proxy in front of the service (repeatable): its\n"
         "                           X-Forwarded-For names the client; ignored from others\n"
         "  --max-hash-checks N      ID checks running at once (default: one per core);\n"
         "                           a sign-in finding none free within a second gets 503\n"
         "  --test-controls          answer the /test/ addresses (for tests only)\n"
         "  --help                   show this text\n"
         "Commands for the operator (the ID is read from standard input):\n"
         "  add-account --db FILE --email ADDRESS\n"
         "  reset-id --db FILE --email ADDRESS\n"
         "  list-accounts --db FILE\n"
         "  set-current-version --db FILE VERSION   (the stored version wins over the seed's)\n"
         "  set-email --db FILE --row ROW --email ADDRESS\n";
}

}  // namespace refsvc
