#pragma once
// The real service client (CDatabase, CBrowser, WinINet) against a loopback server that
// answers each request by its place in the sequence: request n goes to the base address
// "/n", so one test can give every step of a command its own answer.
#include <string>

#include "service/site_identification.h"
#include "service/database.h"
#include "service/http_retrieval.h"
#include "tests/support/loopback_http_server_win.h"

class ScriptedService {
 public:
  // The answer to the request made as step n (counted from 1).
  void Answer(int step, int status, const std::string& body) {
    server_.Set("/" + std::to_string(step) + "/access/api/quillory.php", {status, body});
  }
  // Request targets in order, without their step prefix.
  std::vector<std::string> Requests() const {
    std::vector<std::string> targets;
    for (const std::string& target : server_.Requests()) targets.push_back(target.substr(target.find('/', 1)));
    return targets;
  }

  const CDatabase& Database() const { return database_; }
  const CBrowser& Browser() const { return browser_; }

 private:
  LoopbackHttpServer server_;
  int step_ = 0;
  CDatabase database_{ServiceConnection{[this] { return server_.Url("/" + std::to_string(++step_)); },
                                        [](const std::string& url) { return RetrieveDataUrl(url); }}};
  CBrowser browser_{database_};
};
