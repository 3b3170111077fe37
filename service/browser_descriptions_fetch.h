#pragma once
// Fetching the account's browser descriptions from the web service.
#include <string>
#include <vector>

#include "service/browser_description_reading.h"
#include "service/fetched_list.h"

class CDatabase;

// The descriptions for `accountId`; empty when nothing was received. A reply that cannot
// be read is reported once to the remote log through `database`.
std::vector<BrowserDescription> GetUiAutomationDataBrowserUrl(const CDatabase& database,
                                                              const std::string& accountId);
// The same, and whether the service answered at all.
FetchedList<BrowserDescription> FetchBrowserDescriptions(const CDatabase& database, const std::string& accountId);
