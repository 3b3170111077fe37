#pragma once
// The service's address space: which path answers what.
#include <string>

namespace httplib {
class Server;
}

namespace refsvc {

class RequestJournal;
class Storage;

struct RouteSettings {
  std::string installerPath;           // empty: the download address explains instead
  std::string currentVersionOverride;  // empty: the stored version, else the built-in one
};

// The journal may be null. storage and journal must outlive the server's handlers.
void RegisterRoutes(httplib::Server& server, Storage& storage, const RouteSettings& settings,
                    RequestJournal* journal);

}  // namespace refsvc
