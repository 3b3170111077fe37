#pragma once
// The service's human-facing pages. Every text that comes from data or from a request
// is HTML-escaped before it reaches a page.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reference_service/storage.h"

namespace refsvc {

std::string EscapeHtml(std::string_view text);
// "YYYY-MM-DD HH:MM UTC"
std::string FormatUtcTime(std::int64_t secondsSince1970);

std::string ProductPage(const std::string& currentVersion);
// Shown by the download address when no installer file is configured.
std::string DownloadUnavailablePage(const std::string& currentVersion);
// The sign-in form, with an optional notice above it (for example a failed sign-in).
std::string AccountSignInPage(const std::string& notice);
std::string AccountListsPage(const std::string& email, const std::vector<Item>& items);
std::string NotFoundPage();

}  // namespace refsvc
