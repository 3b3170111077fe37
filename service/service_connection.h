#pragma once
// How the service classes reach the web service: the base address and the one HTTP GET.
// The program wires in ServiceBaseUrl and RetrieveDataUrl; tests wire in fakes.
#include <functional>
#include <string>
#include <utility>

struct ServiceConnection {
  using HttpGet = std::function<std::string(const std::string& url)>;
  using HttpGetNoting = std::function<std::string(const std::string& url, bool& answered)>;
  ServiceConnection(std::function<std::string()> base, HttpGet get, HttpGetNoting getNoting = nullptr)
      : baseUrl(std::move(base)), httpGet(std::move(get)), httpGetNoting(std::move(getNoting)) {}

  std::function<std::string()> baseUrl;
  // Returns the body; empty when nothing was received.
  std::function<std::string(const std::string& url)> httpGet;
  // The same, saying in `answered` whether anything came back at all. May be empty: then
  // httpGet serves, and every request counts as answered.
  std::function<std::string(const std::string& url, bool& answered)> httpGetNoting;
};

// The program's own connection (Windows only): ServiceBaseUrl() and RetrieveDataUrl().
ServiceConnection ProgramServiceConnection();
