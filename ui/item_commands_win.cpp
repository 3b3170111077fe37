#include "ui/item_commands_win.h"

#include "core/log.h"
#include "core/session_state.h"
#include "service/site_identification.h"
#include "service/database.h"
#include "ui/item_commands.h"
#include "ui/tray_icon_win.h"

bool RunItemCommand(UINT id) {
  if (!IsItemCommand(id)) return false;
  SessionItemService service(g_browser, g_database, g_session);
  ItemCommandOutput output{&TrayIcon::Update};
  output.logWarning = [](const std::string& line) { WriteLog(&g_session.logFile, LOG_WARN, "%s", line.c_str()); };
  return RunItemCommand(id, service, output);
}
