#include "ui/item_commands_win.h"

#include <deque>

#include "core/log.h"
#include "core/session_state.h"
#include "service/database.h"
#include "service/http_retrieval.h"
#include "service/site_identification.h"
#include "ui/item_commands.h"
#include "ui/tray_icon_win.h"

namespace {

// A step of a command begins only with this much of the message's budget left: one begun
// with less would likely be cut against a slow service that does answer, and made again.
constexpr unsigned kStepBudgetMs = 2000;

bool TooLittleBudgetForAStep() { return RequestBudgetOfThisThreadBelow(kStepBudgetMs); }

// Commands waiting for a message with budget left; the front one is under way.
std::deque<ItemCommandProgress> g_waiting;
// False when the message that goes on with them could not be posted: the next tick does.
bool g_continuationPosted = true;

ItemCommandOutput ProgramOutput() {
  ItemCommandOutput output{&TrayIcon::Update};
  output.logWarning = [](const std::string& line) { WriteLog(&g_session.logFile, LOG_WARN, "%s", line.c_str()); };
  return output;
}

void RunWaiting(HWND window, UINT continueMessage) {
  SessionItemService service(g_browser, g_database, g_session, &TooLittleBudgetForAStep,
                             &DeferredRequestsOfThisThread);
  const ItemCommandOutput output = ProgramOutput();
  while (!g_waiting.empty()) {
    if (ContinueItemCommand(g_waiting.front(), service, output) == ItemCommandRun::kDeferred) {
      // A full message queue fails the post (PostMessageW, Remarks).
      g_continuationPosted = PostMessageW(window, continueMessage, 0, 0) != FALSE;
      if (!g_continuationPosted) {
        WriteLog(&g_session.logFile, LOG_WARN, "Item commands: PostMessage() failed [%lu], going on at the next tick",
                 GetLastError());
      }
      return;
    }
    g_waiting.pop_front();
  }
}

}  // namespace

bool RunItemCommand(UINT id, HWND window, UINT continueMessage) {
  if (!IsItemCommand(id)) return false;
  ItemCommandProgress progress;
  progress.commandId = id;
  g_waiting.push_back(progress);
  // A command behind one that waits runs after it: its message is already posted, or the
  // next tick goes on with them.
  if (g_waiting.size() == 1) RunWaiting(window, continueMessage);
  return true;
}

void ContinueItemCommands(HWND window, UINT continueMessage) {
  g_continuationPosted = true;
  RunWaiting(window, continueMessage);
}

void ContinueItemCommandsNotPosted(HWND window, UINT continueMessage) {
  if (!g_continuationPosted && !g_waiting.empty()) ContinueItemCommands(window, continueMessage);
}
