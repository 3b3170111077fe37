#pragma once
// How the service classes reach the web service: the base address and the one HTTP GET.
// The program wires in ServiceBaseUrl and RetrieveDataUrl; tests wire in fakes.
#include <functional>
#include <string>

struct ServiceConnection {
  std::function<std::string()> baseUrl;
  // Returns the body; empty when nothing was received.
  std::function<std::string(const std::string& url)> httpGet;
};

// The program's own connection (Windows only): ServiceBaseUrl() and RetrieveDataUrl().
ServiceConnection ProgramServiceConnection();
