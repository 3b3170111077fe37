#include "service/internet_request_win.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/thread_win.h"
#include "service/http_retrieval.h"

// What a request shares with WinINet's status callback, which may run on another thread,
// during a call or after the request has given up. Counted: one reference for the
// request object, one taken for each handle it opens with itself as context. A handle's
// INTERNET_STATUS_HANDLE_CLOSING, its last callback (InternetCloseHandle, Remarks),
// drops that reference only for a handle in `handles`: WinINet also sends it for a handle
// it made and dropped inside a failing call, which holds none.
struct InternetRequest::Context {
  std::atomic<long> references{1};
  UniqueHandle stepDone{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::mutex mutex;  // guards the fields below against the callback
  bool pending = false;
  DWORD_PTR result = 0;  // INTERNET_ASYNC_RESULT of the pending step
  DWORD error = 0;
  bool opening = false;         // a handle's reference is taken and its fate not yet known
  HINTERNET created = nullptr;  // announced by INTERNET_STATUS_HANDLE_CREATED while opening
  bool abandoned = false;       // the request gave up: whatever handle still arrives is closed
  std::vector<HINTERNET> handles;  // each holds one reference
  // A pending read writes here when it completes, perhaps after the request gave up.
  char buffer[kMaxRead];
  DWORD bytesRead = 0;
  DWORD available = 0;
};

namespace {

std::atomic<RequestUrlObserver> g_requestUrlObserver{nullptr};

using Context = InternetRequest::Context;

// The whole deadline of a worker request, and WinINet's own time-outs within it: a dead
// network or a server that trickles must not hold the thread, or shutdown, for minutes.
constexpr DWORD kWholeDeadlineMs = 45000;
constexpr DWORD kConnectTimeoutMs = 15000;
constexpr DWORD kReceiveTimeoutMs = 30000;

thread_local unsigned t_requestLimitMs = 0;
// When the budget of the thread's current message ends (GetTickCount64), 0 for none.
thread_local ULONGLONG t_budgetEnd = 0;
std::atomic<long> g_outstanding{0};

void Release(Context* context) {
  if (--context->references == 0) {
    delete context;
    --g_outstanding;
  }
}

// Called under the mutex. The handle now holds the reference taken for it.
void Record(Context* context, HINTERNET handle) {
  context->opening = false;
  if (std::find(context->handles.begin(), context->handles.end(), handle) == context->handles.end()) {
    context->handles.push_back(handle);
  }
}

// Called under the mutex, once the fate of a handle the request gave up on is known:
// returns what the caller must close after unlocking (its HANDLE_CLOSING then drops the
// reference), or sets `release` when no handle was made, so no callback will drop it.
HINTERNET SettleAbandoned(Context* context, HINTERNET arrived, bool& release) {
  if (arrived != nullptr) {
    Record(context, arrived);
    return arrived;
  }
  context->opening = false;
  release = context->created == nullptr;
  return nullptr;
}

void CALLBACK OnStatus(HINTERNET handle, DWORD_PTR contextValue, DWORD status, LPVOID info, DWORD infoLength) {
  auto* context = reinterpret_cast<Context*>(contextValue);
  if (context == nullptr) return;
  try {
    const auto* result = info != nullptr && infoLength >= sizeof(INTERNET_ASYNC_RESULT)
                             ? static_cast<const INTERNET_ASYNC_RESULT*>(info)
                             : nullptr;
    HINTERNET close = nullptr;
    bool release = false;
    {
      std::lock_guard<std::mutex> lock(context->mutex);
      if (status == INTERNET_STATUS_REQUEST_COMPLETE && result != nullptr) {
        if (!context->pending) return;  // a step the request no longer waits for
        context->pending = false;
        if (context->abandoned) {
          if (context->opening) close = SettleAbandoned(context, reinterpret_cast<HINTERNET>(result->dwResult), release);
        } else {
          context->result = result->dwResult;
          context->error = result->dwError;
          SetEvent(context->stepDone.Get());
        }
      } else if (status == INTERNET_STATUS_HANDLE_CREATED && info != nullptr && infoLength >= sizeof(HINTERNET) &&
                 context->opening) {
        // The new handle may be closed from another thread while its call still runs
        // (InternetStatusCallback, INTERNET_STATUS_HANDLE_CREATED). Its page names the
        // information an HINTERNET; WinINet passes an INTERNET_ASYNC_RESULT whose first
        // member is that handle, so reading the first pointer-sized value serves both.
        HINTERNET created = nullptr;
        std::memcpy(&created, info, sizeof created);
        context->created = created;
        if (context->abandoned) {
          close = SettleAbandoned(context, created, release);
        } else {
          context->handles.push_back(created);
        }
      } else if (status == INTERNET_STATUS_HANDLE_CLOSING) {
        const auto at = std::find(context->handles.begin(), context->handles.end(), handle);
        if (at != context->handles.end()) {
          context->handles.erase(at);
          release = true;
        }
      }
    }
    // Outside the lock: closing may call back at once, and the release may free the context.
    if (close != nullptr) {
      InternetCloseHandle(close);
    } else if (release) {
      Release(context);
    }
  } catch (...) {
    // Nothing may leave a callback that WinINet runs.
  }
}

// A handle-opening call follows: its handle's reference is taken.
void BeginOpen(Context* context) {
  ++context->references;
  std::lock_guard<std::mutex> lock(context->mutex);
  context->opening = true;
  context->created = nullptr;
}

void BeginStep(Context* context) {
  std::lock_guard<std::mutex> lock(context->mutex);
  context->pending = true;
  context->result = 0;
  context->error = 0;
  ResetEvent(context->stepDone.Get());
}

// The step returned without ERROR_IO_PENDING: no completion is waited for.
void EndStepAtOnce(Context* context) {
  std::lock_guard<std::mutex> lock(context->mutex);
  context->pending = false;
  ResetEvent(context->stepDone.Get());
}

void SetTimeout(HINTERNET handle, DWORD option, DWORD milliseconds) {
  InternetSetOptionA(handle, option, &milliseconds, sizeof milliseconds);
}

// WinINet's own time-outs are set to what is left and may fire a timer tick before ours.
constexpr DWORD kDeadlineSlackMs = 100;
// A request counts as cut by the budget only when the budget took at least this much of
// its own limit: the tick count moves by 10-16 ms steps on Windows (GetTickCount64,
// Remarks), so where limit and budget are equal a mere step must not turn a request that
// got no answer into one that was deferred.
constexpr DWORD kBudgetShareMs = 1000;

DWORD RequestLimitMs() { return t_requestLimitMs != 0 ? t_requestLimitMs : kWholeDeadlineMs; }

// The request's own limit, cut to what is left of the thread's budget.
DWORD RequestDeadlineMs(ULONGLONG now) {
  const DWORD limit = RequestLimitMs();
  if (t_budgetEnd == 0) return limit;
  return t_budgetEnd <= now ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(limit, t_budgetEnd - now));
}

}  // namespace

