// Item commands through the real service client and WinINet, ending on the real tray
// icon, whose shell calls are observed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/application_version.h"
#include "service/service_base_url.h"
#include "core/session_state.h"
#include "core/settings_store_win.h"
#include "resources/menu_ids.h"
#include "resources/resource.h"
#include "tests/support/loopback_http_server_win.h"
#include "tests/tray_menu/scripted_service_win.h"
#include "ui/item_commands.h"
#include "ui/item_commands_win.h"
#include "ui/tray_icon_win.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char kPageUrl[] = "https://media.example.test/item/m-1001";
constexpr char kQuillory[] = "/access/api/quillory.php?method=";
// The Base64 form of kPageUrl, as the identification sends it.
constexpr char kEncodedUrl[] = "aHR0cHM6Ly9tZWRpYS5leGFtcGxlLnRlc3QvaXRlbS9tLTEwMDE%3D";

std::vector<std::string> g_tips;  // the tip of every NIM_MODIFY, in order

BOOL ObserveShell(DWORD message, NOTIFYICONDATAA* record) {
  if (message == NIM_MODIFY) g_tips.push_back(record->szTip);
  return TRUE;
}

class ItemCommandsWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = CreateWindowExA(0, "STATIC", "Quillory item command test", 0, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    SetNotifyIconFunction(ObserveShell);
    ASSERT_TRUE(CreateTrayIcon(window_));
    g_tips.clear();
    g_session.accountId.Set("demo-account");
    g_session.currentUrl.Set(kPageUrl);
    g_session.supportedSites.Set(std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{"media.example.test/", "shop.example.test/"}));
  }
  void TearDown() override {
    RemoveAndDeleteTrayIcon();
    SetNotifyIconFunction(nullptr);
    g_session.accountId.Set("");
    g_session.currentUrl.Set("");
    g_session.supportedSites.Set(std::make_shared<const std::vector<std::string>>());
    DestroyWindow(window_);
  }

  bool Run(unsigned id) {
    SessionItemService service(script_.Browser(), script_.Database(), g_session);
    ItemCommandProgress progress;
    return RunItemCommand(id, service, ItemCommandOutput{&TrayIcon::Update}, progress) == ItemCommandRun::kEnded;
  }

  HWND window_ = nullptr;
  ScriptedService script_;
};

const std::string kIdentify = std::string(kQuillory) + "parse_site_information&account_id=demo-account&url=" +
                              kEncodedUrl + "&app_version=" QUILLORY_VERSION_TEXT;
const std::string kGetItemId =
    std::string(kQuillory) + "get_item_id&account_id=demo-account&site_name=ExampleMedia&site_item_id=m-1001";

TEST_F(ItemCommandsWinTest, InCollectionInsertsTheItemThenWritesItsMetadata) {
  script_.Answer(1, 200, R"({"site_type":"media","site_name":"ExampleMedia","site_item_id":"m-1001"})");
  script_.Answer(2, 200, "");
  script_.Answer(3, 200, "item-42");
  script_.Answer(4, 200,
                 R"({"site_type":"media","site_name":"ExampleMedia","site_item_id":"m-1001","added_utc":"1700000000"})");
  script_.Answer(5, 200, R"({"site_type":"media","metadata":""})");
  script_.Answer(6, 200, "");
  ASSERT_TRUE(Run(ID_TRAY_IN_COLLECTION));
  EXPECT_THAT(script_.Requests(),
              ElementsAre(kIdentify, kGetItemId,
                          std::string(kQuillory) +
                              "insert_item&account_id=demo-account&site_type=media&site_name=ExampleMedia"
                              "&site_item_id=m-1001&app_version=" QUILLORY_VERSION_TEXT,
                          std::string(kQuillory) + "get_item&item_id=item-42&app_version=" QUILLORY_VERSION_TEXT,
                          std::string(kQuillory) + "get_item&item_id=item-42",
                          std::string(kQuillory) +
                              "update_item_metadata&item_id=item-42&metadata=%7B%22mediaType%22%3A%22%22%2C"
                              "%22mediaFolder%22%3A%22IN_COLLECTION%22%2C%22mediaProgress%22%3A%22%22%2C"
                              "%22mediaDownloading%22%3Afalse%2C%22title%22%3A%22%22%2C%22author%22%3A%22%22%2C"
                              "%22year%22%3A%22%22%2C%22genre%22%3A%22%22%2C%22rating%22%3A%22%22%7D"
                              "&app_version=" QUILLORY_VERSION_TEXT));
  EXPECT_THAT(g_tips, ElementsAre("Quillory - Item in collection"));
}

