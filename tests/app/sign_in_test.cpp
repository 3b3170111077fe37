#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/ansi_text.h"
#include "core/session_state.h"
#include "app/main_window_rules.h"
#include "app/sign_in.h"
#include "app/watch_cycle.h"

namespace {

// Registry and service of a fake machine; records what sign-in stored and asked.
struct FakeAccountWorld {
  std::string storedEmail;
  std::string storedId;
  std::string account = "acc-1";
  bool answered = true;
  bool sitesAnswered = true;
  bool browsersAnswered = true;
  std::vector<std::string> lookups;  // "email|id"
  std::vector<std::string> listRequests;
  int signedInFromStore = 0;
  // When set, each request marks the service reachable or not, as the program's do.
  SessionState* session = nullptr;

  void Answer(bool gotAnswer) const {
    if (session != nullptr) session->internetState = gotAnswer ? kInternetReachable : kInternetUnreachable;
  }

  SignInPorts Ports() {
    SignInPorts ports;
    ports.loadEmail = [this] { return storedEmail; };
    ports.loadId = [this] { return storedId; };
    ports.saveEmail = [this](const std::string& e) { storedEmail = e; };
    ports.saveId = [this](const std::string& i) { storedId = i; };
    ports.getAccountId = [this](const std::string& e, const std::string& i) {
      lookups.push_back(e + "|" + i);
      Answer(answered);
      if (!answered) return AccountLookup{"", false};
      return AccountLookup{account, true};
    };
    ports.getSupportedSites = [this](const std::string& a) {
      listRequests.push_back("sites:" + a);
      Answer(sitesAnswered);
      if (!sitesAnswered) return FetchedList<std::string>{};
      return FetchedList<std::string>{std::vector<std::string>{"site-of-" + a}, true};
    };
    ports.getBrowserDescriptions = [this](const std::string& a) {
      listRequests.push_back("browsers:" + a);
      Answer(browsersAnswered);
      if (!browsersAnswered) return FetchedList<BrowserDescription>{};
      FetchedList<BrowserDescription> fetched;
      fetched.items.push_back(BrowserDescription{" - Browser of " + a, "STOP"});
      fetched.answered = true;
      return fetched;
    };
    ports.signedInFromStore = [this] { ++signedInFromStore; };
    return ports;
  }
};

TEST(SignIn, StoredIdIsCleanedAndLooksUpTheAccountAndBothLists) {
  SessionState session;
  SignInProgress progress;
  FakeAccountWorld world;
  world.storedEmail = "ann@example.com";
  world.storedId = "abcd1 !()";
  SignIn(session, world.Ports(), progress);
  EXPECT_EQ(session.id, "abcd1");
  EXPECT_EQ(world.lookups, (std::vector<std::string>{"ann@example.com|abcd1"}));
  EXPECT_TRUE(session.emailValid);
  EXPECT_TRUE(session.accountValid);
  EXPECT_EQ(session.accountId.Get(), "acc-1");
  EXPECT_EQ(*session.supportedSites.Get(), (std::vector<std::string>{"site-of-acc-1"}));
  EXPECT_EQ(session.browserDescriptions.Get()->size(), 1u);
}

TEST(SignIn, OnlyASuccessfulSignInWithTheStoredValuesReportsIt) {
  // The program protects an older version's plain ID then, not only at the next "OK".
  struct Case {
    const char* name;
    const char* email;
    const char* account;
    bool typed;
    int reported;
  } cases[] = {
      {"stored values found the account", "ann@example.com", "acc-1", false, 1},
      {"account not found", "ann@example.com", "", false, 0},
      {"invalid e-mail address", "ann@", "acc-1", false, 0},
      {"typed values: stored by the save itself", "ann@example.com", "acc-1", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionState session;
    SignInProgress progress;
    FakeAccountWorld world;
    world.account = c.account;
    world.storedEmail = session.email = c.email;
    world.storedId = session.id = "OLD-ID";
    c.typed ? SaveAndSignIn(session, world.Ports(), progress) : SignIn(session, world.Ports(), progress);
    EXPECT_EQ(world.signedInFromStore, c.reported);
  }
}

TEST(SignIn, TypedIdIsStoredAndUsedAsTyped) {
  SessionState session;
  SignInProgress progress;
  FakeAccountWorld world;
  session.email = "ann@example.com";
  session.id = "abcd1 !()";
  SaveAndSignIn(session, world.Ports(), progress);
  EXPECT_EQ(world.storedId, "abcd1 !()");
  EXPECT_EQ(world.lookups, (std::vector<std::string>{"ann@example.com|abcd1 !()"}));
}

TEST(SignIn, LongTextsAreCutTo100BytesBeforeCheckAndLookup) {
  SessionState session;
  SignInProgress progress;
  FakeAccountWorld world;
  const std::string local(100, 'a');
  session.email = local + "@example.com";  // 112 bytes: the cut leaves no "@"
  session.id = std::string(120, 'I');
  SaveAndSignIn(session, world.Ports(), progress);
  EXPECT_EQ(world.storedEmail, local);
  EXPECT_EQ(world.storedId, std::string(100, 'I'));
  EXPECT_FALSE(session.emailValid);
  EXPECT_TRUE(world.lookups.empty());
}

bool ShiftJisLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The 100-byte cut falls between characters, never inside one, whether the texts are
// typed or stored. 0x95 0x5C is one Shift-JIS character whose trail byte is a backslash.
void ExpectCutsOnCharacterBoundaries(const char* label) {
  struct Case {
    std::string text;
    std::size_t kept;
  };
  const bool utf8 = ansi::ActiveCodePage().number == ansi::kCodePageUtf8;
  const std::vector<Case> cases =
      utf8 ? std::vector<Case>{{std::string(99, 'a') + "\xC3\xA9" + "@example.com", 99},
                               {std::string(98, 'a') + "\xC3\xA9" + "@example.com", 100},
                               {std::string(98, 'a') + "\xE2\x82\xAC" + "@example.com", 98},
                               {std::string(97, 'a') + "\xF0\x9F\x98\x80" + "@example.com", 97}}
           : std::vector<Case>{{std::string(99, 'a') + "\x95\x5C" + "@example.com", 99},
                               {std::string(98, 'a') + "\x95\x5C" + "@example.com", 100},
                               {std::string(97, 'a') + "\x95\x5C\x95\x5C" + "@example.com", 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(label) + ", keeps " + std::to_string(c.kept));
    const std::string kept = c.text.substr(0, c.kept);
    SessionState typed;
    FakeAccountWorld world;
    typed.email = c.text;
    typed.id = c.text;
    SignInProgress typedProgress;
    SaveAndSignIn(typed, world.Ports(), typedProgress);
    EXPECT_EQ(world.storedEmail, kept);
    EXPECT_EQ(world.storedId, kept);

    SessionState stored;
    FakeAccountWorld storedWorld;
    storedWorld.storedEmail = c.text;
    storedWorld.storedId = c.text;  // nothing in it that the clean-up removes
    SignInProgress storedProgress;
    SignIn(stored, storedWorld.Ports(), storedProgress);
    EXPECT_EQ(stored.email, kept);
    EXPECT_EQ(stored.id, kept);
  }
}

TEST(SignInCut, NeverSplitsADoubleByteOrUtf8Character) {
  ansi::SetCodePage(ansi::CodePage{932, &ShiftJisLeadByte});
  ExpectCutsOnCharacterBoundaries("Shift-JIS");
  ansi::SetCodePage(ansi::CodePage{ansi::kCodePageUtf8, nullptr});
  ExpectCutsOnCharacterBoundaries("UTF-8");
  ansi::SetCodePage(std::nullopt);
}

// The same under the system's own code page 932, in the test command's locale run.
TEST(SignInCut, NeverSplitsACharacterOfTheSystemsDoubleByteCodePage) {
  const char* expected = std::getenv("QUILLORY_EXPECT_ACP");
  if (expected == nullptr || std::string(expected) != "932") GTEST_SKIP() << "needs the locale run of code page 932";
  ASSERT_EQ(ansi::SystemCodePage().number, 932u);
  ExpectCutsOnCharacterBoundaries("system code page");
}

TEST(SignIn, InvalidAddressKeepsThePreviousAccountAndLists) {
  SessionState session;
  SignInProgress progress;
  FakeAccountWorld world;
  world.storedEmail = "ann@example.com";
  SignIn(session, world.Ports(), progress);
  const SupportedSiteList sites = session.supportedSites.Get();

  world.storedEmail = "not an address";
  SignIn(session, world.Ports(), progress);
  EXPECT_FALSE(session.emailValid);
  EXPECT_EQ(session.accountId.Get(), "acc-1");
  EXPECT_TRUE(session.accountValid);
  EXPECT_EQ(session.supportedSites.Get(), sites);
  EXPECT_EQ(world.lookups.size(), 1u);
}

// An account the service does not know still asks for both lists, with the empty id; a
// lookup that got no answer at all empties both lists without asking.
TEST(SignIn, AFailedLookupReplacesBothLists) {
  struct Case {
    const char* name;
    bool answered;
    std::vector<std::string> listRequests;
    std::size_t sites;
  } cases[] = {
      {"account unknown", true, {"sites:", "browsers:"}, 1},
      {"no answer at all", false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionState session;
    SignInProgress progress;
    FakeAccountWorld world;
    world.storedEmail = "ann@example.com";
    SignIn(session, world.Ports(), progress);  // a first sign-in fills both lists
    world.account = "";
    world.answered = c.answered;
    world.listRequests.clear();
    SignIn(session, world.Ports(), progress);
    EXPECT_FALSE(session.accountValid);
    EXPECT_EQ(session.accountId.Get(), "");
    EXPECT_EQ(world.listRequests, c.listRequests);
    EXPECT_EQ(session.supportedSites.Get()->size(), c.sites);
    EXPECT_EQ(session.browserDescriptions.Get()->size(), c.sites);
  }
}

// The program as the tick sees it: sign-in at start, then one-second ticks whose probe
// succeeds, each its own message with its own request budget.
struct SignInAcrossTicks {
  SessionState session;
  SignInProgress progress;
  FakeAccountWorld world;
  bool firstTick = false;

  SignInAcrossTicks() {
    world.session = &session;
    world.storedEmail = "ann@example.com";
    session.internetState = kInternetUnknown;
    session.updateCheckDone = 1;
  }

  // What one tick asked the service for, lookups and lists.
  std::vector<std::string> Tick() {
    world.lookups.clear();
    world.listRequests.clear();
    const SignInPorts signInPorts = world.Ports();
    MainWindowTickPorts ports;
    ports.tickEverySecond = [] {};
    ports.hide = [] {};
    ports.showOptions = [] {};
    ports.probeService = [] { return true; };
    ports.signIn = [&] { SignIn(session, signInPorts, progress); };
    ports.signInLeft = [&] { return WhatSignInLeft(progress); };
    ports.fetchListsLeft = [&] { FetchListsLeft(session, signInPorts, progress); };
    ports.checkForNewVersion = [] {};
    ports.shutdownBegun = [] { return false; };
    RunMainWindowTick(firstTick, session, ports);
    std::vector<std::string> asked;
    asked.insert(asked.end(), world.lookups.size(), "lookup");
    asked.insert(asked.end(), world.listRequests.begin(), world.listRequests.end());
    return asked;
  }
};

// A request that got no answer (the message's budget spent, or no connection) is made
// again at a later tick; what was answered is not asked again. A lookup answered with an
// unknown account is an answer too: its lists are fetched for the empty id, once.
TEST(SignIn, ALaterTickAsksOnlyForWhatTheSignInDidNotGet) {
  using Asked = std::vector<std::string>;
  struct Case {
    const char* name;
    const char* account;
    bool lookupAnswered, sitesAnswered, browsersAnswered;
    Asked nextTick;
  } cases[] = {
      {"lookup answered, both lists cut", "acc-1", true, false, false, {"sites:acc-1", "browsers:acc-1"}},
      {"the sites answered, the browsers cut", "acc-1", true, true, false, {"browsers:acc-1"}},
      {"the browsers answered, the sites cut", "acc-1", true, false, true, {"sites:acc-1"}},
      {"lookup cut: the whole sign-in again", "acc-1", false, true, true, {"lookup", "sites:acc-1", "browsers:acc-1"}},
      {"everything answered: nothing more", "acc-1", true, true, true, {}},
      {"account unknown, lists cut", "", true, false, false, {"sites:", "browsers:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignInAcrossTicks program;
    program.world.account = c.account;
    program.world.answered = c.lookupAnswered;
    program.world.sitesAnswered = c.sitesAnswered;
    program.world.browsersAnswered = c.browsersAnswered;
    SignIn(program.session, program.world.Ports(), program.progress);
    EXPECT_EQ(program.session.accountValid, c.lookupAnswered && *c.account != '\0');

    program.world.answered = program.world.sitesAnswered = program.world.browsersAnswered = true;
    EXPECT_EQ(program.Tick(), c.nextTick);
    EXPECT_EQ(program.Tick(), Asked{}) << "the tick after asks nothing more";
    EXPECT_EQ(*program.session.supportedSites.Get(), std::vector<std::string>{std::string("site-of-") + c.account});
    ASSERT_EQ(program.session.browserDescriptions.Get()->size(), 1u);
    EXPECT_EQ(program.session.browserDescriptions.Get()->front().front(), std::string(" - Browser of ") + c.account);
    EXPECT_EQ(program.session.accountId.Get(), c.account);
    EXPECT_EQ(program.session.internetState.load(), kInternetReachable);
  }
}

// Against a service too slow for more than one or two requests a message, the lists
// come one budget at a time: the account is asked for once, and each list until it has
// been answered, while the lists cut meanwhile stay empty.
TEST(SignIn, ListsCutTickAfterTickArriveOneAtATime) {
  using Asked = std::vector<std::string>;
  SignInAcrossTicks program;
  program.world.sitesAnswered = program.world.browsersAnswered = false;
  SignIn(program.session, program.world.Ports(), program.progress);
  EXPECT_TRUE(program.session.accountValid);
  EXPECT_EQ(program.Tick(), (Asked{"sites:acc-1", "browsers:acc-1"}));
  EXPECT_TRUE(program.session.supportedSites.Get()->empty());
  EXPECT_EQ(program.session.internetState.load(), kInternetUnreachable);

  program.world.sitesAnswered = true;
  EXPECT_EQ(program.Tick(), (Asked{"sites:acc-1", "browsers:acc-1"}));
  EXPECT_EQ(*program.session.supportedSites.Get(), Asked{"site-of-acc-1"});
  EXPECT_TRUE(program.session.browserDescriptions.Get()->empty());

  program.world.browsersAnswered = true;
  EXPECT_EQ(program.Tick(), (Asked{"browsers:acc-1"}));
  EXPECT_EQ(program.session.browserDescriptions.Get()->size(), 1u);
  EXPECT_EQ(program.Tick(), Asked{});
}

// A new sign-in drops what the last one left: the lists come for the new account only.
TEST(SignIn, ANewSignInReplacesTheListsLeftOfTheLastOne) {
  SignInAcrossTicks program;
  program.world.sitesAnswered = program.world.browsersAnswered = false;
  SignIn(program.session, program.world.Ports(), program.progress);
  program.world.sitesAnswered = program.world.browsersAnswered = true;
  program.world.account = "acc-2";
  program.session.email = "bob@example.com";
  SaveAndSignIn(program.session, program.world.Ports(), program.progress);
  EXPECT_EQ(program.world.listRequests, (std::vector<std::string>{"sites:acc-1", "browsers:acc-1", "sites:acc-2",
                                                                   "browsers:acc-2"}));
  EXPECT_EQ(WhatSignInLeft(program.progress), SignInLeft::kNothing);
  EXPECT_EQ(*program.session.supportedSites.Get(), std::vector<std::string>{"site-of-acc-2"});
}

// The worker reads what sign-in replaces; under ThreadSanitizer this shows any access
// to the shared record that is not safe.
class ReadingPorts : public WatchPorts {
 public:
  explicit ReadingPorts(SessionState& session) : session_(session) {}
  std::u16string ForegroundTitle() override { return ++n_ % 2 ? u"A - Browser" : u"B - Browser"; }
  std::string BrowserAddress(const std::u16string& title) override {
    return title == u"A - Browser" ? "https://a.example.test/1" : "https://b.example.test/2";
  }
  PageInfo ParseSiteInformation(const std::string& accountId, const std::string& url) override {
    const SupportedSiteList sites = session_.supportedSites.Get();
    PageInfo page;
    page.siteType = "store";
    page.siteItemId = sites->empty() ? "" : accountId + url;
    return page;
  }
  std::string GetItemId(const std::string&, const std::string&, const std::string&) override { return ""; }
  MediaMetadataRead GetMediaMetadata(const std::string&) override { return {}; }
  void UpdateTray(StatusColour, const std::string&, int) override {}
  void ShowPageStatus(const PageInfo&) override {}
  void ShowMediaStatus(const PageInfo&, const MediaMetadata&) override {}

 private:
  SessionState& session_;
  int n_ = 0;
};

TEST(SignIn, RunsAlongsideTheWatchCycle) {
  SessionState session;
  SignInProgress progress;
  session.internetState = kInternetReachable;
  FakeAccountWorld world;
  world.storedEmail = "ann@example.com";
  const SignInPorts ports = world.Ports();
  SignIn(session, ports, progress);

  std::atomic<bool> stop{false};
  std::atomic<int> cycles{0};
  std::thread worker([&] {
    ReadingPorts reading(session);
    while (!stop) {
      RunWatchCycle(session, reading);
      ++cycles;
    }
  });
  for (int i = 0; i < 300; ++i) {
    world.account = i % 3 ? "acc-" + std::to_string(i) : "";
    SignIn(session, ports, progress);
    (void)session.statusText.Get();
    (void)session.currentUrl.Get();
  }
  while (cycles < 100) std::this_thread::yield();
  stop = true;
  worker.join();
  EXPECT_FALSE(session.statusText.Get().empty());
}

}  // namespace
