#include <windows.h>
#include <wininet.h>

#include "core/log.h"
#include "core/session_state.h"
#include "service/http_retrieval.h"
#include "service/internet_request_win.h"

namespace {
constexpr DWORD kReadChunk = 1024;

// How many of the calling thread's requests its message budgets deferred.
thread_local unsigned t_deferredRequests = 0;

std::string Retrieve(const std::string& url, RequestOutcome& outcome);
}  // namespace

unsigned DeferredRequestsOfThisThread() { return t_deferredRequests; }

std::string RetrieveDataUrl(const std::string& url) {
  bool answered = false;
  return RetrieveDataUrl(url, answered);
}

std::string RetrieveDataUrl(const std::string& url, bool& answered) {
  RequestOutcome outcome = RequestOutcome::kNoAnswer;
  std::string result = RetrieveDataUrl(url, outcome);
  answered = outcome == RequestOutcome::kAnswered;
  return result;
}

std::string RetrieveDataUrl(const std::string& url, RequestOutcome& outcome) {
  std::string result = Retrieve(url, outcome);
  if (outcome == RequestOutcome::kDeferred) ++t_deferredRequests;
  return result;
}

namespace {

std::string Retrieve(const std::string& url, RequestOutcome& outcome) {
  std::string result;
  outcome = RequestOutcome::kNoAnswer;
  char buffer[kReadChunk + 1] = {};

  InternetRequest request;
  DWORD error = 0;
  if (!request.OpenSession(error)) {
    g_session.internetState = kInternetUnreachable;
    WriteLog(&g_session.logFile, LOG_ERROR, "RetrieveDataUrl(): InternetOpen() failed [%i]", static_cast<int>(error));
    return result;
  }
  if (!request.Send(url, error)) {
    if (request.Deferred(error)) {
      // Nothing was sent: the service may be as reachable as before, and the caller does
      // the work at a later message.
      outcome = RequestOutcome::kDeferred;
      WriteLog(&g_session.logFile, LOG_TRACE, "RetrieveDataUrl(): deferred, the message's request budget is spent");
      return result;
    }
    g_session.internetState = kInternetUnreachable;
    WriteLog(&g_session.logFile, LOG_ERROR, "RetrieveDataUrl(): InternetOpenUrl() failed [%i]",
             static_cast<int>(error));
    return result;
  }

  const DWORD status = request.StatusCode();
  outcome = RequestOutcome::kAnswered;
  if (status < 200 || status > 299) {
    WriteLog(&g_session.logFile, LOG_ERROR, "RetrieveDataUrl(): InternetReadFile() failed [status code = %i]",
             static_cast<int>(status));
    return result;
  }

  DWORD bytesRead = 0;
  if (!request.Read(buffer, kReadChunk, bytesRead, error)) {
    outcome = RequestOutcome::kNoAnswer;
    g_session.internetState = kInternetUnreachable;
    WriteLog(&g_session.logFile, LOG_ERROR, "RetrieveDataUrl(): InternetReadFile() failed [%i]",
             static_cast<int>(error));
    return result;
  }
  g_session.internetState = kInternetReachable;
  for (;;) {
    if (bytesRead == 0) return result;
    buffer[bytesRead] = '\0';
    result += buffer;  // up to the first zero byte of this read
    const bool read = request.Read(buffer, kReadChunk, bytesRead, error);
    if (!read) {
      // A later read that fails keeps all that came, the part of its own already copied too.
      buffer[bytesRead] = '\0';
      result += buffer;
      WriteLog(&g_session.logFile, LOG_ERROR, "RetrieveDataUrl(): InternetReadFile() failed [%i]",
               static_cast<int>(error));
      return result;
    }
  }
}

}  // namespace
