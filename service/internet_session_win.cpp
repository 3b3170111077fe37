#include "service/internet_session_win.h"

#include <atomic>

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
  session_.Reset();
}

bool InternetSessionLease::Open(INTERNET_STATUS_CALLBACK callback, DWORD& error) {
  InternetSessionOfThisThread* owner = t_owner;
  if (owner == nullptr) {
    own_ = OpenSession(callback, error);
    return static_cast<bool>(own_);
  }
  if (!owner->session_) owner->session_ = OpenSession(callback, error);
  shared_ = owner->session_.Get();
  return shared_ != nullptr;
}

HINTERNET InternetSessionLease::Get() const { return shared_ != nullptr ? shared_ : own_.Get(); }
