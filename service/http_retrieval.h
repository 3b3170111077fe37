#pragma once
// The program's one HTTP GET. An empty result means that nothing was received;
// failures go to the local log and to the session's internet state.
#include <string>

std::string RetrieveDataUrl(const std::string& url);
// The same; `answered` turns false when nothing at all came back (no connection, no
// answer in time, a failed first read), as opposed to an answer of any status.
std::string RetrieveDataUrl(const std::string& url, bool& answered);

// What became of one request.
enum class RequestOutcome {
  kAnswered,  // an answer of any status came back
  kNoAnswer,  // sent, or tried, and nothing came back: the service counts as unreachable
  kDeferred,  // not sent, since the thread's budget was spent: says nothing of the service
};
// The same, telling a request that got no answer from one that was never sent. A deferred
// request leaves the internet state as it was and logs no error.
std::string RetrieveDataUrl(const std::string& url, RequestOutcome& outcome);

// How many of the calling thread's RetrieveDataUrl calls were deferred so far: a caller
// that sees it grow across a call repeats that call later rather than read its empty
// result as the service's answer.
unsigned DeferredRequestsOfThisThread();

// Bounds every later request of the calling thread (RetrieveDataUrl, the reachability
// probe) to `totalMs` in all: connecting, sending and receiving together. 0 gives back
// the default of a thread that never calls this: 45 s in all, within which connecting
// may take 15 s and sending or receiving 30 s.
void LimitRequestsOfThisThread(unsigned totalMs);

// While it lives, bounds the requests of the calling thread to `totalMs` in all, on top
// of each request's own limit: a request begun with little of it left gets only that
// much, and one begun when it is spent fails at once with ERROR_INTERNET_TIMEOUT (12002),
// before it connects (RequestOutcome::kDeferred). For a window's thread, one per message
// handled. A budget made while another lives (a message handled in a modal loop that a
// handler runs, such as a menu's) is its own, and the outer one counts on afterwards.
class RequestBudget {
 public:
  explicit RequestBudget(unsigned totalMs);
  ~RequestBudget();
  RequestBudget(const RequestBudget&) = delete;
  RequestBudget& operator=(const RequestBudget&) = delete;

 private:
  unsigned long long enclosingEnd_;  // the enclosing budget's end, 0 for none
};

// True while a RequestBudget of the calling thread lives and is spent: a request begun
// now would be deferred.
bool RequestBudgetOfThisThreadSpent();
// True while a RequestBudget of the calling thread lives with less than `ms` left.
bool RequestBudgetOfThisThreadBelow(unsigned ms);
