#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/dialogs.h"

namespace rectfit::testing {

/// Dialogs that answer from queues and log what they were asked, in order: "Open", "Save",
/// "SaveImage", "SaveTable", "AskYesNo: text", "Message: text", "Error: text". A dialog without a
/// scripted answer fails the test and answers Cancel or No.
class ScriptedDialogs : public Dialogs {
 public:
  std::deque<std::optional<std::string>> OpenAnswers;
  std::deque<std::optional<std::string>> SaveAnswers;
  std::deque<std::optional<std::string>> SaveImageAnswers;
  std::deque<std::optional<std::string>> SaveTableAnswers;
  std::deque<bool> YesNoAnswers;
  std::function<void()> WhileAsking;  // runs while the question is up
  std::vector<std::string> Log;

  /// The texts of the questions, the plain boxes and the error boxes shown, each in order.
  std::vector<std::string> Questions() const { return Texts("AskYesNo: "); }
  std::vector<std::string> Messages() const { return Texts("Message: "); }
  std::vector<std::string> Errors() const { return Texts("Error: "); }
  /// The log with each error box cut to the design's sentence, leaving out what the window adds
  /// after a blank line (the file, its line and the cause).
  std::vector<std::string> DesignLog() const {
    std::vector<std::string> log = Log;
    for (std::string& entry : log) {
      if (entry.starts_with("Error: ")) entry = entry.substr(0, entry.find("\n\n"));
    }
    return log;
  }

  std::optional<std::string> OpenFile() override {
    Log.push_back("Open");
    return Next(OpenAnswers, std::optional<std::string>());
  }
  /// Where each Open dialog was asked to start, in order.
  std::vector<std::string> OpenStarts;
  std::optional<std::string> OpenFileFrom(const std::string& current) override {
    OpenStarts.push_back(current);
    return OpenFile();
  }
  std::optional<std::string> SaveFile() override {
    Log.push_back("Save");
    return Next(SaveAnswers, std::optional<std::string>());
  }
  std::optional<std::string> SaveImageFile() override {
    Log.push_back("SaveImage");
    return Next(SaveImageAnswers, std::optional<std::string>());
  }
  std::optional<std::string> SaveTableFile() override {
    Log.push_back("SaveTable");
    return Next(SaveTableAnswers, std::optional<std::string>());
  }
  bool AskYesNo(const std::string& text) override {
    Log.push_back("AskYesNo: " + text);
    if (WhileAsking) WhileAsking();
    return Next(YesNoAnswers, false);
  }
  void Message(const std::string& text) override { Log.push_back("Message: " + text); }
  void Error(const std::string& text) override { Log.push_back("Error: " + text); }

 private:
  std::vector<std::string> Texts(const std::string& kind) const {
    std::vector<std::string> texts;
    for (const std::string& entry : Log) {
      if (entry.starts_with(kind)) texts.push_back(entry.substr(kind.size()));
    }
    return texts;
  }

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
