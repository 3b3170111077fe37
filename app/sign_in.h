#pragma once
// Turning the stored or typed e-mail address and ID into an account id and the two lists
// the watch needs. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "core/browser_description.h"
#include "service/database.h"

struct SessionState;

// Where sign-in keeps its settings and whom it asks; the program wires in the registry
// and the web service.
struct SignInPorts {
  std::function<std::string()> loadEmail;
  std::function<std::string()> loadId;
  std::function<void(const std::string&)> saveEmail;
  std::function<void(const std::string&)> saveId;
  std::function<AccountLookup(const std::string& email, const std::string& id)> getAccountId;
  std::function<std::vector<std::string>(const std::string& accountId)> getSupportedSites;
  std::function<std::vector<BrowserDescription>(const std::string& accountId)> getBrowserDescriptions;
  // After SignIn found the account with the stored values; the program protects a plain
  // ID left by an older version here. May be empty.
  std::function<void()> signedInFromStore;
};

// Loads the stored e-mail address and ID (the ID cleaned), then signs in.
void SignIn(SessionState& session, const SignInPorts& ports);
// Stores `session.email` and `session.id` as typed, then signs in.
void SaveAndSignIn(SessionState& session, const SignInPorts& ports);
