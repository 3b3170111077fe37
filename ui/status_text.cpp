#include "ui/status_text.h"

#include "core/calendar_time.h"
#include "core/media_lists.h"
#include "core/site_types.h"

namespace {

// On x87 builds intermediate results may otherwise stay in extended precision.
float Single(float value) {
  volatile float stored = value;
  return stored;
}

}  // namespace

const StatusClock& SystemStatusClock() {
  static const StatusClock clock{UnixSecondsNow, LocalCalendarTime};
  return clock;
}

std::string DateText(std::int64_t t, const StatusClock& clock) {
  if (t < 0) return "N/A";
  std::tm local{};
  if (!clock.toLocal(t, local)) return "N/A";
  char text[32] = {};
  std::strftime(text, sizeof text, "%m/%d/%Y", &local);
  return text;
}

int MonthsSince(std::int64_t t, const StatusClock& clock) {
  const std::int64_t now = clock.now();
  const double seconds = (t < 0 || now < 0) ? 0.0 : static_cast<double>(now - t);
  const float days = Single(static_cast<float>(seconds) / 86400.0f);
  const float months = Single(days / 30.416666f);
  return static_cast<int>(Single(months + 0.5f));
}

TrayStatus MediaStatus(const PageInfo& page, const MediaMetadata& metadata) {
  if (page.addedUtc == 0) return {kColourGreen, "Quillory - Item not in list", -1};

  TrayStatus status{kColourAmber, "Quillory - Item not in list", -1};
  if (const MediaListEntry* list = FindMediaEntry(MediaField::kFolder, metadata.mediaFolder)) {
    status = {list->colour, std::string("Quillory - ") + list->tipWords, -1};
  }
  if (const MediaListEntry* progress = FindMediaEntry(MediaField::kProgress, metadata.mediaProgress)) {
    status.tip += std::string(" - ") + progress->tipWords;
  }
  return status;
}

std::optional<TrayStatus> PageStatus(const PageInfo& page, const StatusClock& clock) {
  const SiteTypeEntry* site = FindSiteType(page.siteType);
  if (site == nullptr) return std::nullopt;
  // Widened before negating: the service may send the most negative 32-bit value.
  const std::int64_t added = page.addedUtc;
  if (added == 0) return TrayStatus{site->colourNotListed, site->tipNotListed, -1};
  if (site->tipListedOn == nullptr) return std::nullopt;
  if (!site->signedTimeWithMonths) {
    return TrayStatus{site->colourListed, site->tipListedOn + DateText(added, clock) + ".", -1};
  }
  const std::int64_t when = added > 0 ? added : -added;
  return TrayStatus{added > 0 ? site->colourListed : site->colourListedNegative,
                    site->tipListedOn + DateText(when, clock) + ".", MonthsSince(when, clock)};
}

void ShowMediaStatus(const PageInfo& page, const MediaMetadata& metadata, const TrayUpdate& update) {
  const TrayStatus status = MediaStatus(page, metadata);
  update(status.colour, status.tip, status.number);
}

void ShowPageStatus(const PageInfo& page, const TrayUpdate& update, const StatusClock& clock) {
  if (const auto status = PageStatus(page, clock)) update(status->colour, status->tip, status->number);
}
