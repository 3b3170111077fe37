#include <windows.h>
#include <wininet.h>

#include "core/log.h"
#include "core/session_state.h"
#include "core/unique_resource_win.h"
#include "service/http_retrieval.h"

namespace {

constexpr DWORD kReadChunk = 1024;
// A dead network must not hold the caller (or shutdown) for minutes.
constexpr DWORD kConnectTimeoutMs = 15000;
constexpr DWORD kReceiveTimeoutMs = 30000;

void SetTimeout(HINTERNET handle, DWORD option, DWORD milliseconds) {
  InternetSetOptionA(handle, option, &milliseconds, sizeof milliseconds);
}

}  // namespace

std::string RetrieveDataUrl(const std::string& url) {
  std::string result;
  char buffer[kReadChunk + 1] = {};

  UniqueInternetHandle root(InternetOpenA("InetURL/1.0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!root) {
    g_session.internetState = kInternetUnreachable;
    WriteLog(&g_session.logFile, LOG_ERROR, "RetrieveDataUrl(): InternetOpen() failed [%i]",
             static_cast<int>(GetLastError()));
    return result;
  }
  SetTimeout(root.Get(), INTERNET_OPTION_CONNECT_TIMEOUT, kConnectTimeoutMs);
  SetTimeout(root.Get(), INTERNET_OPTION_SEND_TIMEOUT, kReceiveTimeoutMs);
  SetTimeout(root.Get(), INTERNET_OPTION_RECEIVE_TIMEOUT, kReceiveTimeoutMs);

  // Declared after `root` so that the request handle is closed first.
  UniqueInternetHandle request(InternetOpenUrlA(root.Get(), url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0));
  if (!request) {
    g_session.internetState = kInternetUnreachable;
    WriteLog(&g_session.logFile, LOG_ERROR, "RetrieveDataUrl(): InternetOpenUrl() failed [%i]",
             static_cast<int>(GetLastError()));
    return result;
  }

  DWORD status = 0;
  DWORD statusSize = sizeof status;
  HttpQueryInfoA(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &statusSize, nullptr);
  if (status < 200 || status > 299) {
    WriteLog(&g_session.logFile, LOG_ERROR, "RetrieveDataUrl(): InternetReadFile() failed [status code = %i]",
             static_cast<int>(status));
    return result;
  }

  DWORD bytesRead = 0;
  if (!InternetReadFile(request.Get(), buffer, kReadChunk, &bytesRead)) {
    g_session.internetState = kInternetUnreachable;
    WriteLog(&g_session.logFile, LOG_ERROR, "RetrieveDataUrl(): InternetReadFile() failed [%i]",
             static_cast<int>(GetLastError()));
    return result;
  }
  g_session.internetState = kInternetReachable;
  while (bytesRead != 0) {
    buffer[bytesRead] = '\0';
    result += buffer;  // up to the first zero byte of this read
    if (!InternetReadFile(request.Get(), buffer, kReadChunk, &bytesRead)) {
      WriteLog(&g_session.logFile, LOG_ERROR, "RetrieveDataUrl(): InternetReadFile() failed [%i]",
               static_cast<int>(GetLastError()));
      break;
    }
  }
  return result;
}
