#include "service/internet_probe_win.h"

#include "service/internet_request_win.h"

bool ProbeServiceReachable(const std::string& checkUrl) {
  InternetRequest request;
  DWORD error = 0;
  return request.OpenSession(error) && request.Send(checkUrl, error);
}
