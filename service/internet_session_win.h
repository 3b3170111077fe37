#pragma once
// The WinINet session of a thread. Normally one InternetOpen call serves a whole
// application (InternetOpenA, Remarks), and requests made from one session let WinINet
// keep connections and TLS sessions alive between them. A thread that makes requests for
// its whole life holds an InternetSessionOfThisThread from its start to its end: every
// request of that thread in between shares one session, opened at the first request that
// needs it. A thread that holds none opens a session for each request.
//
// The owner is explicit, never a thread_local object: WinINet handles must not be closed
// from code that may run under the loader lock (DllMain, TLS callbacks at thread or
// process exit). Close is called on the owning thread at its documented end (the
// worker's body returning, the program's shutdown).
#include <windows.h>
#include <wininet.h>

#include <memory>

#include "core/unique_resource_win.h"

class InternetSessionOfThisThread {
 public:
  // Makes this the calling thread's session owner; none may be held already.
  InternetSessionOfThisThread();
  ~InternetSessionOfThisThread();  // Close()
  InternetSessionOfThisThread(const InternetSessionOfThisThread&) = delete;
  InternetSessionOfThisThread& operator=(const InternetSessionOfThisThread&) = delete;

  // Stops sharing and closes the session: later requests of the thread each open their
  // own. InternetCloseHandle closes that one handle, and every handle made from it must
  // already be closed ("HINTERNET Handles"), so this is for the owning thread with none of
  // its requests under way. A request still holding the session is a programming error:
  // it is logged, and the session is closed when that last lease ends instead of under
  // it. A second call does nothing.
  void Close();

  // Requests of this thread holding the shared session now.
  long LiveLeases() const;

 private:
  friend class InternetSessionLease;
  // Owned together with the leases: the handle closes with the last of them.
  std::shared_ptr<UniqueInternetHandle> session_ = std::make_shared<UniqueInternetHandle>();
  bool closed_ = false;
};

// The session one request uses: the thread's shared one, opened now if it is not yet
// (a failed opening is not kept: the next request tries again), else one of its own,
// closed with the lease.
class InternetSessionLease {
 public:
  InternetSessionLease() = default;
  InternetSessionLease(const InternetSessionLease&) = delete;
  InternetSessionLease& operator=(const InternetSessionLease&) = delete;

  // Agent "InetURL/1.0", the system's proxy settings, asynchronous, with `callback` as
  // its status callback (inherited by every handle made from it, InternetSetStatusCallback).
  [[nodiscard]] bool Open(INTERNET_STATUS_CALLBACK callback, DWORD& error);
  HINTERNET Get() const;

 private:
  UniqueInternetHandle own_;
  std::shared_ptr<UniqueInternetHandle> shared_;
};

// For tests: the function called in place of InternetOpenA (null restores it), to count
// openings or make one fail.
using InternetOpenFunction = HINTERNET(WINAPI*)(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR bypass,
                                                DWORD flags);
void SetInternetOpenFunction(InternetOpenFunction function);
