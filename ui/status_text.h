#pragma once
// What the tray icon says about a page: tooltip, frame colour and number, chosen from
// the page and, for media items, their metadata. Portable; the tray icon itself is
// reached through a function so that callers and tests choose where the result goes.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "core/page_info.h"
#include "service/media_metadata.h"
#include "core/status_colours.h"

struct TrayStatus {
  StatusColour colour = kColourWhite;
  std::string tip;
  int number = -1;  // -1: no number on the icon

  friend bool operator==(const TrayStatus& a, const TrayStatus& b) {
    return a.colour == b.colour && a.tip == b.tip && a.number == b.number;
  }
};

// Where a status goes: the program passes TrayIcon::Update.
using TrayUpdate = std::function<void(StatusColour colour, const std::string& tip, int number)>;

// The clock and time zone behind dates and month counts. Tests pass fixed ones.
struct StatusClock {
  std::function<std::int64_t()> now;                          // seconds since 1970-01-01 UTC
  std::function<bool(std::int64_t t, std::tm& local)> toLocal;  // false when t cannot be converted
};
// The computer's clock and its time zone with daylight-saving rules.
const StatusClock& SystemStatusClock();

// "%m/%d/%Y" of t in local time; "N/A" for a negative t.
std::string DateText(std::int64_t t, const StatusClock& clock = SystemStatusClock());

// Whole 30.416666-day months from t to now, rounded to nearest in single precision and
// truncated toward zero (negative for times far enough in the future).
int MonthsSince(std::int64_t t, const StatusClock& clock = SystemStatusClock());

TrayStatus MediaStatus(const PageInfo& page, const MediaMetadata& metadata);
// Empty when the icon is to keep what it shows (a listed media page, an unknown type).
std::optional<TrayStatus> PageStatus(const PageInfo& page, const StatusClock& clock = SystemStatusClock());

// Compute the status and hand it to `update` (PageStatus: not at all when it is empty).
void ShowMediaStatus(const PageInfo& page, const MediaMetadata& metadata, const TrayUpdate& update);
void ShowPageStatus(const PageInfo& page, const TrayUpdate& update, const StatusClock& clock = SystemStatusClock());
