#pragma once
// One GET through WinINet on the calling thread. Its time-outs are set on the request
// handle itself, where Wine applies them too (Wine does not hand a session's receive
// time-out on to the request that InternetOpenUrl makes). On a thread that limited its
// requests (LimitRequestsOfThisThread) every blocking step gets only what is left of
// that limit, and a deadline closes the request handle once it has passed, which
// cancels a call still blocked on it where the time-outs do not reach (name resolution).
// Every step returns false on failure with the system error in `error`;
// ERROR_INTERNET_TIMEOUT once the limit has passed.
#include <windows.h>
#include <wininet.h>

#include <mutex>
#include <string>

#include "core/unique_resource_win.h"

class InternetRequest {
 public:
  InternetRequest();  // the limit counts from here
  ~InternetRequest();
  InternetRequest(const InternetRequest&) = delete;
  InternetRequest& operator=(const InternetRequest&) = delete;

  // The session: agent "InetURL/1.0", the system's proxy settings.
  [[nodiscard]] bool OpenSession(DWORD& error);
  // Connects, sends a GET for `url` (http or https) that bypasses the cache, and waits
  // for the answer's headers.
  [[nodiscard]] bool Send(const std::string& url, DWORD& error);
  // The answer's HTTP status code; 0 when it cannot be had.
  DWORD StatusCode();
  // Up to `size` bytes of the body; 0 bytes read means the body has ended.
  [[nodiscard]] bool Read(char* buffer, DWORD size, DWORD& bytesRead, DWORD& error);

 private:
  static void CALLBACK OnDeadline(PVOID self, BOOLEAN timerFired);
  // The request handle, or null once the deadline has passed.
  HINTERNET LiveRequest();
  // Milliseconds left of the limit (at least 1); the worker's defaults with no limit.
  DWORD Remaining(DWORD unlimited) const;
  DWORD Failure(DWORD error);

  const unsigned limitMs_;
  const ULONGLONG start_;
  HANDLE deadline_ = nullptr;
  std::mutex mutex_;  // guards expired_ and request_ against the deadline
  bool expired_ = false;
  // Declared so that they close request first, then connection, then session.
  UniqueInternetHandle session_;
  UniqueInternetHandle connection_;
  UniqueInternetHandle request_;
};
