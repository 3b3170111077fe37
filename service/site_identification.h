#pragma once
// CBrowser: the supported-site patterns and the identification of the item behind a page
// address. Stateless; one instance serves both threads. The pattern list is passed in by
// the caller, which owns keeping it whole while sign-in replaces it.
#include <string>
#include <vector>

#include "core/page_info.h"
#include "service/fetched_list.h"

class CDatabase;

class CBrowser {
 public:
  // Requests and remote-log entries go through `database`.
  explicit CBrowser(const CDatabase& database);

  // The account's address patterns, in the service's order; empty when nothing came.
  std::vector<std::string> GetSupportedSites(const std::string& accountId) const;
  // The same, and whether the service answered at all.
  FetchedList<std::string> FetchSupportedSites(const std::string& accountId) const;

  // Asks the service about `url` only when one of `supportedSites` occurs in it.
  PageInfo ParseSiteInformation(const std::string& accountId, const std::string& url,
                                const std::vector<std::string>& supportedSites) const;

 private:
  const CDatabase& database_;
};

// True when some pattern occurs in `url` as a contiguous, case-sensitive run of bytes
// that starts on a character of the ANSI code page (never on a trail byte).
bool MatchesSupportedSite(const std::string& url, const std::vector<std::string>& supportedSites);

// The process-wide instance (Windows program).
extern CBrowser g_browser;
