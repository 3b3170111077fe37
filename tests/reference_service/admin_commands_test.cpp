// The operator's commands, run in-process on a database file.
#include "reference_service/admin_commands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "reference_service/storage.h"
#include "test_service.h"

namespace {

struct Outcome {
  int code;
  std::string out, err;
};

class AdminTest : public ::testing::Test {
 protected:
  Outcome Run(std::vector<std::string> args, const std::string& input = std::string()) {
    args.insert(args.begin() + 1, {"--db", db_});
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = refsvc::RunAdminCommand(args, in, out, err);
    return Outcome{code, out.str(), err.str()};
  }

  refsvc_test::TempDir dir_;
  std::string db_ = dir_.File("data.sqlite3").string();
};

TEST_F(AdminTest, AccountsAreAddedListedAndGivenNewIdsWithoutPrintingAnySecret) {
  const Outcome added = Run({"add-account", "--email", "Ann@Example.test"}, "ann-id-1\n");
  EXPECT_EQ(added.code, 0) << added.err;
  EXPECT_EQ(added.out, "account added: ann@example.test\n");
  EXPECT_EQ(Run({"add-account", "--email", "bob@example.test"}, "BOB-ID\r\n").code, 0);

  const Outcome again = Run({"add-account", "--email", "ann@example.test"}, "OTHER\n");
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("already has an account"), std::string::npos);

  std::string accountId;
  {
    refsvc::Storage storage(db_);
    const auto found = storage.FindAccountId("ann@example.test", "ANN-ID-1");
    ASSERT_TRUE(found);
    accountId = *found;
    storage.InsertItem(accountId, "store", "Shop", "1", 5);
    EXPECT_TRUE(storage.FindAccountId("bob@example.test", "bob-id"));  // the line end is not part of the ID
  }

  const Outcome reset = Run({"reset-id", "--email", "ann@example.test"}, "ann-id-2\n");
  EXPECT_EQ(reset.code, 0) << reset.err;
  EXPECT_EQ(reset.out, "ID reset: ann@example.test\n");
  EXPECT_EQ(Run({"reset-id", "--email", "nobody@example.test"}, "X\n").code, 1);
  {
    refsvc::Storage storage(db_);
    EXPECT_FALSE(storage.FindAccountId("ann@example.test", "ANN-ID-1"));
    // A new ID comes with a new account id (the old one opened with the old ID only);
    // the items go with the account.
    const auto renewed = storage.FindAccountId("ann@example.test", "ANN-ID-2");
    ASSERT_TRUE(renewed);
    EXPECT_NE(*renewed, accountId);
    EXPECT_FALSE(storage.AccountExists(accountId));
    EXPECT_TRUE(storage.FindItem(*renewed, "Shop", "1"));
  }

  const Outcome listed = Run({"list-accounts"});
  EXPECT_EQ(listed.code, 0);
  EXPECT_EQ(listed.out, "ann@example.test\t1 item\tshared lists\nbob@example.test\t0 items\tshared lists\n");
  for (const Outcome& outcome : {added, reset, listed}) {
    for (const std::string& secret : {std::string("ANN-ID"), std::string("ann-id"), accountId}) {
      EXPECT_EQ(outcome.out.find(secret), std::string::npos);
      EXPECT_EQ(outcome.err.find(secret), std::string::npos);
    }
  }
}

TEST_F(AdminTest, UnusableIdsAndArgumentsAreRefused) {
  const struct {
    std::vector<std::string> args;
    std::string input;
    int code;
  } cases[] = {
      {{"add-account", "--email", "a@b.test"}, "", 1},
      {{"add-account", "--email", "a@b.test"}, "\n", 1},
      {{"add-account", "--email", "a@b.test"}, "tab\tinside\n", 1},
      {{"add-account"}, "ID\n", 2},
      {{"add-account", "--email"}, "ID\n", 2},
      {{"reset-id", "--email", "a@b.test", "extra"}, "ID\n", 2},
      {{"list-accounts", "--verbose"}, "", 2},
      {{"set-current-version"}, "", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.args, c.input).code, c.code) << c.args[0] << " " << c.input;
  EXPECT_EQ(Run({"list-accounts"}).out, "no accounts\n");
}

TEST_F(AdminTest, TheCurrentVersionIsStored) {
  const Outcome set = Run({"set-current-version", "1.30.0"});
  EXPECT_EQ(set.code, 0);
  EXPECT_EQ(set.out, "current version: 1.30.0\n");
  EXPECT_EQ(refsvc::Storage(db_).Setting("current_version"), "1.30.0");
}

}  // namespace
