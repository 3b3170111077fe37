#pragma once
// The service's address space: which path answers what.
#include <string>

namespace httplib {
class Server;
}

namespace refsvc {

class RequestJournal;
class Storage;
class TestControls;

struct RouteSettings {
  std::string installerPath;           // empty: the download address explains instead
  std::string currentVersionOverride;  // empty: the stored version, else the built-in one
};

// Every request outside "/test/" is written to the journal (which may be null) and to the
// controls' journal, and meets the controls' fault for its method before it is routed.
// storage, journal and controls must outlive the server's handlers.
void RegisterRoutes(httplib::Server& server, Storage& storage, const RouteSettings& settings,
                    RequestJournal* journal, TestControls& controls);

// The "/test/" addresses through which tests read the journal and the remote log and set
// faults; they answer only to a peer on the loopback address.
void RegisterTestRoutes(httplib::Server& server, Storage& storage, TestControls& controls);

}  // namespace refsvc
