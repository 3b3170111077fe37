#include "ui/item_commands_win.h"

#include "core/session_state.h"
#include "service/site_identification.h"
#include "service/database.h"
#include "ui/item_commands.h"
#include "ui/tray_icon_win.h"

bool RunItemCommand(UINT id) {
  if (!IsItemCommand(id)) return false;
  SessionItemService service(g_browser, g_database, g_session);
  return RunItemCommand(id, service, ItemCommandOutput{&TrayIcon::Update});
}
