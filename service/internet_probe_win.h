#pragma once
// Whether the web service can be reached again: opens its check address and reads
// nothing of the answer. Bounded like every request of the calling thread
// (LimitRequestsOfThisThread).
#include <string>

bool ProbeServiceReachable(const std::string& checkUrl);
