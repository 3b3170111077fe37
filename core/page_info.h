#pragma once
// An identified page or item: what ParseSiteInformation and GetItem return.
#include <cstdint>
#include <string>

inline constexpr char kSiteTypeNotSupported[] = "not_supported";

struct PageInfo {
  std::string siteType = kSiteTypeNotSupported;
  std::string siteName;
  std::string siteItemId;
  // Seconds since 1970-01-01 UTC when the item is on the user's lists, else 0.
  std::int32_t addedUtc = 0;

  friend bool operator==(const PageInfo& a, const PageInfo& b) {
    return a.siteType == b.siteType && a.siteName == b.siteName && a.siteItemId == b.siteItemId &&
           a.addedUtc == b.addedUtc;
  }
  friend bool operator!=(const PageInfo& a, const PageInfo& b) { return !(a == b); }
};
