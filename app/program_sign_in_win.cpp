#include "app/program_sign_in_win.h"

#include <windows.h>

#include "core/credential_store_win.h"
#include "core/session_state.h"
#include "core/settings_store_win.h"
#include "app/sign_in.h"
#include "service/browser_descriptions_fetch.h"
#include "service/site_identification.h"
#include "service/database.h"

namespace {

// What the last sign-in left for a later tick.
SignInProgress g_progress;

SignInPorts ProgramSignInPorts() {
  SignInPorts ports;
  ports.loadEmail = [] { return RegistryGet(HKEY_CURRENT_USER, g_session.registryKey, "Email"); };
  ports.loadId = [] { return LoadStoredId(g_session.registryKey); };
  ports.saveEmail = [](const std::string& email) {
    RegistrySet(HKEY_CURRENT_USER, g_session.registryKey, "Email", email);
  };
  // A failure is logged and keeps the stored ID; the typed one serves until the program ends.
  ports.saveId = [](const std::string& id) { static_cast<void>(SaveStoredId(g_session.registryKey, id)); };
  ports.getAccountId = [](const std::string& email, const std::string& id) {
    return g_database.LookUpAccount(email, id);
  };
  ports.getSupportedSites = [](const std::string& accountId) { return g_browser.FetchSupportedSites(accountId); };
  ports.getBrowserDescriptions = [](const std::string& accountId) {
    return FetchBrowserDescriptions(g_database, accountId);
  };
  ports.signedInFromStore = [] { ProtectPlainStoredId(g_session.registryKey); };
  return ports;
}

}  // namespace

void SignIn() { SignIn(g_session, ProgramSignInPorts(), g_progress); }

void SaveAndSignIn() { SaveAndSignIn(g_session, ProgramSignInPorts(), g_progress); }

SignInLeft WhatSignInLeft() { return WhatSignInLeft(g_progress); }

void FetchListsLeft() { FetchListsLeft(g_session, ProgramSignInPorts(), g_progress); }