void LimitRequestsOfThisThread(unsigned totalMs) { t_requestLimitMs = totalMs; }

RequestBudget::RequestBudget(unsigned totalMs) : enclosingEnd_(t_budgetEnd) {
  // Never 0, which would mean no budget at all.
  t_budgetEnd = std::max<ULONGLONG>(GetTickCount64() + totalMs, 1);
}

RequestBudget::~RequestBudget() { t_budgetEnd = enclosingEnd_; }

bool RequestBudgetOfThisThreadSpent() { return RequestBudgetOfThisThreadBelow(1); }

bool RequestBudgetOfThisThreadBelow(unsigned ms) {
  return t_budgetEnd != 0 && t_budgetEnd < GetTickCount64() + ms;
}

InternetRequest::InternetRequest()
    : start_(GetTickCount64()),
      deadlineMs_(RequestDeadlineMs(start_)),
      deferred_(deadlineMs_ == 0 && t_budgetEnd != 0),
      cutByBudget_(t_budgetEnd != 0 && deadlineMs_ + kBudgetShareMs <= RequestLimitMs()),
      cancel_(CThread::StopSignalOfThisThread()),
      context_(new Context) {
  ++g_outstanding;
}

InternetRequest::~InternetRequest() {
  request_.Reset();
  connection_.Reset();
  Release(context_);
}

bool InternetRequest::Deferred(DWORD error) const {
  return deferred_ || (cutByBudget_ && error == ERROR_INTERNET_TIMEOUT && Remaining() <= kDeadlineSlackMs);
}

