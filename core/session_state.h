#pragma once
// The one process-wide record shared by the program's parts and its two threads.
// Fields the worker and the main thread both touch are atomics or SharedValues, so a
// reader never sees one half replaced; the lists are immutable and swapped whole.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/log_stream.h"
#include "core/shared_value.h"
#include "core/browser_description.h"

enum InternetState : int { kInternetUnknown = 0, kInternetReachable = 1, kInternetUnreachable = 2 };

using SupportedSiteList = std::shared_ptr<const std::vector<std::string>>;
using BrowserDescriptionList = std::shared_ptr<const std::vector<BrowserDescription>>;

struct SessionState {
  // Sign-in: written on the main thread only.
  std::string email;
  std::string id;
  SharedValue<std::string> accountId;
  std::atomic<bool> emailValid{false};
  std::atomic<bool> accountValid{false};
  SharedValue<SupportedSiteList> supportedSites{std::make_shared<const std::vector<std::string>>()};
  SharedValue<BrowserDescriptionList> browserDescriptions{
      std::make_shared<const std::vector<BrowserDescription>>()};

  // Shared between the dialog and the worker thread.
  std::atomic<int> internetState{kInternetUnknown};
  SharedValue<std::string> statusText;
  std::atomic<bool> errorShown{false};
  SharedValue<std::string> currentUrl;

  // Worker thread only.
  std::u16string lastWindowTitle;

  // Set by start-up; read-only afterwards, but for the update check's flag (main thread).
  int updateCheckDone = 0;
  std::string programPath;
  std::string dataFolder;
  std::string registryKey;

  LogStream logFile;
};

extern SessionState g_session;
