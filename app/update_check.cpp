#include "app/update_check.h"

#include <exception>

#include "core/application_version.h"
#include "core/log.h"
#include "core/session_state.h"
#include "service/service_request.h"

void RunUpdateCheck(const ServiceConnection& connection, const UpdatePrompt& prompt, int& updateCheckDone) {
  if (updateCheckDone != 0) return;
  try {
    const std::string base = connection.baseUrl();
    const std::string current =
        connection.httpGet(base + service_path::kCurrentVersion + "?id=quillory&version=" + ApplicationVersion);
    if (current.empty()) return;
    // Set before the question: the message box's own loop still delivers timer ticks.
    updateCheckDone = 1;
    WriteLog(&g_session.logFile, LOG_TRACE, "Checking for update - current version (%s) vs internet version (%s)",
             ApplicationVersion, current.c_str());
    if (current == ApplicationVersion) return;
    if (prompt.askToDownload()) prompt.openAddress(base + service_path::kDownload);
  } catch (const std::exception&) {
    // Nothing to report to the user; a lost answer simply leaves the check pending.
  }
}
