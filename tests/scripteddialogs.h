#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/dialogs.h"

namespace rectfit::testing {

/// Dialogs that answer from queues and log what they were asked, in order: "Open", "Save",
/// "AskYesNo: text", "Message: text", "Error: text". A dialog without a scripted answer fails
/// the test and answers Cancel or No.
class ScriptedDialogs : public Dialogs {
 public:
  std::deque<std::optional<std::string>> OpenAnswers;
  std::deque<std::optional<std::string>> SaveAnswers;
  std::deque<bool> YesNoAnswers;
  std::vector<std::string> Log;

  std::optional<std::string> OpenFile() override {
    Log.push_back("Open");
    return Next(OpenAnswers, std::optional<std::string>());
  }
  std::optional<std::string> SaveFile() override {
    Log.push_back("Save");
    return Next(SaveAnswers, std::optional<std::string>());
  }
  bool AskYesNo(const std::string& text) override {
    Log.push_back("AskYesNo: " + text);
    return Next(YesNoAnswers, false);
  }
  void Message(const std::string& text) override { Log.push_back("Message: " + text); }
  void Error(const std::string& text) override { Log.push_back("Error: " + text); }

 private:
  template <class Answer>
  Answer Next(std::deque<Answer>& answers, Answer unscripted) {
    if (answers.empty()) {
      ADD_FAILURE() << "unscripted dialog: " << Log.back();
      return unscripted;
    }
    Answer answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

}  // namespace rectfit::testing
