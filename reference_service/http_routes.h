#pragma once
// The service's address space: which path answers what.
#include <atomic>
#include <string>

namespace refsvc {

class ClientAddresses;
class HttpServer;
class RequestJournal;
class SignInGuard;
class Storage;
class TestControls;
class WriteBudget;

// Budgets of the writes that need no account, and of each account's item writes.
struct WriteBudgets {
  WriteBudget& remoteLog;
  WriteBudget& installationReports;
  WriteBudget& accountWrites;
};

struct RouteSettings {
  std::string installerPath;           // empty: the download address explains instead
  std::string currentVersionOverride;  // empty: the stored version, else the built-in one
};

// Remote-log entries and installation reports are refused (429, nothing stored) past
// their client's budget, and (413) past their size. Every request (outside "/test/"
// when there are controls) is written, without sign-in IDs and tokens, to the journal and to the controls' journal, and meets the controls' fault for
// its method before it is routed; journal and controls may be null. Sign-ins, through
// the service method and the account page alike, pass `guard` with the client address
// that `clients` finds. Everything passed must outlive the server's handlers.
void RegisterRoutes(HttpServer& server, Storage& storage, const RouteSettings& settings,
                    RequestJournal* journal, TestControls* controls, SignInGuard& guard,
                    const ClientAddresses& clients, WriteBudgets budgets);

// What a request to the controls must show to be from a test on this machine.
struct ControlGuard {
  const std::atomic<int>* port;  // the service's own port, known once bound
  std::string scheme;            // "http" or "https"
};

// The "/test/" addresses through which tests read the journal and the remote log and set
// faults. They answer only a loopback peer that names the loopback address and the
// service's port as Host and sends no sign of another site (Origin, Sec-Fetch-Site) or
// of a proxy; those that change state take only POST.
void RegisterTestRoutes(HttpServer& server, Storage& storage, TestControls& controls, ControlGuard guard);

}  // namespace refsvc