TEST_F(ItemCommandsWinTest, WishListKeepsTheDownloadingFlagItRead) {
  script_.Answer(1, 200, R"({"site_type":"media","site_name":"ExampleMedia","site_item_id":"m-1001",)"
                         R"("added_utc":"1700000000"})");
  script_.Answer(2, 200, "item-42");
  script_.Answer(3, 200, R"({"metadata":"{\"mediaType\":\"Film\",\"mediaFolder\":\"IN_COLLECTION\",)"
                         R"(\"mediaProgress\":\"STARTED\",\"mediaDownloading\":true,\"title\":\"Dune\"}"})");
  script_.Answer(4, 200, "");
  ASSERT_TRUE(Run(ID_TRAY_WISH_LIST_LOW));
  const std::vector<std::string> requests = script_.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[2], std::string(kQuillory) + "get_item&item_id=item-42");
  EXPECT_EQ(requests[3], std::string(kQuillory) +
                             "update_item_metadata&item_id=item-42&metadata=%7B%22mediaType%22%3A%22Film%22%2C"
                             "%22mediaFolder%22%3A%22WISH_LIST_LOW_PRIORITY%22%2C%22mediaProgress%22%3A%22STARTED%22"
                             "%2C%22mediaDownloading%22%3Atrue%2C%22title%22%3A%22Dune%22%2C%22author%22%3A%22%22%2C"
                             "%22year%22%3A%22%22%2C%22genre%22%3A%22%22%2C%22rating%22%3A%22%22%7D"
                             "&app_version=" QUILLORY_VERSION_TEXT);
  EXPECT_THAT(g_tips, ElementsAre("Quillory - Item on wish list (low) - Started"));
}

TEST_F(ItemCommandsWinTest, NothingIsWrittenOrDeletedAfterAFailedMetadataReadAndTheIconSaysSo) {
  for (unsigned id : {ID_TRAY_IN_COLLECTION, ID_TRAY_REMOVE, ID_TRAY_CLEAR_PROGRESS}) {
    SCOPED_TRACE(id);
    ScriptedService script;
    script.Answer(1, 200, R"({"site_type":"media","site_name":"ExampleMedia","site_item_id":"m-1001",)"
                          R"("added_utc":"1700000000"})");
    script.Answer(2, 200, "item-42");
    script.Answer(3, 500, "");
    SessionItemService service(script.Browser(), script.Database(), g_session);
    ItemCommandProgress progress;
    ASSERT_EQ(RunItemCommand(id, service, ItemCommandOutput{&TrayIcon::Update}, progress), ItemCommandRun::kEnded);
    EXPECT_THAT(script.Requests(),
                ElementsAre(kIdentify, kGetItemId, std::string(kQuillory) + "get_item&item_id=item-42"));
    EXPECT_THAT(g_tips, ElementsAre(kItemUnreadableTip)) << "the icon says nothing was changed";
    g_tips.clear();
  }
}

TEST_F(ItemCommandsWinTest, StopWatchingDeletesTheItemAndSaysSo) {
  g_session.currentUrl.Set("https://shop.example.test/p/5001");
  script_.Answer(1, 200, R"({"site_type":"store","site_name":"Shop","site_item_id":"5001","added_utc":"1700000000"})");
  script_.Answer(2, 200, "item-7");
  script_.Answer(3, 200, "");
  ASSERT_TRUE(Run(ID_TRAY_ITEM_COMMAND));
  const std::vector<std::string> requests = script_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2], std::string(kQuillory) + "delete_item&item_id=item-7&app_version=" QUILLORY_VERSION_TEXT);
  EXPECT_THAT(g_tips, ElementsAre("Quillory - Not watching item."));
}

// The dialog's entry point uses the process-wide service objects, whose base address
// comes from the registry.
TEST_F(ItemCommandsWinTest, DialogEntryPointReachesTheServiceOnlyForItemCommands) {
  LoopbackHttpServer server;
  server.Set("/access/api/quillory.php", {200, ""});
  RegistrySet(HKEY_CURRENT_USER, "Software\\Quillory", "ServiceBaseUrl", server.Url(""));
  ReadServiceBaseUrl();
  g_session.currentUrl.Set("https://unsupported.example.test/");

  EXPECT_FALSE(RunItemCommand(static_cast<UINT>(ID_TRAY_SHOW_OPTIONS), window_, WM_APP_CONTINUE_ITEM_COMMAND));
  EXPECT_THAT(server.Requests(), IsEmpty());
  // An unidentified page leaves empty names; the service knows no item for them.
  EXPECT_TRUE(RunItemCommand(static_cast<UINT>(ID_TRAY_REMOVE), window_, WM_APP_CONTINUE_ITEM_COMMAND));
  EXPECT_THAT(server.Requests(),
              ElementsAre(std::string(kQuillory) + "get_item_id&account_id=demo-account&site_name=&site_item_id="));
  EXPECT_THAT(g_tips, IsEmpty());
  RegistryDelete(HKEY_CURRENT_USER, "Software\\Quillory", "ServiceBaseUrl");
  ReadServiceBaseUrl();
}

}  // namespace
