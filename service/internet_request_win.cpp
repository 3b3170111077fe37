#include "service/internet_request_win.h"

#include "service/http_retrieval.h"

namespace {

// Without a limit (the worker): a dead network must not hold the thread, or shutdown,
// for minutes.
constexpr DWORD kConnectTimeoutMs = 15000;
constexpr DWORD kReceiveTimeoutMs = 30000;

thread_local unsigned t_requestLimitMs = 0;

void SetTimeout(HINTERNET handle, DWORD option, DWORD milliseconds) {
  InternetSetOptionA(handle, option, &milliseconds, sizeof milliseconds);
}

}  // namespace

void LimitRequestsOfThisThread(unsigned totalMs) { t_requestLimitMs = totalMs; }

InternetRequest::InternetRequest() : limitMs_(t_requestLimitMs), start_(GetTickCount64()) {
  if (limitMs_ != 0 &&
      !CreateTimerQueueTimer(&deadline_, nullptr, &InternetRequest::OnDeadline, this, limitMs_, 0,
                             WT_EXECUTEONLYONCE)) {
    deadline_ = nullptr;  // the time-outs on the request handle still bound each step
  }
}

InternetRequest::~InternetRequest() {
  // INVALID_HANDLE_VALUE: returns only once a running deadline has finished.
  if (deadline_ != nullptr) DeleteTimerQueueTimer(nullptr, deadline_, INVALID_HANDLE_VALUE);
}

void CALLBACK InternetRequest::OnDeadline(PVOID self, BOOLEAN) {
  auto* request = static_cast<InternetRequest*>(self);
  std::lock_guard<std::mutex> lock(request->mutex_);
  request->expired_ = true;
  // Another thread may close the handle that a blocked call uses: that cancels the call
  // (InternetCloseHandle, Remarks). The owner makes no further call on it.
  request->request_.Reset();
}

HINTERNET InternetRequest::LiveRequest() {
  std::lock_guard<std::mutex> lock(mutex_);
  return expired_ ? nullptr : request_.Get();
}

DWORD InternetRequest::Remaining(DWORD unlimited) const {
  if (limitMs_ == 0) return unlimited;
  const ULONGLONG spent = GetTickCount64() - start_;
  return spent >= limitMs_ ? 1 : static_cast<DWORD>(limitMs_ - spent);
}

DWORD InternetRequest::Failure(DWORD error) {
  std::lock_guard<std::mutex> lock(mutex_);
  return expired_ ? static_cast<DWORD>(ERROR_INTERNET_TIMEOUT) : error;
}

bool InternetRequest::OpenSession(DWORD& error) {
  session_.Reset(InternetOpenA("InetURL/1.0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session_) error = GetLastError();
  return static_cast<bool>(session_);
}

bool InternetRequest::Send(const std::string& url, DWORD& error) {
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = 1;  // non-zero: point into `url`
  parts.dwUrlPathLength = 1;
  parts.dwExtraInfoLength = 1;
  if (!InternetCrackUrlA(url.c_str(), 0, 0, &parts)) {
    error = GetLastError();
    return false;
  }
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    error = ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    return false;
  }
  if (parts.lpszHostName == nullptr || parts.dwHostNameLength == 0) {
    error = ERROR_INTERNET_INVALID_URL;
    return false;
  }
  const std::string host(parts.lpszHostName, parts.dwHostNameLength);
  std::string object;
  if (parts.lpszUrlPath != nullptr) object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo != nullptr) object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (object.empty()) object = "/";

  connection_.Reset(InternetConnectA(session_.Get(), host.c_str(), parts.nPort, nullptr, nullptr,
                                     INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection_) {
    error = GetLastError();
    return false;
  }
  const DWORD flags = INTERNET_FLAG_RELOAD | (parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0);
  HINTERNET opened = HttpOpenRequestA(connection_.Get(), "GET", object.c_str(), nullptr, nullptr, nullptr, flags, 0);
  if (opened == nullptr) {
    error = GetLastError();
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    request_.Reset(opened);
    if (expired_) request_.Reset();
  }
  HINTERNET request = LiveRequest();
  if (request == nullptr) {
    error = ERROR_INTERNET_TIMEOUT;
    return false;
  }
  SetTimeout(request, INTERNET_OPTION_CONNECT_TIMEOUT, Remaining(kConnectTimeoutMs));
  SetTimeout(request, INTERNET_OPTION_SEND_TIMEOUT, Remaining(kReceiveTimeoutMs));
  SetTimeout(request, INTERNET_OPTION_RECEIVE_TIMEOUT, Remaining(kReceiveTimeoutMs));
  if (!HttpSendRequestA(request, nullptr, 0, nullptr, 0)) {
    error = Failure(GetLastError());
    return false;
  }
  return true;
}

DWORD InternetRequest::StatusCode() {
  DWORD status = 0;
  DWORD size = sizeof status;
  HINTERNET request = LiveRequest();
  if (request == nullptr ||
      !HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
    return 0;
  }
  return status;
}

bool InternetRequest::Read(char* buffer, DWORD size, DWORD& bytesRead, DWORD& error) {
  bytesRead = 0;
  HINTERNET request = LiveRequest();
  if (request == nullptr) {
    error = ERROR_INTERNET_TIMEOUT;
    return false;
  }
  if (limitMs_ != 0) SetTimeout(request, INTERNET_OPTION_RECEIVE_TIMEOUT, Remaining(kReceiveTimeoutMs));
  if (!InternetReadFile(request, buffer, size, &bytesRead)) {
    error = Failure(GetLastError());
    return false;
  }
  return true;
}
