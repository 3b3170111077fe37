#pragma once
// Turning the stored or typed e-mail address and ID into an account id and the two lists
// the watch needs. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "core/browser_description.h"
#include "service/database.h"
#include "service/fetched_list.h"

struct SessionState;

// Where sign-in keeps its settings and whom it asks; the program wires in the registry
// and the web service.
struct SignInPorts {
  std::function<std::string()> loadEmail;
  std::function<std::string()> loadId;
  std::function<void(const std::string&)> saveEmail;
  std::function<void(const std::string&)> saveId;
  std::function<AccountLookup(const std::string& email, const std::string& id)> getAccountId;
  std::function<FetchedList<std::string>(const std::string& accountId)> getSupportedSites;
  std::function<FetchedList<BrowserDescription>(const std::string& accountId)> getBrowserDescriptions;
  // After SignIn found the account with the stored values; the program protects a plain
  // ID left by an older version here. May be empty.
  std::function<void()> signedInFromStore;
};

// What the last sign-in left undone because a request got no answer (no connection, or
// the request budget of the message it ran in was spent). A later tick does it.
enum class SignInLeft {
  kNothing,     // done, or stopped at an invalid address
  kWholeAgain,  // the account lookup got no answer: the whole sign-in is due again
  kLists,       // the lookup was answered; one list or both are still to be fetched
};

// The sign-in's progress between ticks; the program keeps one.
struct SignInProgress {
  bool lookupDue = false;
  bool supportedSitesDue = false;
  bool browserDescriptionsDue = false;
  std::string accountId;  // what the answered lookup gave, for the lists still due
};

SignInLeft WhatSignInLeft(const SignInProgress& progress);

// Loads the stored e-mail address and ID (the ID cleaned), then signs in.
void SignIn(SessionState& session, const SignInPorts& ports, SignInProgress& progress);
// Stores `session.email` and `session.id` as typed, then signs in.
void SaveAndSignIn(SessionState& session, const SignInPorts& ports, SignInProgress& progress);
// Fetches only the lists that the last sign-in could not get, for the account its lookup
// gave; each one answered replaces its list whole and is no longer due.
void FetchListsLeft(SessionState& session, const SignInPorts& ports, SignInProgress& progress);
