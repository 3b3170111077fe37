#include "service/browser_descriptions_fetch.h"

#include <exception>

#include "service/database.h"

std::vector<BrowserDescription> GetUiAutomationDataBrowserUrl(const CDatabase& database,
                                                              const std::string& accountId) {
  return FetchBrowserDescriptions(database, accountId).items;
}

FetchedList<BrowserDescription> FetchBrowserDescriptions(const CDatabase& database, const std::string& accountId) {
  const RemoteLogReport report = [&database](const std::string& message) { database.InsertLog("Error", message); };
  FetchedList<BrowserDescription> fetched;
  std::string body;
  try {
    body = database.FetchNoting(service_path::kQuillory, "get_ui_automation_data_browser_url",
                                {{"account_id", accountId}}, AppVersion::kSent, fetched.answered);
  } catch (const std::exception& error) {
    report(std::string(kBrowserDescriptionsFailurePrefix) + error.what());
    return fetched;
  }
  fetched.items = ParseBrowserDescriptions(body, report);
  return fetched;
}
