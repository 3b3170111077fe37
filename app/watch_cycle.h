#pragma once
// One cycle of the worker: the error states, then the page in the foreground browser.
#include <cstdint>
#include <string>

#include "core/page_info.h"
#include "core/site_types.h"
#include "service/database.h"
#include "core/status_colours.h"

struct SessionState;

// What the cycle needs from the rest of the program; the worker wires in the real
// browser reader, service client and tray icon, tests wire in fakes.
class WatchPorts {
 public:
  virtual ~WatchPorts() = default;

  // The foreground window's title; empty only when the worker is stopping.
  virtual std::u16string ForegroundTitle() = 0;
  virtual std::string BrowserAddress(const std::u16string& title) = 0;
  virtual PageInfo ParseSiteInformation(const std::string& accountId, const std::string& url) = 0;
  virtual std::string GetItemId(const std::string& accountId, const std::string& siteName,
                                const std::string& siteItemId) = 0;
  virtual MediaMetadataRead GetMediaMetadata(const std::string& itemId) = 0;

  virtual void UpdateTray(StatusColour colour, const std::string& tip, int number) = 0;
  virtual void ShowPageStatus(const PageInfo& page) = 0;
  virtual void ShowMediaStatus(const PageInfo& page, const MediaMetadata& metadata) = 0;
};

inline constexpr char kDialogCaption[] = "Quillory - Corvanta";

// rows: which site types the cycle shows, and how; tests hand in rows of their own.
void RunWatchCycle(SessionState& session, WatchPorts& ports, SiteTypeRows rows = kSiteTypeRows);