long InternetRequest::Outstanding() { return g_outstanding; }

DWORD InternetRequest::Remaining() const {
  const ULONGLONG spent = GetTickCount64() - start_;
  return spent >= deadlineMs_ ? 0 : static_cast<DWORD>(deadlineMs_ - spent);
}

bool InternetRequest::OutOfTime() {
  if (!givenUp_ && (Remaining() == 0 || (cancel_ != nullptr && WaitForSingleObject(cancel_, 0) == WAIT_OBJECT_0))) {
    GiveUp();
  }
  return givenUp_;
}

void InternetRequest::GiveUp() {
  givenUp_ = true;
  // Closing cancels a step that returned ERROR_IO_PENDING; the handle is used no more
  // (InternetCloseHandle, Remarks).
  request_.Reset();
  // A handle still being opened is closed by whoever learns of it last: here if it has
  // already come, else the callback when it comes.
  HINTERNET close = nullptr;
  bool release = false;
  {
    std::lock_guard<std::mutex> lock(context_->mutex);
    context_->abandoned = true;
    if (context_->opening) {
      if (!context_->pending) {
        close = SettleAbandoned(context_, reinterpret_cast<HINTERNET>(context_->result), release);
      } else if (context_->created != nullptr) {
        close = SettleAbandoned(context_, context_->created, release);
      }
    }
  }
  if (close != nullptr) {
    InternetCloseHandle(close);
  } else if (release) {
    Release(context_);  // the request's own reference is still held
  }
}

bool InternetRequest::AwaitStep(DWORD& error) {
  const HANDLE waits[2] = {context_->stepDone.Get(), cancel_};
  // The step's own event comes first: a step that ended in time keeps its own result.
  const DWORD waited = WaitForMultipleObjects(cancel_ != nullptr ? 2 : 1, waits, FALSE, Remaining());
  if (waited == WAIT_OBJECT_0) {
    std::lock_guard<std::mutex> lock(context_->mutex);
    if (context_->result != 0) return true;
    error = context_->error;
    return false;
  }
  error = waited == WAIT_FAILED ? GetLastError() : ERROR_INTERNET_TIMEOUT;
  GiveUp();
  return false;
}

// The result of a step begun with BeginStep: made at once, or pending and waited for, or
// failed with its own error. Called straight after the step, for its GetLastError.
bool InternetRequest::FinishStep(BOOL madeAtOnce, DWORD& error) {
  if (madeAtOnce) {
    EndStepAtOnce(context_);
    return true;
  }
  const DWORD failure = GetLastError();
  if (failure == ERROR_IO_PENDING) return AwaitStep(error);
  EndStepAtOnce(context_);
  error = failure;
  return false;
}

// The result of a call that opens a handle with context_ as its context, after BeginOpen.
HINTERNET InternetRequest::OpenChild(HINTERNET opened, DWORD& error) {
  const DWORD failure = opened != nullptr ? ERROR_SUCCESS : GetLastError();
  if (opened == nullptr && failure == ERROR_IO_PENDING) {
    // Seen with no HTTP handle, but allowed: the handle comes in the completion.
    if (AwaitStep(error)) opened = reinterpret_cast<HINTERNET>(context_->result);
    // Given up: GiveUp or the callback closes the handle, or drops its reference.
    if (givenUp_) return nullptr;
  } else {
    EndStepAtOnce(context_);
    if (opened == nullptr) error = failure;
  }
  bool release = false;
  {
    std::lock_guard<std::mutex> lock(context_->mutex);
    if (opened != nullptr) {
      Record(context_, opened);
    } else {
      context_->opening = false;
      // A handle announced and then dropped inside the call is recorded: its own
      // HANDLE_CLOSING drops the reference.
      release = context_->created == nullptr;
    }
  }
  if (release) Release(context_);
  return opened;
}

bool InternetRequest::OpenSession(DWORD& error) {
  if (!context_->stepDone) {
    error = GetLastError();
    return false;
  }
  // Handles made from the session inherit its callback (InternetSetStatusCallback); each
  // request's own handles carry its context.
  return session_.Open(&OnStatus, error);
}

void SetRequestUrlObserver(RequestUrlObserver observer) { g_requestUrlObserver = observer; }

