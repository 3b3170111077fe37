#include "reference_service/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using refsvc::ParseCommandLine;

TEST(CommandLine, DefaultsListenLocallyOnTheFixedPortWithTheDefaultDatabase) {
  const auto line = ParseCommandLine({});
  EXPECT_EQ(line.error, "");
  EXPECT_EQ(line.options.host, "127.0.0.1");
  EXPECT_EQ(line.options.port, refsvc::kDefaultPort);
  EXPECT_EQ(line.options.databasePath, refsvc::kDefaultDatabasePath);
  EXPECT_FALSE(line.options.testControls);
}

TEST(CommandLine, ReadsEveryOption) {
  const auto line = ParseCommandLine({"--port", "0", "--db", "d.sqlite", "--seed", "s.json", "--journal", "j.txt",
                                      "--installer", "setup.exe", "--current-version", "2.0.0", "--host",
                                      "0.0.0.0", "--tls-cert", "c.pem", "--tls-key", "k.pem", "--test-controls",
                                      "--trusted-proxy", "127.0.0.1", "--trusted-proxy", "2001:db8::7",
                                      "--max-hash-checks", "3", "--journal-max-bytes", "1048576"});
  ASSERT_EQ(line.error, "");
  EXPECT_EQ(line.options.port, 0);
  EXPECT_EQ(line.options.databasePath, "d.sqlite");
  EXPECT_EQ(line.options.seedPath, "s.json");
  EXPECT_EQ(line.options.journalPath, "j.txt");
  EXPECT_EQ(line.options.installerPath, "setup.exe");
  EXPECT_EQ(line.options.currentVersion, "2.0.0");
  EXPECT_EQ(line.options.host, "0.0.0.0");
  EXPECT_EQ(line.options.tlsCertificatePath, "c.pem");
  EXPECT_EQ(line.options.tlsKeyPath, "k.pem");
  EXPECT_TRUE(line.options.testControls);
  EXPECT_EQ(line.options.trustedProxies, (std::vector<std::string>{"127.0.0.1", "2001:db8::7"}));
  EXPECT_EQ(line.options.maxHashChecks, 3);
  EXPECT_EQ(line.options.journalMaxBytes, 1048576u);
}

TEST(CommandLine, RefusesWhatItCannotUse) {
  const std::vector<std::vector<std::string>> cases = {
      {"--port", "65536"}, {"--port", "-1"},     {"--port", "80x"},         {"--port", ""},
      {"--port"},          {"--db"},             {"--seed", ""},            {"--verbose"},
      {"8080"},            {"--tls-cert", "c.pem"},
      {"--trusted-proxy", "proxy.example"},      {"--trusted-proxy", "10.0.0.0/8"},
      {"--max-hash-checks", "0"},                {"--max-hash-checks", "many"},
      {"--journal-max-bytes", "16383"},          {"--journal-max-bytes", "1M"},
  };
  for (const auto& args : cases) {
    EXPECT_NE(ParseCommandLine(args).error, "") << args[0] << (args.size() > 1 ? " " + args[1] : "");
  }
  EXPECT_TRUE(ParseCommandLine({"--help"}).showHelp);
}

}  // namespace
