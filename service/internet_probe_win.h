#pragma once
// Whether the web service can be reached again: opens its check address and reads
// nothing of the answer.
#include <string>

bool ProbeServiceReachable(const std::string& checkUrl);
