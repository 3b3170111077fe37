#include "service/browser_descriptions_fetch.h"

#include <exception>

#include "service/database.h"

std::vector<BrowserDescription> GetUiAutomationDataBrowserUrl(const CDatabase& database,
                                                              const std::string& accountId) {
  const RemoteLogReport report = [&database](const std::string& message) { database.InsertLog("Error", message); };
  std::string body;
  try {
    body = database.Fetch(service_path::kQuillory, "get_ui_automation_data_browser_url",
                          {{"account_id", accountId}}, AppVersion::kSent);
  } catch (const std::exception& error) {
    report(std::string(kBrowserDescriptionsFailurePrefix) + error.what());
    return {};
  }
  return ParseBrowserDescriptions(body, report);
}
