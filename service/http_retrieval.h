#pragma once
// The program's one HTTP GET. An empty result means that nothing was received;
// failures go to the local log and to the session's internet state.
#include <string>

std::string RetrieveDataUrl(const std::string& url);

// Bounds every later request of the calling thread (RetrieveDataUrl, the reachability
// probe) to `totalMs` in all: connecting, sending and receiving together. 0 lifts the
// bound; a thread that never calls this keeps the longer default time-outs.
void LimitRequestsOfThisThread(unsigned totalMs);
