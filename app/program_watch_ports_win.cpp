#include "app/program_watch_ports_win.h"

#include <memory>

#include "core/session_state.h"
#include "app/utilities.h"
#include "browser/automation_win.h"
#include "service/site_identification.h"
#include "service/database.h"
#include "ui/tray_icon_win.h"

std::u16string ProgramWatchPorts::ForegroundTitle() { return g_utilities.GetForegroundWindowTitle(worker_); }

std::string ProgramWatchPorts::BrowserAddress(const std::u16string& title) {
  if (scriptedReader_) return scriptedReader_(title);
  // The walk reorders the list; the reordered list replaces the shared one only when
  // sign-in has not replaced it meanwhile.
  const BrowserDescriptionList shared = g_session.browserDescriptions.Get();
  std::vector<BrowserDescription> descriptions = *shared;
  const std::string address =
      automation_.GetBrowserUrl(title, descriptions);
  if (descriptions != *shared) {
    g_session.browserDescriptions.CompareAndSet(
        shared, std::make_shared<const std::vector<BrowserDescription>>(std::move(descriptions)));
  }
  return address;
}

PageInfo ProgramWatchPorts::ParseSiteInformation(const std::string& accountId, const std::string& url) {
  return g_browser.ParseSiteInformation(accountId, url, *g_session.supportedSites.Get());
}

std::string ProgramWatchPorts::GetItemId(const std::string& accountId, const std::string& siteName,
                                         const std::string& siteItemId) {
  return g_database.GetItemId(accountId, siteName, siteItemId);
}

MediaMetadataRead ProgramWatchPorts::GetMediaMetadata(const std::string& itemId) {
  return g_database.GetMediaMetadata(itemId);
}

void ProgramWatchPorts::UpdateTray(StatusColour colour, const std::string& tip, int number) {
  TrayIcon::Update(colour, tip, number);
}

void ProgramWatchPorts::ShowPageStatus(const PageInfo& page) { TrayIcon::ShowPageStatus(page); }

void ProgramWatchPorts::ShowMediaStatus(const PageInfo& page, const MediaMetadata& metadata) {
  TrayIcon::ShowMediaStatus(page, metadata);
}
