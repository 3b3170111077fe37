#pragma once
// The program's one HTTP GET. An empty result means that nothing was received;
// failures go to the local log and to the session's internet state.
#include <string>

std::string RetrieveDataUrl(const std::string& url);
// The same; `answered` turns false when nothing at all came back (no connection, no
// answer in time, a failed first read), as opposed to an answer of any status.
std::string RetrieveDataUrl(const std::string& url, bool& answered);

// Bounds every later request of the calling thread (RetrieveDataUrl, the reachability
// probe) to `totalMs` in all: connecting, sending and receiving together. 0 gives back
// the default of a thread that never calls this: 45 s in all, within which connecting
// may take 15 s and sending or receiving 30 s.
void LimitRequestsOfThisThread(unsigned totalMs);
