#include "service/internet_session_win.h"

#include <atomic>

#include "core/log.h"
#include "core/session_state.h"

namespace {

// Trivially destructible: nothing runs for it when a thread or the process ends.
thread_local InternetSessionOfThisThread* t_owner = nullptr;
std::atomic<InternetOpenFunction> g_open{nullptr};

UniqueInternetHandle OpenSession(INTERNET_STATUS_CALLBACK callback, DWORD& error) {
  const InternetOpenFunction open = g_open.load();
  UniqueInternetHandle session((open != nullptr ? open : &InternetOpenA)(
      "InetURL/1.0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC));
  if (!session) {
    error = GetLastError();
    return session;
  }
  if (InternetSetStatusCallbackA(session.Get(), callback) == INTERNET_INVALID_STATUS_CALLBACK) {
    error = GetLastError();
    session.Reset();
  }
  return session;
}

}  // namespace

void SetInternetOpenFunction(InternetOpenFunction function) { g_open = function; }

InternetSessionOfThisThread::InternetSessionOfThisThread() {
  if (t_owner == nullptr) t_owner = this;
}

InternetSessionOfThisThread::~InternetSessionOfThisThread() { Close(); }

void InternetSessionOfThisThread::Close() {
  if (closed_) return;
  closed_ = true;
  if (t_owner == this) t_owner = nullptr;
  const long leases = LiveLeases();
  if (leases > 0) {
    WriteLog(&g_session.logFile, LOG_ERROR,
             "InternetSessionOfThisThread::Close(): %li request(s) still hold the session; it closes after them",
             leases);
  }
  session_.reset();
}

long InternetSessionOfThisThread::LiveLeases() const { return session_ ? session_.use_count() - 1 : 0; }

bool InternetSessionLease::Open(INTERNET_STATUS_CALLBACK callback, DWORD& error) {
  InternetSessionOfThisThread* owner = t_owner;
  if (owner == nullptr) {
    own_ = OpenSession(callback, error);
    return static_cast<bool>(own_);
  }
  if (!*owner->session_) *owner->session_ = OpenSession(callback, error);
  if (!*owner->session_) return false;
  shared_ = owner->session_;
  return true;
}

HINTERNET InternetSessionLease::Get() const { return shared_ ? shared_->Get() : own_.Get(); }
