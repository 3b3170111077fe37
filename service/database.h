#pragma once
// CDatabase: the account, item, metadata and remote-log requests of the web service.
// It holds only its connection, so one instance serves both threads without a lock.
#include <string>

#include "core/page_info.h"
#include "service/media_metadata.h"
#include "service/service_connection.h"
#include "service/service_request.h"

// How much of an answer GetMediaMetadata could read.
enum class ReadOutcome {
  kLost,     // nothing received, an empty body, or a body that is not JSON
  kPartial,  // the answer came, but reading stopped at a bad value: fields before it hold
  kWhole,    // every field read (an item without metadata included)
};

// GetMediaMetadata's record and how far it was read. A record that was not read whole
// may be shown, but must never be written back or acted on for its empty states.
struct MediaMetadataRead {
  MediaMetadata metadata;
  ReadOutcome outcome = ReadOutcome::kLost;
  bool Whole() const { return outcome == ReadOutcome::kWhole; }
};

struct AccountLookup {
  std::string accountId;  // empty when the account is unknown or nothing came back
  bool answered = true;   // false when nothing came back at all
};

class CDatabase {
 public:
  explicit CDatabase(ServiceConnection connection);

  // The account id for the e-mail address and ID; empty when unknown or unreachable.
  std::string GetAccountId(const std::string& email, const std::string& id) const;
  // The same, and whether the service answered at all.
  AccountLookup LookUpAccount(const std::string& email, const std::string& id) const;
  // One remote-log entry; the answer is not read.
  void InsertLog(const std::string& severity, const std::string& message) const;

  std::string GetItemId(const std::string& accountId, const std::string& siteName,
                        const std::string& siteItemId) const;
  PageInfo GetItem(const std::string& itemId) const;
  // Adds the page's item under the session's account id as it stands now; returns the
  // new id, empty when nothing was received. Main thread only (it reads g_session).
  std::string InsertItem(const PageInfo& page) const;
  std::string InsertItem(const std::string& accountId, const PageInfo& page) const;
  // The writes: true when the service answered, whatever it said.
  [[nodiscard]] bool DeleteItem(const std::string& itemId) const;

  MediaMetadataRead GetMediaMetadata(const std::string& itemId) const;
  [[nodiscard]] bool UpdateItemMetadata(const std::string& itemId, const std::string& metadataText) const;

  // Builds a request URL and fetches it; for the other service classes. May throw only
  // what the connection throws.
  std::string Fetch(const char* script, const char* method, QueryParams params, AppVersion appVersion) const;
  // The same, saying in `answered` whether anything came back at all (false before the
  // request is made, so a throw leaves it false).
  std::string FetchNoting(const char* script, const char* method, QueryParams params, AppVersion appVersion,
                          bool& answered) const;

 private:
  // Fetch for the requests whose answer is plain text or ignored: nothing escapes.
  std::string FetchText(const char* script, const char* method, QueryParams params, AppVersion appVersion) const;

  // Fetch for a write whose answer is not read: true when anything came back at all.
  bool FetchAnswered(const char* script, const char* method, QueryParams params) const;

  ServiceConnection connection_;
};

// The process-wide instance (Windows program).
extern CDatabase g_database;
