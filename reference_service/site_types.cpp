#include "reference_service/site_types.h"

#include <iterator>

namespace refsvc {

bool IsSiteType(const std::string& text) {
  for (const SiteType& type : kSiteTypes) {
    if (text == type.name) return true;
  }
  return false;
}

std::string SiteTypeNames(const char* separator, const char* last) {
  std::string names;
  const std::size_t count = std::size(kSiteTypes);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) names += i + 1 == count ? last : separator;
    names += kSiteTypes[i].name;
  }
  return names;
}

}  // namespace refsvc
