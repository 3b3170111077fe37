// Which menu the current page gets, with its labels, grey entries and radio marks.
#include "ui/tray_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "core/site_types.h"
#include "resources/menu_ids.h"
#include "tests/tray_menu/fake_item_service.h"

void PrintTo(const TrayMenuModel& m, std::ostream* out) {
  *out << "{menu " << m.menuId << ", \"" << m.itemCommandLabel << "\" " << m.itemCommandEnabled << ", \""
       << m.itemLabel << "\" mark " << m.folderMark << " remove " << m.removeEnabled << ", \"" << m.progressLabel
       << "\" mark " << m.progressMark << " clear " << m.clearEnabled << "}";
}

namespace {

using ::testing::ElementsAre;

TrayMenuModel PageMenu(const char* label, bool enabled) {
  TrayMenuModel model;
  model.menuId = IDR_TRAY_MENU;
  model.itemCommandLabel = label;
  model.itemCommandEnabled = enabled;
  return model;
}

TrayMenuModel MediaMenu(const char* itemLabel, unsigned folderMark, bool removeEnabled, const char* progressLabel,
                        unsigned progressMark, bool clearEnabled) {
  TrayMenuModel model;
  model.menuId = IDR_TRAY_MENU_MEDIA;
  model.itemLabel = itemLabel;
  model.folderMark = folderMark;
  model.removeEnabled = removeEnabled;
  model.progressLabel = progressLabel;
  model.progressMark = progressMark;
  model.clearEnabled = clearEnabled;
  return model;
}

MediaMetadata Metadata(const char* folder, const char* progress) {
  MediaMetadata metadata;
  metadata.mediaFolder = folder;
  metadata.mediaProgress = progress;
  return metadata;
}

struct MenuCase {
  const char* name;
  PageInfo page;
  std::optional<MediaMetadata> stored;  // the media item the service holds, if any
  TrayMenuModel expected;
};

TEST(TrayMenuModelTest, EveryPageStateGetsItsMenu) {
  const PageInfo media{"media", "ExampleMedia", "m-1", 0};
  const PageInfo listed{"media", "ExampleMedia", "m-1", 1700000000};
  const MenuCase cases[] = {
      {"unsupported page", PageInfo{}, {}, PageMenu("No Applicable Operation", false)},
      {"empty site type", {"", "", "", 5}, {}, PageMenu("No Applicable Operation", false)},
      {"store not watched", {"store", "Shop", "5", 0}, {}, PageMenu("Start Watching Item", true)},
      {"store watched", {"store", "Shop", "5", 1700000000}, {}, PageMenu("Stop Watching Item", true)},
      {"investment not watched", {"investment", "Ex", "X", 0}, {}, PageMenu("Start Watching Item", true)},
      {"investment watched", {"investment", "Ex", "X", 1}, {}, PageMenu("Stop Watching Item", true)},
      {"profile never messaged", {"profile", "Pro", "p", 0}, {}, PageMenu("Mark As Sent", true)},
      {"profile messaged", {"profile", "Pro", "p", 1700000000}, {}, PageMenu("Mark As Unsent", true)},
      {"profile messaged, amber", {"profile", "Pro", "p", -1700000000}, {}, PageMenu("Mark As Unsent", true)},

      {"media, no item", media, {}, MediaMenu("Add Item", 0, false, "Add Progress", 0, false)},
      {"media item without states", listed, Metadata("", ""),
       MediaMenu("Add Item", 0, false, "Add Progress", 0, false)},
      {"in collection", listed, Metadata("IN_COLLECTION", ""),
       MediaMenu("Update Item", ID_TRAY_IN_COLLECTION, true, "Add Progress", 0, false)},
      {"wish list high", listed, Metadata("WISH_LIST_HIGH_PRIORITY", ""),
       MediaMenu("Update Item", ID_TRAY_WISH_LIST_HIGH, true, "Add Progress", 0, false)},
      {"wish list low", listed, Metadata("WISH_LIST_LOW_PRIORITY", ""),
       MediaMenu("Update Item", ID_TRAY_WISH_LIST_LOW, true, "Add Progress", 0, false)},
      {"started, no list", listed, Metadata("", "STARTED"),
       MediaMenu("Add Item", 0, false, "Update Progress", ID_TRAY_STARTED, true)},
      {"completed, no list", listed, Metadata("", "COMPLETED"),
       MediaMenu("Add Item", 0, false, "Update Progress", ID_TRAY_COMPLETED, true)},
      {"unavailable, no list", listed, Metadata("", "UNAVAILABLE"),
       MediaMenu("Add Item", 0, false, "Update Progress", ID_TRAY_UNAVAILABLE, true)},
      {"wish list high and started", listed, Metadata("WISH_LIST_HIGH_PRIORITY", "STARTED"),
       MediaMenu("Update Item", ID_TRAY_WISH_LIST_HIGH, true, "Update Progress", ID_TRAY_STARTED, true)},
      {"unknown list", listed, Metadata("ARCHIVED", ""),
       MediaMenu("Update Item", 0, true, "Add Progress", 0, false)},
      {"unknown progress, case differs", listed, Metadata("in_collection", "Started"),
       MediaMenu("Update Item", 0, true, "Update Progress", 0, true)},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeItemService service;
    service.currentPage = c.page;
    if (c.stored) service.Add(c.page, *c.stored);
    EXPECT_EQ(CurrentTrayMenuModel(service), c.expected);
    if (c.expected.menuId == IDR_TRAY_MENU) {
      EXPECT_THAT(service.calls, ElementsAre("identify"));
    } else {
      // Both item requests go out even when the service knows no item.
      EXPECT_THAT(service.calls, ElementsAre("identify", "get_item_id", ::testing::StartsWith("get_media_metadata")));
    }
  }
}

// Each row of the site-type table picks the menu and the item command's labels, so a
// new row needs no edit in the menu; the literal labels are held by the test above.
TEST(TrayMenuModelTest, EveryTypeOfTheSiteTypeTableGetsItsRowsMenu) {
  for (const SiteTypeEntry& row : kSiteTypes) {
    for (const std::int32_t added : {0, 1700000000}) {
      SCOPED_TRACE(std::string(row.type) + " added " + std::to_string(added));
      FakeItemService service;
      service.currentPage = PageInfo{row.type, "Site", "item", added};
      const TrayMenuModel model = CurrentTrayMenuModel(service);
      if (row.mediaItem) {
        EXPECT_EQ(model.menuId, static_cast<unsigned>(IDR_TRAY_MENU_MEDIA));
      } else if (row.commandNotListed == nullptr) {
        EXPECT_EQ(model, PageMenu("No Applicable Operation", false));
      } else {
        EXPECT_EQ(model, PageMenu(added != 0 ? row.commandListed : row.commandNotListed, true));
      }
    }
  }
}

}  // namespace
