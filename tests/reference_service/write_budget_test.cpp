// Writes that need no account: a budget per client, a size per entry, and how many are
// kept, so that no client fills the disk.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "raw_connection.h"
#include "reference_service/reference_service.h"
#include "reference_service/storage.h"
#include "reference_service/write_budget.h"
#include "test_service.h"

namespace {

using refsvc_test::Query;
using refsvc_test::RawConnection;
using refsvc_test::ServiceTest;
using refsvc_test::StatusOf;

using WriteBudgetTest = ServiceTest;

std::string LogTarget(const std::string& message) {
  return "/access/api/web-logs.php" +
         Query({{"method", "insert_log"}, {"app_name", "Quillory"}, {"severity", "Error"}, {"message", message}});
}

// The answer to a GET sent from `source`.
std::string GetFrom(int port, const std::string& source, const std::string& target) {
  RawConnection connection(port, source);
  connection.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  return connection.Receive();
}

TEST_F(WriteBudgetTest, AClientPastItsBudgetIsRefusedAndNothingIsStored) {
  const int port = service_->Port();
  const int budget = refsvc::kRemoteLogBudget.maxFailures;
  for (int i = 0; i < budget; ++i) ASSERT_EQ(StatusOf(GetFrom(port, "127.0.0.2", LogTarget("m"))), 200) << i;
  const std::string refused = GetFrom(port, "127.0.0.2", LogTarget("one too many"));
  EXPECT_EQ(StatusOf(refused), 429);
  EXPECT_NE(refused.find("Retry-After: 60"), std::string::npos) << refused;
  EXPECT_EQ(Data().RemoteLogEntries().size(), static_cast<std::size_t>(budget));
  // Another client is not held back.
  EXPECT_EQ(StatusOf(GetFrom(port, "127.0.0.3", LogTarget("other"))), 200);

  const int reports = refsvc::kInstallationReportBudget.maxFailures;
  for (int i = 0; i < reports; ++i) {
    ASSERT_EQ(StatusOf(GetFrom(port, "127.0.0.2", "/accessInfo.php?v=1")), 200) << i;
  }
  EXPECT_EQ(StatusOf(GetFrom(port, "127.0.0.2", "/accessInfo.php?v=1")), 429);
  EXPECT_EQ(Data().InstallationReports().size(), static_cast<std::size_t>(reports));
}

TEST(WriteBudget, AddressesOfOneIpv6NetworkShareOneBudget) {
  refsvc::WriteBudget budget(refsvc::ThrottleLimits{2, std::chrono::seconds(60), std::chrono::seconds(60), 100}, {});
  EXPECT_TRUE(budget.Take("2001:db8:1:2::1"));
  EXPECT_TRUE(budget.Take("2001:db8:1:2::2"));
  EXPECT_FALSE(budget.Take("2001:db8:1:2:ffff::9"));  // the same /64
  EXPECT_TRUE(budget.Take("2001:db8:1:3::1"));
}

TEST_F(WriteBudgetTest, EntriesAtTheirSizeAreStoredAndJustPastItRefused) {
  // Texts besides the message: "Quillory" and "Error".
  const std::size_t message = refsvc::kMaxRemoteLogEntryBytes - 13;
  EXPECT_EQ(Client().Get(LogTarget(std::string(message, 'm')).c_str())->status, 200);
  EXPECT_EQ(Client().Get(LogTarget(std::string(message + 1, 'm')).c_str())->status, 413);
  ASSERT_EQ(Data().RemoteLogEntries().size(), 1u);
  EXPECT_EQ(Data().RemoteLogEntries()[0].message.size(), message);

  // A report is stored as a JSON object: {"program":"..."} is 14 bytes besides the value.
  const std::size_t value = refsvc::kMaxInstallationReportBytes - 14;
  EXPECT_EQ(Client().Get(("/accessInfo.php?program=" + std::string(value, 'r')).c_str())->status, 200);
  EXPECT_EQ(Client().Get(("/accessInfo.php?program=" + std::string(value + 1, 'r')).c_str())->status, 413);
  EXPECT_EQ(Data().InstallationReports().size(), 1u);
}

TEST(Storage, OnlyTheNewestEntriesAreKept) {
  refsvc_test::TempDir dir;
  refsvc::Storage storage(dir.File("d.sqlite3").string());
  storage.KeepAtMost(3, 2);
  for (int i = 1; i <= 5; ++i) {
    storage.AddRemoteLogEntry(refsvc::RemoteLogEntry{i, "Quillory", "Error", "m" + std::to_string(i), ""});
    storage.AddInstallationReport(refsvc::InstallationReport{i, "192.0.2.1", "{}"});
  }
  const auto entries = storage.RemoteLogEntries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries.front().message, "m3");
  EXPECT_EQ(entries.back().message, "m5");
  const auto reports = storage.InstallationReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports.front().receivedUtc, 4);
}

}  // namespace
