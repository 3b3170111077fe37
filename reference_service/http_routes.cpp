#include "reference_service/http_routes.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "reference_service/api_methods.h"
#include "reference_service/client_address.h"
#include "reference_service/html_pages.h"
#include "reference_service/http_server.h"
#include "reference_service/request_journal.h"
#include "reference_service/request_query.h"
#include "reference_service/sign_in_guard.h"
#include "reference_service/storage.h"
#include "reference_service/test_controls.h"
#include "reference_service/write_budget.h"

namespace refsvc {
namespace {

constexpr char kHtmlType[] = "text/html; charset=utf-8";
constexpr char kProductId[] = "quillory";
constexpr char kTestPathPrefix[] = "/test/";
constexpr char kFaultHeader[] = "X-Quillory-Fault";

std::int64_t NowUtc() { return static_cast<std::int64_t>(std::time(nullptr)); }

void Reply(HttpResponse& response, const Answer& answer) {
  response.status = answer.status;
  if (answer.retryAfterSeconds > 0) response.SetHeader("Retry-After", std::to_string(answer.retryAfterSeconds));
  response.SetContent(answer.body, answer.contentType.c_str());
}

std::string CurrentVersion(Storage& storage, const RouteSettings& settings) {
  if (!settings.currentVersionOverride.empty()) return settings.currentVersionOverride;
  return storage.Setting("current_version").value_or(kDefaultCurrentVersion);
}

void ServeInstaller(Storage& storage, const RouteSettings& settings, const HttpRequest& request,
                    HttpResponse& response) {
  if (request.Param("id") != kProductId) {
    response.status = 404;
    response.SetContent(NotFoundPage(), kHtmlType);
    return;
  }
  // The file goes out as it is read, whole: a Range header is not honoured, so no
  // request gets more than the file's own size back.
  if (!settings.installerPath.empty() && std::ifstream(settings.installerPath, std::ios::binary)) {
    const std::string name = std::filesystem::path(settings.installerPath).filename().string();
    std::string safeName;
    for (char c : name) safeName += (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    response.SetHeader("Content-Disposition", "attachment; filename=\"" + safeName + "\"");
    response.contentType = "application/octet-stream";
    response.filePath = settings.installerPath;
    return;
  }
  response.SetContent(DownloadUnavailablePage(CurrentVersion(storage, settings)), kHtmlType);
}

std::string ClientOf(const ClientAddresses& clients, const HttpRequest& request) {
  return clients.ClientOf(request.remoteAddress, request.HeaderValues("X-Forwarded-For"));
}

// A write that needs no account, refused past its size or its client's budget; true
// when it was refused (and nothing is to be stored).
bool WriteRefused(WriteBudget& budget, const std::string& client, std::size_t size, std::size_t maxSize,
                  HttpResponse& response) {
  if (size > maxSize) {
    response.status = 413;
    response.SetContent("entry too large: at most " + std::to_string(maxSize) + " bytes", "text/plain; charset=utf-8");
    return true;
  }
  if (budget.Take(client)) return false;
  response.status = 429;
  response.SetHeader("Retry-After", std::to_string(budget.RetryAfterSeconds()));
  response.SetContent("Too many entries from this address; try again later.", "text/plain; charset=utf-8");
  return true;
}

// What the installer's plug-in reports (plugin/README.md, Upload_Info). Anything else in
// a report's query is not kept: a client could put an account id or an ID there, which
// would then lie in the database in the clear.
constexpr const char* kInstallationReportKeys[] = {"access", "action", "program", "version",
                                                   "major",  "minor",  "os",      "os_timestamp"};

void RecordInstallationReport(Storage& storage, WriteBudget& budget, const std::string& client,
                              const HttpRequest& request, HttpResponse& response) {
  nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
  for (const auto& [key, value] : request.params) {
    bool known = false;
    for (const char* reported : kInstallationReportKeys) known = known || key == reported;
    if (known && !parameters.contains(key)) parameters[key] = value;
  }
  std::string text = parameters.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  if (WriteRefused(budget, client, text.size(), kMaxInstallationReportBytes, response)) return;
  storage.AddInstallationReport(InstallationReport{NowUtc(), client, std::move(text)});
  response.SetContent(std::string(), "text/plain");
}

void RecordRemoteLog(Storage& storage, WriteBudget& budget, const std::string& client, const HttpRequest& request,
                     HttpResponse& response) {
  const QueryParams& params = request.params;
  if (ParamValue(params, "method") == "insert_log") {
    std::size_t size = 0;
    for (const char* key : {"app_name", "severity", "message", "app_version"}) size += ParamValue(params, key).size();
    if (WriteRefused(budget, client, size, kMaxRemoteLogEntryBytes, response)) return;
  }
  Reply(response, HandleWebLogsMethod(storage, params, NowUtc()));
}

// Answers a refused sign-in; false when it was not refused.
bool Refused(const SignInGuard& guard, SignInRefusal refusal, bool page, HttpResponse& response) {
  const char* reason = nullptr;
  switch (refusal) {
    case SignInRefusal::kNone:
      return false;
    case SignInRefusal::kClientThrottled:
      reason = "Too many failed sign-ins from this address; try again in a minute.";
      break;
    case SignInRefusal::kNetworkThrottled:
      reason = "Too many failed sign-ins from this network; try again in a few minutes.";
      break;
    case SignInRefusal::kEmailThrottled:
      reason = "Too many failed sign-ins for this e-mail address; try again later.";
      break;
    case SignInRefusal::kClientChecksThrottled:
      reason = "Too many sign-ins from this address; try again later.";
      break;
    case SignInRefusal::kNetworkChecksThrottled:
      reason = "Too many sign-ins from this network; try again later.";
      break;
    case SignInRefusal::kBusy:
      reason = "The service is busy; try again in a moment.";
      break;
    case SignInRefusal::kCheckFailed:
      reason = "The service could not check the ID just now; try again in a moment.";
      break;
  }
  response.status = refusal == SignInRefusal::kBusy || refusal == SignInRefusal::kCheckFailed ? 503 : 429;
  response.SetHeader("Retry-After", std::to_string(guard.RetryAfterSeconds(refusal)));
  if (page) {
    response.SetContent(AccountSignInPage(reason), kHtmlType);
  } else {
    response.SetContent(reason, "text/plain; charset=utf-8");
  }
  return true;
}

void ShowAccount(Storage& storage, SignInGuard& guard, const std::string& client, const HttpRequest& request,
                 HttpResponse& response) {
  const std::string email = request.Param("email");
  const std::string regId = request.Param("id");
  std::optional<std::string> accountId;
  if (!email.empty() && !regId.empty()) {
    const SignInRefusal refusal = guard.Attempt(client, email, [&] {
      const Storage::AccountCheck check = storage.CheckSignIn(email, regId);
      if (check.outcome == IdCheck::kMatch) accountId = check.accountId;
      return check.outcome;
    });
    if (Refused(guard, refusal, true, response)) return;
  }
  if (!accountId) {
    response.SetContent(AccountSignInPage("No account matches this e-mail address and ID."), kHtmlType);
    return;
  }
  response.SetContent(AccountListsPage(NormalizeEmail(email), storage.ItemsOf(*accountId)), kHtmlType);
}

void SignInByMethod(Storage& storage, SignInGuard& guard, const std::string& client, const HttpRequest& request,
                    HttpResponse& response) {
  const QueryParams& params = request.params;
  const bool isSignIn = ParamValue(params, "method") == "get_account_id" && !ParamValue(params, "reg_email").empty() &&
                        !ParamValue(params, "reg_id").empty();
  if (!isSignIn) {
    Reply(response, HandleWebAccountMethod(storage, params));
    return;
  }
  Answer answer;
  const SignInRefusal refusal = guard.Attempt(client, ParamValue(params, "reg_email"), [&] {
    answer = HandleWebAccountMethod(storage, params);
    return answer.idCheck;
  });
  if (!Refused(guard, refusal, false, response)) Reply(response, answer);
}

JournalEntry JournalEntryOf(const HttpRequest& request) {
  const std::size_t query = request.target.find('?');
  return JournalEntry{request.method, request.path,
                      query == std::string::npos
                          ? OrderedParams()
                          : RedactCredentials(request.path,
                                              DecodeQuery(std::string_view(request.target).substr(query + 1)))};
}

// Journals the request and applies its method's fault; true when the fault, or a journal
// that could not be written, answered.
bool BeforeRouting(RequestJournal* journal, TestControls* controls, const HttpRequest& request,
                   HttpResponse& response) {
  if (controls && request.path.rfind(kTestPathPrefix, 0) == 0) return false;  // the controls' own traffic
  if (journal && !journal->Append(RedactTarget(request.target))) {
    // Nothing is done that the journal does not show.
    response.status = 500;
    return true;
  }
  if (!controls) return false;
  JournalEntry entry = JournalEntryOf(request);
  const std::string method = ServiceMethodOf(entry.path, entry.params);
  controls->Record(std::move(entry));
  if (method.empty()) return false;
  const std::optional<Fault> fault = controls->FaultFor(method);
  if (!fault) return false;
  if (fault->delayMs > 0) controls->Delay(fault->delayMs);
  if (!fault->status) return false;
  response.status = *fault->status;
  response.SetHeader(kFaultHeader, "1");
  response.SetContent(fault->body, "text/plain; charset=utf-8");
  return true;
}

}  // namespace

void RegisterRoutes(HttpServer& server, Storage& storage, const RouteSettings& settings,
                    RequestJournal* journal, TestControls* controls, SignInGuard& guard,
                    const ClientAddresses& clients, WriteBudgets budgets) {
  using Request = HttpRequest;
  using Response = HttpResponse;

  server.BeforeRouting([journal, controls](const Request& request, Response& response) {
    return BeforeRouting(journal, controls, request, response);
  });
  server.AfterRouting([](const Request&, Response& response) {
    // A fault's answer goes out exactly as the test set it.
    if (response.HasHeader(kFaultHeader)) return;
    if (response.status == 404 && response.body.empty()) response.SetContent(NotFoundPage(), kHtmlType);
  });

  server.Get("/access/api/quillory.php", [&storage, budgets](const Request& request, Response& response) {
    Reply(response, HandleQuilloryMethod(storage, &budgets.accountWrites, request.params, NowUtc()));
  });
  server.Get("/access/api/web-account.php", [&storage, &guard, &clients](const Request& request, Response& response) {
    SignInByMethod(storage, guard, ClientOf(clients, request), request, response);
  });
  server.Get("/access/api/web-logs.php", [&storage, &clients, budgets](const Request& request, Response& response) {
    RecordRemoteLog(storage, budgets.remoteLog, ClientOf(clients, request), request, response);
  });
  server.Get("/access/internet-check.php", [](const Request&, Response& response) {
    response.SetContent("ok", "text/plain");
  });
  server.Get("/access/get-current-version.php", [&storage, settings](const Request&, Response& response) {
    // The client compares the body byte for byte with its own version: no line end.
    response.SetContent(CurrentVersion(storage, settings), "text/plain");
  });
  server.Get("/access/get-file.php", [&storage, settings](const Request& request, Response& response) {
    ServeInstaller(storage, settings, request, response);
  });
  server.Get("/accessInfo.php", [&storage, &clients, budgets](const Request& request, Response& response) {
    RecordInstallationReport(storage, budgets.installationReports, ClientOf(clients, request), request, response);
  });
  server.Get("/", [](const Request&, Response& response) { response.Redirect("/quillory/"); });
  server.Get("/quillory/", [&storage, settings](const Request&, Response& response) {
    response.SetContent(ProductPage(CurrentVersion(storage, settings)), kHtmlType);
  });
  server.Get("/account/", [](const Request&, Response& response) {
    response.SetContent(AccountSignInPage(std::string()), kHtmlType);
  });
  // Sign-in travels in a form body so that the ID stays out of addresses and the journal.
  server.Post("/account/", [&storage, &guard, &clients](const Request& request, Response& response) {
    ShowAccount(storage, guard, ClientOf(clients, request), request, response);
  });
}

}  // namespace refsvc
