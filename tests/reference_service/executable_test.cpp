// The program itself: start-up line, serving, clean stop on a signal, refusal of a bad seed.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "test_service.h"

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

namespace {

// The service as a child process whose stdout is readable; killed if still running
// when the test ends.
class ChildProcess {
 public:
  explicit ChildProcess(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    stdout_ = out[0];
  }
  ~ChildProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(stdout_);
  }

  // Everything up to the first line end, or what came before EOF or the time-out.
  std::string ReadLine(int timeoutMs = 10000) {
    std::string line;
    char c = 0;
    pollfd fd{stdout_, POLLIN, 0};
    while (poll(&fd, 1, timeoutMs) > 0 && read(stdout_, &c, 1) == 1) {
      line += c;
      if (c == '\n') break;
    }
    return line;
  }

  void Signal(int signal) { kill(pid_, signal); }

  // Peak resident memory so far, in KiB (VmHWM in /proc/PID/status); -1 when unknown.
  long PeakResidentKib() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
  }

  // The exit code, or -1 when it did not exit normally within the time.
  int Wait(std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  bool exited_ = false;
};

TEST(Executable, AnnouncesItsPortServesAndStopsCleanlyOnSignal) {
  for (int signal : {SIGTERM, SIGINT}) {
    refsvc_test::TempDir dir;
    ChildProcess service({QUILLORY_REFERENCE_SERVICE, "--port", "0", "--db", dir.File("d.sqlite3").string(),
                          "--seed", QUILLORY_DEMO_SEED});
    std::smatch match;
    const std::string line = service.ReadLine();
    ASSERT_TRUE(std::regex_match(line, match, std::regex(R"(listening on 127\.0\.0\.1:(\d+)\n)"))) << line;

    httplib::Client client("127.0.0.1", std::stoi(match[1].str()));
    const auto answer = client.Get(
        "/access/api/web-account.php?method=get_account_id&reg_email=demo%40quillory.test&reg_id=DEMO1234");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "demo-account");
    // Without --test-controls there are none.
    EXPECT_EQ(client.Get("/test/journal")->status, 404);

    service.Signal(signal);
    EXPECT_EQ(service.Wait(), 0) << "signal " << signal;
  }
}

TEST(Executable, AJournalLineThatCannotBeWrittenFailsTheRequestAndSaysSo) {
  refsvc_test::TempDir dir;
  // Standard error joins standard output, which the test reads. /dev/full takes the
  // file's opening and refuses every write.
  ChildProcess service({"/bin/sh", "-c", "exec \"$0\" --port 0 --db \"$1\" --journal \"$2\" 2>&1",
                        QUILLORY_REFERENCE_SERVICE, dir.File("d.sqlite3").string(), "/dev/full"});
  std::smatch match;
  const std::string line = service.ReadLine();
  ASSERT_TRUE(std::regex_match(line, match, std::regex(R"(listening on 127\.0\.0\.1:(\d+)\n)"))) << line;
  httplib::Client client("127.0.0.1", std::stoi(match[1].str()));
  const auto answer = client.Get("/access/internet-check.php");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 500);
  EXPECT_EQ(service.ReadLine(),
            "quillory-reference-service: cannot write the request journal: No space left on device\n");
  service.Signal(SIGTERM);
  EXPECT_EQ(service.Wait(), 0);
}

TEST(Executable, RefusesToStartOnABadSeed) {
  refsvc_test::TempDir dir;
  refsvc_test::WriteFile(dir.File("seed.json"), R"({"accounts": [{"email": "a@b.test"}]})");
  ChildProcess service({QUILLORY_REFERENCE_SERVICE, "--port", "0", "--db", dir.File("d.sqlite3").string(), "--seed",
                        dir.File("seed.json").string()});
  EXPECT_EQ(service.ReadLine(), "");
  EXPECT_EQ(service.Wait(), 1);
}

