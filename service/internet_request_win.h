#pragma once
// One GET through WinINet in asynchronous mode, on the calling thread. Every step either
// completes at once or is waited for, never longer than what is left of the request's
// whole deadline: the limit of a thread that set one (LimitRequestsOfThisThread), else
// 45 s, within which the worker keeps WinINet's 15 s connect and 30 s send and receive
// time-outs; cut to what is left of the thread's RequestBudget while one lives. On a
// CThread, Stop ends the wait at once. A request that runs out or is stopped closes its
// handle once and touches it no more; what WinINet may still write
// or call back into lives until the handle's last callback (INTERNET_STATUS_HANDLE_CLOSING).
// Every step returns false on failure with the system error in `error`;
// ERROR_INTERNET_TIMEOUT only once the deadline has passed or the thread was stopped.
#include <windows.h>
#include <wininet.h>

#include <string>

#include "core/unique_resource_win.h"
#include "service/internet_session_win.h"

class InternetRequest {
 public:
  // The most one Read can ask for.
  static constexpr DWORD kMaxRead = 1024;

  InternetRequest();  // the deadline counts from here
  ~InternetRequest();
  InternetRequest(const InternetRequest&) = delete;
  InternetRequest& operator=(const InternetRequest&) = delete;

  // The session: the thread's shared one (InternetSessionOfThisThread), else one of the
  // request's own; agent "InetURL/1.0", the system's proxy settings.
  [[nodiscard]] bool OpenSession(DWORD& error);
  // Connects, sends a GET for `url` (http or https) that neither reads nor writes the
  // cache, and waits for the answer's headers.
  [[nodiscard]] bool Send(const std::string& url, DWORD& error);
  // The answer's HTTP status code; 0 when it cannot be had.
  DWORD StatusCode();
  // Up to `size` (at most kMaxRead) bytes of the body; 0 bytes read means the body has ended.
  // A failure leaves in `bytesRead` the bytes already copied to `buffer` before it.
  [[nodiscard]] bool Read(char* buffer, DWORD size, DWORD& bytesRead, DWORD& error);

  // True when the thread's request budget was spent before this request began (Send then
  // fails with ERROR_INTERNET_TIMEOUT without connecting, and nothing reached the service),
  // or when the budget took a real share of this request's limit and the request, failing
  // with `error`, timed out at the budget's end: either says nothing of the service.
  bool Deferred(DWORD error) const;

  // Requests whose WinINet side has not yet let go of them; for tests.
  static long Outstanding();

  struct Context;

 private:
  // Milliseconds left of the deadline; 0 once it has passed.
  DWORD Remaining() const;
  // True when no step may start: the deadline passed, or the thread was stopped.
  bool OutOfTime();
  // Waits for the step that returned ERROR_IO_PENDING; false (and ERROR_INTERNET_TIMEOUT)
  // when the deadline passed or the thread was stopped first.
  bool AwaitStep(DWORD& error);
  // The outcome of a step begun with BeginStep, taken straight after its call.
  bool FinishStep(BOOL madeAtOnce, DWORD& error);
  // Closes the request handle, once, and marks the request as given up.
  void GiveUp();
  HINTERNET OpenChild(HINTERNET opened, DWORD& error);
  // How many bytes of the body can be read without waiting, once some have come; 0 at
  // the end of the body.
  bool Available(DWORD& available, DWORD& error);

  const ULONGLONG start_;
  const DWORD deadlineMs_;
  const bool deferred_;
  const bool cutByBudget_;  // the budget's end came before the request's own limit
  const HANDLE cancel_;  // the calling CThread's stop signal, or null
  Context* context_;     // shared with WinINet's callbacks
  bool givenUp_ = false;
  // Declared so that they close request first, then connection, then a session of the
  // request's own.
  InternetSessionLease session_;
  UniqueInternetHandle connection_;
  UniqueInternetHandle request_;
};

// For tests: called with every address given to Send, on the requesting thread (null
// for none).
using RequestUrlObserver = void (*)(const std::string& url);
void SetRequestUrlObserver(RequestUrlObserver observer);
