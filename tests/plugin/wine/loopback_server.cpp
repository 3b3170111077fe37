#include "loopback_server.h"

#include <windows.h>

#include <stdexcept>

namespace plugin_test {
namespace {

void SetReportBaseUrl(const std::wstring* url) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Corvanta", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot open HKCU\\Software\\Corvanta");
  }
  if (url != nullptr) {
    RegSetValueExW(key, L"ReportBaseUrl", 0, REG_SZ, reinterpret_cast<const BYTE*>(url->c_str()),
                   static_cast<DWORD>((url->size() + 1) * sizeof(wchar_t)));
  } else {
    RegDeleteValueW(key, L"ReportBaseUrl");
  }
  RegCloseKey(key);
}

}  // namespace

LoopbackServer::LoopbackServer() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (listener_ == INVALID_SOCKET || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("loopback server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
  const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(port_);
  SetReportBaseUrl(&url);
}

LoopbackServer::~LoopbackServer() {
  SetReportBaseUrl(nullptr);
  stop_ = true;
  thread_.join();
  closesocket(listener_);
  WSACleanup();
}

std::vector<std::string> LoopbackServer::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LoopbackServer::Serve() {
  while (!stop_) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(listener_, &ready);
    timeval wait{0, 100000};
    if (select(0, &ready, nullptr, nullptr, &wait) <= 0) continue;
    const SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    std::string request;
    char chunk[2048];
    int got = 0;
    while (request.find("\r\n\r\n") == std::string::npos && (got = recv(client, chunk, sizeof chunk, 0)) > 0) {
      request.append(chunk, static_cast<size_t>(got));
    }
    const size_t start = request.find(' ');
    const size_t end = request.find(' ', start + 1);
    if (start != std::string::npos && end != std::string::npos) {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request.substr(start + 1, end - start - 1));
    }
    static const char kAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    send(client, kAnswer, sizeof kAnswer - 1, 0);
    shutdown(client, SD_BOTH);
    closesocket(client);
  }
}

}  // namespace plugin_test
