#pragma once
// Reading the browser descriptions in the web service's reply.
#include <functional>
#include <string>
#include <vector>

#include "core/browser_description.h"

// Start of the remote-log message for a reply that cannot be read; the failure's
// own text follows it.
inline constexpr char kBrowserDescriptionsFailurePrefix[] =
    "CAutomation.GetUiAutomationDataBrowserUrl | Exception: ";

// Receives the whole remote-log message (severity "Error").
using RemoteLogReport = std::function<void(const std::string& message)>;

// Reads the service's reply: one flat JSON array of strings in which "STOP" closes
// each description; items after the last "STOP" are dropped and "Alt0151" stands
// for the byte 0x97. An empty body gives an empty list and no report. A body that
// cannot be read is reported once and the descriptions closed before the failure
// are returned. Never throws.
std::vector<BrowserDescription> ParseBrowserDescriptions(const std::string& body,
                                                         const RemoteLogReport& report) noexcept;
