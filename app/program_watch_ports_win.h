#pragma once
// The watch cycle wired to the real foreground window, browser reader, web service and
// tray icon. Worker thread only.
#include <functional>

#include "app/watch_cycle.h"

class CAutomation;
class CThread;

class ProgramWatchPorts : public WatchPorts {
 public:
  using AddressReader = std::function<std::string(const std::u16string& title)>;

  // `worker` is the thread that runs the cycle; `scriptedReader`, when set, answers in
  // place of the automation client.
  ProgramWatchPorts(CAutomation& automation, const CThread& worker, AddressReader scriptedReader)
      : automation_(automation), worker_(worker), scriptedReader_(std::move(scriptedReader)) {}

  std::u16string ForegroundTitle() override;
  std::string BrowserAddress(const std::u16string& title) override;
  PageInfo ParseSiteInformation(const std::string& accountId, const std::string& url) override;
  std::string GetItemId(const std::string& accountId, const std::string& siteName,
                        const std::string& siteItemId) override;
  MediaMetadataRead GetMediaMetadata(const std::string& itemId) override;
  void UpdateTray(StatusColour colour, const std::string& tip, int number) override;
  void ShowPageStatus(const PageInfo& page) override;
  void ShowMediaStatus(const PageInfo& page, const MediaMetadata& metadata) override;

 private:
  CAutomation& automation_;
  const CThread& worker_;
  AddressReader scriptedReader_;
};
