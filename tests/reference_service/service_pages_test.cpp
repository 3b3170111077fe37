// The service's other addresses: probe, version, download, pages, installation reports.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "reference_service/reference_service.h"
#include "reference_service/storage.h"
#include "reference_service/test_controls.h"
#include "test_service.h"

namespace {

using refsvc_test::kAlice;
using refsvc_test::ServiceTest;

using PagesTest = ServiceTest;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(PagesTest, ProbeAndVersionAnswerPlainText) {
  EXPECT_EQ(Client().Get("/access/internet-check.php")->status, 200);
  // Compared byte for byte by the client: no line end after the version.
  EXPECT_EQ(Body("/access/get-current-version.php?id=quillory&version=1.21.0"), "1.22.0");

  refsvc::Options options = refsvc_test::WithControls();
  options.currentVersion = "9.9.9";
  Start(options);
  EXPECT_EQ(Body("/access/get-current-version.php?id=quillory&version=1.21.0"), "9.9.9");
}

TEST_F(PagesTest, DownloadServesTheInstallerOrSaysWhereToGetIt) {
  const std::string page = Body("/access/get-file.php?id=quillory");
  EXPECT_TRUE(Contains(page, "<html")) << page;
  EXPECT_TRUE(Contains(page, "--installer")) << page;
  EXPECT_EQ(Client().Get("/access/get-file.php?id=other")->status, 404);

  const std::string installer("MZ\x90\0\x03 installer bytes", 20);
  refsvc_test::WriteFile(dir_.File("Quillory Setup.exe"), installer);
  refsvc::Options options = refsvc_test::WithControls();
  options.installerPath = dir_.File("Quillory Setup.exe").string();
  Start(options);
  const auto result = Client().Get("/access/get-file.php?id=quillory");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, installer);
  EXPECT_EQ(result->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_EQ(result->get_header_value("Content-Disposition"), "attachment; filename=\"Quillory Setup.exe\"");
}

TEST_F(PagesTest, InstallationReportsKeepThePlugInsParametersAndNothingElse) {
  // Parameters the plug-in does not send (a token among them) are not kept.
  EXPECT_EQ(Body("/accessInfo.php?access=app_info&account_id=alice-account&action=install"
                 "&program=Quillory%20Beta&reg_id=ALICE1&version=1.21.0"
                 "&major=6&minor=1&os=Windows_7&os_timestamp=1700000000&note=x"),
            "");
  Body("/accessInfo.php");  // a report without parameters is kept as well
  const auto reports = Data().InstallationReports();
  ASSERT_EQ(reports.size(), 2u);
  const auto parameters = nlohmann::json::parse(reports[0].parametersJson);
  EXPECT_EQ(parameters.at("program"), "Quillory Beta");
  EXPECT_EQ(parameters.at("os"), "Windows_7");
  EXPECT_EQ(parameters.at("os_timestamp"), "1700000000");
  EXPECT_EQ(parameters.size(), 8u);
  EXPECT_FALSE(parameters.contains("account_id"));
  EXPECT_FALSE(parameters.contains("reg_id"));
  EXPECT_EQ(reports[0].parametersJson.find("ALICE1"), std::string::npos);
  EXPECT_EQ(reports[0].remoteAddress, "127.0.0.1");
  EXPECT_EQ(reports[1].parametersJson, "{}");
}

TEST_F(PagesTest, ProductPageLinksToDownloadAndAccount) {
  const std::string page = Body("/quillory/");
  EXPECT_TRUE(Contains(page, "href=\"/access/get-file.php?id=quillory\""));
  EXPECT_TRUE(Contains(page, "href=\"/account/\""));
  EXPECT_EQ(Client().Get("/")->status, 302);
}

TEST_F(PagesTest, AccountPageShowsOnlyTheSignedInAccountsListsEscaped) {
  const std::string media = Data().InsertItem(kAlice, "media", "Films", "<b>x&y</b>", 1700000000);
  Data().UpdateItemMetadata(media, R"({"mediaFolder":"WISH_LIST_HIGH_PRIORITY","mediaProgress":"STARTED",)"
                                   R"("title":"<script>alert('t')</script>"})");
  Data().InsertItem(kAlice, "store", "Shop", "42", 1710000000);
  Data().InsertItem(refsvc_test::kBob, "profile", "People", "bobs-secret", 1);

  EXPECT_TRUE(Contains(Body("/account/"), "<form method=\"post\""));

  const auto signedIn = Client().Post("/account/", "email=Alice%40example.test&id=alice1",
                                      "application/x-www-form-urlencoded");
  ASSERT_TRUE(signedIn);
  const std::string& page = signedIn->body;
  EXPECT_TRUE(Contains(page, "&lt;b&gt;x&amp;y&lt;/b&gt;")) << page;
  EXPECT_TRUE(Contains(page, "&lt;script&gt;alert(&#39;t&#39;)&lt;/script&gt;"));
  EXPECT_FALSE(Contains(page, "<script>"));
  EXPECT_FALSE(Contains(page, "<b>x"));
  EXPECT_TRUE(Contains(page, "Wish list (high priority)"));
  EXPECT_TRUE(Contains(page, "Started"));
  EXPECT_TRUE(Contains(page, "2023-11-14 22:13 UTC"));
  EXPECT_TRUE(Contains(page, "2024-03-09 16:00 UTC"));
  EXPECT_FALSE(Contains(page, "bobs-secret"));
  // One table per kind the account has items of, headed as the site types' table says.
  EXPECT_TRUE(Contains(page, "<h2>Media</h2>"));
  EXPECT_TRUE(Contains(page, "<h2>Watched store items</h2>"));
  EXPECT_FALSE(Contains(page, "<h2>Messaged profiles</h2>"));

  const auto refused = Client().Post("/account/", "email=alice%40example.test&id=BOB2",
                                     "application/x-www-form-urlencoded");
  ASSERT_TRUE(refused);
  EXPECT_TRUE(Contains(refused->body, "No account matches"));
  EXPECT_FALSE(Contains(refused->body, "2023-11-14"));
}

TEST_F(PagesTest, DataOutlivesARestartAndTheSeedIsMergedAgainWithoutLoss) {
  const std::string itemId = Data().InsertItem(kAlice, "store", "Shop", "7", 1);
  ASSERT_TRUE(service_->Service().SeedMerged());
  EXPECT_EQ(service_->Service().SeedMerged()->accountsAdded, 2);
  Start(refsvc_test::WithControls());
  ASSERT_TRUE(service_->Service().SeedMerged());
  EXPECT_EQ(service_->Service().SeedMerged()->accountsAdded, 0);
  EXPECT_EQ(service_->Service().SeedMerged()->accountsUpdated, 2);
  EXPECT_EQ(Api({{"method", "get_item_id"}, {"account_id", kAlice}, {"site_name", "Shop"}, {"site_item_id", "7"}}),
            itemId);
}

TEST_F(PagesTest, BodiesOverTheLimitAreRefusedBeforeTheyAreRead) {
  const std::string atLimit(refsvc::kMaxRequestBodyBytes, 'x');
  const auto accepted = Client().Post("/account/", atLimit, "text/plain");
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->status, 200);
  EXPECT_TRUE(Contains(accepted->body, "<form method=\"post\""));
  for (const char* path : {"/account/", "/access/api/quillory.php", "/test/fault?method=get_item&status=500"}) {
    const auto refused = Client().Post(path, atLimit + "x", "text/plain");
    ASSERT_TRUE(refused) << path;
    EXPECT_EQ(refused->status, 413) << path;
  }
  EXPECT_FALSE(service_->Service().Controls()->FaultFor("get_item"));
}

}  // namespace
