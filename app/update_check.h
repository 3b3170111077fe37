#pragma once
// The once-per-run check for a newer version of the program.
#include <functional>
#include <string>

#include "service/service_connection.h"

// The user-facing half of the check; the program uses a message box and the shell.
struct UpdatePrompt {
  // Asks whether to download the new version; true for Yes.
  std::function<bool()> askToDownload;
  // Hands an address to the default web browser.
  std::function<void(const std::string& address)> openAddress;
};

// Does nothing once `updateCheckDone` is set. Otherwise asks the service for the current
// version; an empty answer leaves the check pending for the next call. Any other answer
// sets `updateCheckDone` before the user is asked, and anything but the exact bytes of
// ApplicationVersion offers the download.
void RunUpdateCheck(const ServiceConnection& connection, const UpdatePrompt& prompt, int& updateCheckDone);
