#include "test_service.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace refsvc_test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quillory-refsvc-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary);
  file << content;
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

namespace {
refsvc::Options OnFreePort(refsvc::Options options, const std::string& host) {
  options.host = host;
  options.port = 0;
  return options;
}
}  // namespace

RunningService::RunningService(refsvc::Options options, const std::string& host)
    : service_(OnFreePort(std::move(options), host)), port_(service_.Bind()), thread_([this] { service_.Run(); }) {}

RunningService::~RunningService() {
  service_.Stop();
  thread_.join();
}

httplib::Client RunningService::Client() const {
  httplib::Client client("127.0.0.1", port_);
  client.set_connection_timeout(5);
  client.set_read_timeout(5);
  client.set_url_encode(false);
  return client;
}

std::string PercentEncode(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

std::string Query(std::initializer_list<std::pair<std::string, std::string>> params) {
  std::string query;
  for (const auto& [key, value] : params) {
    query += query.empty() ? "?" : "&";
    query += key + "=" + PercentEncode(value);
  }
  return query;
}

const char kTestSeed[] = R"J({
  "current_version": "1.22.0",
  "supported_sites": ["films.test/", "shop.test/"],
  "browser_descriptions": [
    {"title_suffix": " Alt0151 Browser", "steps": [{"scope": 4, "control_type": 50004, "name": "Address"}]}
  ],
  "site_rules": [
    {"site_type": "media", "site_name": "Films", "pattern": "^https?://films\\.test/title/([a-z0-9-]+)"},
    {"site_type": "store", "site_name": "Shop", "pattern": "^https?://shop\\.test/p/([0-9]+)"}
  ],
  "accounts": [
    {"email": "alice@example.test", "id": "ALICE1", "account_id": "alice-account"},
    {"email": "bob@example.test", "id": "BOB2", "account_id": "bob-account",
     "supported_sites": ["people.test/"], "browser_descriptions": [],
     "site_rules": [{"site_type": "profile", "site_name": "People", "pattern": "people\\.test/u/([a-z]+)"}]}
  ]
})J";

refsvc::Options WithControls() {
  refsvc::Options options;
  options.testControls = true;
  return options;
}

void ServiceTest::Start(refsvc::Options options) {
  service_.reset();
  if (options.seedPath.empty()) {
    WriteFile(dir_.File("seed.json"), kTestSeed);
    options.seedPath = dir_.File("seed.json").string();
  }
  if (options.databasePath == refsvc::kDefaultDatabasePath) options.databasePath = dir_.File("data.sqlite3").string();
  if (options.journalPath.empty()) options.journalPath = dir_.File("journal.txt").string();
  service_ = std::make_unique<RunningService>(std::move(options));
}

std::string ServiceTest::Body(const std::string& target) {
  const auto result = Client().Get(target.c_str());
  if (!result) {
    ADD_FAILURE() << "no answer to " << target;
    return std::string();
  }
  EXPECT_EQ(result->status, 200) << target;
  return result->body;
}

}  // namespace refsvc_test

namespace refsvc_test {

std::string ServiceTest::Control(const std::string& target) {
  const auto result = Client().Post(target.c_str());
  if (!result) {
    ADD_FAILURE() << "no answer to POST " << target;
    return std::string();
  }
  EXPECT_EQ(result->status, 200) << "POST " << target;
  return result->body;
}

}  // namespace refsvc_test