TEST(Executable, AnAccountAddedByTheOperatorCanSignIn) {
  refsvc_test::TempDir dir;
  const std::string db = dir.File("d.sqlite3").string();
  ChildProcess add({"/bin/sh", "-c",
                    "printf 'NEW-ID-7\\n' | \"$0\" add-account --db \"$1\" --email New@Example.test",
                    QUILLORY_REFERENCE_SERVICE, db});
  EXPECT_EQ(add.ReadLine(), "account added: new@example.test\n");
  EXPECT_EQ(add.Wait(), 0);

  ChildProcess service({QUILLORY_REFERENCE_SERVICE, "--port", "0", "--db", db});
  std::smatch match;
  const std::string line = service.ReadLine();
  ASSERT_TRUE(std::regex_match(line, match, std::regex(R"(listening on 127\.0\.0\.1:(\d+)\n)"))) << line;
  httplib::Client client("127.0.0.1", std::stoi(match[1].str()));
  const auto answer = client.Get(
      "/access/api/web-account.php?method=get_account_id&reg_email=new%40example.test&reg_id=new-id-7");
  ASSERT_TRUE(answer);
  EXPECT_TRUE(std::regex_match(answer->body, std::regex("[0-9a-f]{32}"))) << answer->body;
  service.Signal(SIGTERM);
  EXPECT_EQ(service.Wait(), 0);
}

TEST(Executable, ABurstOfSignInsGetsAnswersOrBusyButNeverMoreIdChecksAtOnceThanAllowed) {
  refsvc_test::TempDir dir;
  ChildProcess service({QUILLORY_REFERENCE_SERVICE, "--port", "0", "--db", dir.File("d.sqlite3").string(), "--seed",
                        QUILLORY_DEMO_SEED, "--max-hash-checks", "1"});
  std::smatch match;
  const std::string line = service.ReadLine();
  ASSERT_TRUE(std::regex_match(line, match, std::regex(R"(listening on 127\.0\.0\.1:(\d+)\n)"))) << line;
  const int port = std::stoi(match[1].str());
  const std::string signIn =
      "/access/api/web-account.php?method=get_account_id&reg_email=demo%40quillory.test&reg_id=DEMO1234";
  {
    httplib::Client client("127.0.0.1", port);
    ASSERT_TRUE(client.Get(signIn.c_str()));  // one check's memory is part of the base
  }
  const long before = service.PeakResidentKib();

  // Many sign-ins at once: without the bound, each worker thread would run its own
  // 12 MiB check.
  std::mutex mutex;
  std::map<std::string, int> answers;  // status and body
  std::vector<std::thread> clients;
  for (int i = 0; i < 32; ++i) {
    clients.emplace_back([&] {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(60);
      const auto answer = client.Get(signIn.c_str());
      std::string key = !answer ? "no answer" : std::to_string(answer->status) + " " + answer->body;
      if (answer && answer->status == 503 && answer->get_header_value("Retry-After") != "1") key += " without Retry-After";
      std::lock_guard<std::mutex> lock(mutex);
      ++answers[key];
    });
  }
  for (std::thread& client : clients) client.join();
  const long after = service.PeakResidentKib();

  int signedIn = 0;
  int busy = 0;
  for (const auto& [answer, count] : answers) {
    if (answer == "200 demo-account") {
      signedIn = count;
    } else if (answer == "503 The service is busy; try again in a moment.") {
      busy = count;
    } else if (answer == "429 Too many failed sign-ins from this address; try again in a minute.") {
      // The address's budget counts attempts still under way, so a burst this large from
      // one address may meet it before the checks have ended; that is an answer too.
    } else {
      ADD_FAILURE() << count << " x " << answer;
    }
  }
  EXPECT_GT(signedIn, 0);
  EXPECT_GT(busy, 0);
  // One check at a time: the peak grows by far less than a second check's 12 MiB. The
  // thread sanitizer's allocator and per-thread shadow make resident memory say nothing
  // about the checks, so there only the answers are checked.
  ASSERT_GT(before, 0);
  if (!kThreadSanitizer) {
    EXPECT_LT(after - before, 8 * 1024) << "peak before " << before << " KiB, after " << after << " KiB";
  }
  service.Signal(SIGTERM);
  EXPECT_EQ(service.Wait(), 0);
}

}  // namespace
