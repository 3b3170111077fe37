#include "app/watch_cycle.h"

#include <utility>

#include "core/session_state.h"
#include "core/site_types.h"

namespace {

constexpr char16_t kRereadPrefix[] = u"VAZ - ";

void ShowError(SessionState& session, WatchPorts& ports, const char* status, const char* tip) {
  session.statusText.Set(status);
  session.errorShown = true;
  ports.UpdateTray(kColourRed, tip, -1);
}

bool IsDialogCaption(const std::u16string& title) {
  const std::string caption = kDialogCaption;
  return title == std::u16string(caption.begin(), caption.end());
}

void RunPageStep(SessionState& session, WatchPorts& ports, SiteTypeRows rows) {
  const std::u16string title = ports.ForegroundTitle();
  // Empty only when the worker is stopping: no walk, no request.
  if (title.empty()) return;
  const bool reread = title.compare(0, 6, kRereadPrefix) == 0;
  if (title == session.lastWindowTitle && !reread) return;
  session.lastWindowTitle = title;

  const std::string address = ports.BrowserAddress(title);
  if (address != session.currentUrl.Get() && !IsDialogCaption(title)) {
    session.currentUrl.Set(address);
    ports.UpdateTray(kColourWhite, "Quillory", -1);
  }
  if (address.empty()) return;

  const std::string accountId = session.accountId.Get();
  const PageInfo page = ports.ParseSiteInformation(accountId, session.currentUrl.Get());
  if (page.siteItemId.empty()) return;

  const SiteTypeEntry* site = FindSiteType(page.siteType, rows);
  if (site == nullptr || !site->watchCycleShowsStatus) return;
  if (!site->mediaItem) {
    ports.ShowPageStatus(page);
    return;
  }
  MediaMetadata metadata;
  if (page.addedUtc > 0) {
    const std::string itemId = ports.GetItemId(accountId, page.siteName, page.siteItemId);
    MediaMetadataRead read = ports.GetMediaMetadata(itemId);
    // A lost answer says nothing about the item: keep the tip. A record read up to a
    // bad value is shown as far as it was read.
    if (read.outcome == ReadOutcome::kLost) return;
    metadata = std::move(read.metadata);
  }
  ports.ShowMediaStatus(page, metadata);
}

}  // namespace

void RunWatchCycle(SessionState& session, WatchPorts& ports, SiteTypeRows rows) {
  if (session.internetState == kInternetUnreachable) {
    ShowError(session, ports, "Error: no internet access", "Quillory - No internet access.");
    return;
  }
  if (!session.emailValid) {
    ShowError(session, ports, "Error: email address not valid", "Quillory - Email address not valid.");
    return;
  }
  if (!session.accountValid) {
    ShowError(session, ports, "Error: registration email / id not valid",
              "Quillory - Registration email / id not valid.");
    return;
  }
  session.statusText.Set("Status: okay");
  if (session.errorShown) {
    ports.UpdateTray(kColourWhite, "Quillory", -1);
    session.errorShown = false;
  }
  RunPageStep(session, ports, rows);
}
