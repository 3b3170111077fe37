#pragma once
// Answers the update question in place of the message box and records what would be
// opened; the program's own prompt comes back when the test's scope ends, pass or fail.
#include <string>
#include <vector>

#include "app/utilities.h"

class ScriptedUpdatePrompt {
 public:
  explicit ScriptedUpdatePrompt(bool answerYes) : saved_(g_utilities.updatePrompt) {
    g_utilities.updatePrompt = {[this, answerYes] {
                                  ++questions;
                                  return answerYes;
                                },
                                [this](const std::string& address) { opened.push_back(address); }};
  }
  ~ScriptedUpdatePrompt() { g_utilities.updatePrompt = saved_; }
  ScriptedUpdatePrompt(const ScriptedUpdatePrompt&) = delete;
  ScriptedUpdatePrompt& operator=(const ScriptedUpdatePrompt&) = delete;

  int questions = 0;
  std::vector<std::string> opened;

 private:
  UpdatePrompt saved_;
};
