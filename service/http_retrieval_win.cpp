#include <windows.h>
#include <wininet.h>

#include "core/log.h"
#include "core/session_state.h"
#include "service/http_retrieval.h"
#include "service/internet_request_win.h"

namespace {
constexpr DWORD kReadChunk = 1024;
}  // namespace

std::string RetrieveDataUrl(const std::string& url) {
  bool answered = false;
  return RetrieveDataUrl(url, answered);
}

std::string RetrieveDataUrl(const std::string& url, bool& answered) {
  std::string result;
  answered = false;
  char buffer[kReadChunk + 1] = {};

  InternetRequest request;
  DWORD error = 0;
  if (!request.OpenSession(error)) {
    g_session.internetState = kInternetUnreachable;
    WriteLog(&g_session.logFile, LOG_ERROR, "RetrieveDataUrl(): InternetOpen() failed [%i]", static_cast<int>(error));
    return result;
  }
  if (!request.Send(url, error)) {
    g_session.internetState = kInternetUnreachable;
    WriteLog(&g_session.logFile, LOG_ERROR, "RetrieveDataUrl(): InternetOpenUrl() failed [%i]",
             static_cast<int>(error));
    return result;
  }

  const DWORD status = request.StatusCode();
  answered = true;
  if (status < 200 || status > 299) {
    WriteLog(&g_session.logFile, LOG_ERROR, "RetrieveDataUrl(): InternetReadFile() failed [status code = %i]",
             static_cast<int>(status));
    return result;
  }

  DWORD bytesRead = 0;
  if (!request.Read(buffer, kReadChunk, bytesRead, error)) {
    answered = false;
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