bool InternetRequest::Send(const std::string& url, DWORD& error) {
  if (const RequestUrlObserver observer = g_requestUrlObserver.load()) observer(url);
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

  // A non-zero context: WinINet makes no callbacks, and so no asynchronous completion,
  // for a handle whose context is 0 (InternetStatusCallback).
  const auto contextValue = reinterpret_cast<DWORD_PTR>(context_);
  if (OutOfTime()) {
    error = ERROR_INTERNET_TIMEOUT;
    return false;
  }
  BeginOpen(context_);
  BeginStep(context_);
  connection_.Reset(OpenChild(InternetConnectA(session_.Get(), host.c_str(), parts.nPort, nullptr, nullptr,
                                               INTERNET_SERVICE_HTTP, 0, contextValue),
                              error));
  if (!connection_) return false;

  // RELOAD: never answered from the cache. NO_CACHE_WRITE: the address (the sign-in's
  // carries the ID) and the answer are not stored in the user's cache either.
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                      (parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0);
  BeginOpen(context_);
  BeginStep(context_);
  request_.Reset(OpenChild(
      HttpOpenRequestA(connection_.Get(), "GET", object.c_str(), nullptr, nullptr, nullptr, flags, contextValue),
      error));
  if (!request_) return false;

  SetTimeout(request_.Get(), INTERNET_OPTION_CONNECT_TIMEOUT, std::min(kConnectTimeoutMs, Remaining()));
  SetTimeout(request_.Get(), INTERNET_OPTION_SEND_TIMEOUT, std::min(kReceiveTimeoutMs, Remaining()));
  SetTimeout(request_.Get(), INTERNET_OPTION_RECEIVE_TIMEOUT, std::min(kReceiveTimeoutMs, Remaining()));
  if (OutOfTime()) {
    error = ERROR_INTERNET_TIMEOUT;
    return false;
  }
  BeginStep(context_);
  return FinishStep(HttpSendRequestA(request_.Get(), nullptr, 0, nullptr, 0), error);
}

DWORD InternetRequest::StatusCode() {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (givenUp_ || !request_ ||
      !HttpQueryInfoA(request_.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
    return 0;
  }
  return status;
}

// Fills the buffer as a blocking InternetReadFile does (all that was asked for, unless
// the body ends first), but asks WinINet each time for no more than has arrived: a read
// of more waits for all of it (InternetReadFile, Remarks), and a read still pending in
// WinINet after the request gave up would keep a trickling connection open until then.
bool InternetRequest::Read(char* buffer, DWORD size, DWORD& bytesRead, DWORD& error) {
  bytesRead = 0;
  size = std::min(size, kMaxRead);
  while (bytesRead < size) {
    DWORD available = 0;
    if (!Available(available, error)) return false;
    if (available == 0) return true;  // the body has ended
    const DWORD wanted = std::min(size - bytesRead, available);
    BeginStep(context_);
    context_->bytesRead = 0;
    // With INTERNET_FLAG_ASYNC a read may still complete at once, or pend
    // (InternetReadFile, Remarks).
    if (!FinishStep(InternetReadFile(request_.Get(), context_->buffer, wanted, &context_->bytesRead), error)) {
      return false;
    }
    const DWORD got = std::min(context_->bytesRead, wanted);
    if (got == 0) return true;
    std::memcpy(buffer + bytesRead, context_->buffer, got);
    bytesRead += got;
  }
  return true;
}

bool InternetRequest::Available(DWORD& available, DWORD& error) {
  // The count is what a following read gets at once (InternetQueryDataAvailable,
  // Remarks); a pending query is asked again once its completion says data has come.
  for (;;) {
    if (!request_ || OutOfTime()) {
      error = ERROR_INTERNET_TIMEOUT;
      return false;
    }
    SetTimeout(request_.Get(), INTERNET_OPTION_RECEIVE_TIMEOUT, std::min(kReceiveTimeoutMs, Remaining()));
    BeginStep(context_);
    context_->available = 0;
    const BOOL atOnce = InternetQueryDataAvailable(request_.Get(), &context_->available, 0, 0);
    if (!FinishStep(atOnce, error)) return false;
    if (atOnce) {
      available = context_->available;
      return true;
    }
  }
}
