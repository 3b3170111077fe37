#pragma once
// The program's one HTTP GET. An empty result means that nothing was received;
// failures go to the local log and to the session's internet state.
#include <string>

std::string RetrieveDataUrl(const std::string& url);
