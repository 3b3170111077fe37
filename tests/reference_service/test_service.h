#pragma once
// Helpers for driving a service started in-process on a free local port.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "reference_service/reference_service.h"

namespace refsvc_test {

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path File(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const std::string& content);
std::string ReadFile(const std::filesystem::path& path);

// Runs the service on `host` (127.0.0.1 unless given) with a port of the system's
// choosing; stops and joins it on destruction, so a failing test leaves nothing running.
class RunningService {
 public:
  explicit RunningService(refsvc::Options options, const std::string& host = "127.0.0.1");
  ~RunningService();
  RunningService(const RunningService&) = delete;
  RunningService& operator=(const RunningService&) = delete;

  // Sends targets exactly as written: no encoding of its own.
  httplib::Client Client() const;
  refsvc::ReferenceService& Service() { return service_; }
  int Port() const { return port_; }

 private:
  refsvc::ReferenceService service_;
  int port_;
  std::thread thread_;
};

// Query text as the client builds it: key=value pairs, values percent-encoded with only
// the unreserved bytes left as they are.
std::string Query(std::initializer_list<std::pair<std::string, std::string>> params);
std::string PercentEncode(const std::string& value);

// Two accounts: alice uses the shared lists and rules (a media and a store site), bob
// has his own (a profile site).
extern const char kTestSeed[];
inline constexpr char kAlice[] = "alice-account";
inline constexpr char kBob[] = "bob-account";

// Options with the test controls on, as the tests' own services run.
refsvc::Options WithControls();

// Starts a service on the test seed, with a database and journal in a fresh directory
// and the test controls on.
class ServiceTest : public ::testing::Test {
 public:
  void SetUp() override { Start(WithControls()); }
  // Replaces the running service by one with these options (database, seed and
  // journal are filled in unless set).
  void Start(refsvc::Options options);

  httplib::Client Client() const { return service_->Client(); }
  refsvc::Storage& Data() { return service_->Service().Data(); }
  // The body of a GET that must answer 200.
  std::string Body(const std::string& target);
  std::string Api(std::initializer_list<std::pair<std::string, std::string>> params) {
    return Body("/access/api/quillory.php" + Query(params));
  }
  // The body of a POST (parameters in the target) that must answer 200: the form in
  // which tests use the controls that change state.
  std::string Control(const std::string& target);

  TempDir dir_;
  std::unique_ptr<RunningService> service_;
};

}  // namespace refsvc_test
