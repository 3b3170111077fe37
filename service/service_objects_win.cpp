#include "core/session_state.h"
#include "service/database.h"
#include "service/http_retrieval.h"
#include "service/service_base_url.h"
#include "service/service_connection.h"

namespace {

// With an unusable address setting nothing is asked anywhere: the program shows that it
// has no internet access.
std::string RetrieveFromService(const std::string& url) {
  if (ServiceBaseUrl().empty()) {
    g_session.internetState = kInternetUnreachable;
    return std::string();
  }
  return RetrieveDataUrl(url);
}

std::string RetrieveFromServiceNoting(const std::string& url, bool& answered) {
  answered = false;
  if (ServiceBaseUrl().empty()) {
    g_session.internetState = kInternetUnreachable;
    return std::string();
  }
  return RetrieveDataUrl(url, answered);
}

}  // namespace

ServiceConnection ProgramServiceConnection() { return ServiceConnection{&ServiceBaseUrl, &RetrieveFromService, &RetrieveFromServiceNoting};
}

CDatabase g_database{ProgramServiceConnection()};
