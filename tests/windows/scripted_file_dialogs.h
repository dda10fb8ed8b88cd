// The system file dialogs replaced by scripted answers: each dialog takes
// the next answer (a cancel once the script has run out), and the requests
// they were shown with are kept.
#pragma once

#include <deque>
#include <utility>
#include <vector>

#include "framework/file_dialog.h"

class ScriptedFileDialogs : public FileDialogHandler {
 public:
  ScriptedFileDialogs() { SetFileDialogHandler(this); }
  ~ScriptedFileDialogs() override { SetFileDialogHandler(nullptr); }
  ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
  ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

  // The answer of a dialog for one name; nothing: the user cancelled.
  void Answer(FileDialogChoice choice) {
    answers_.push_back(choice ? FileDialogChoices{*choice} : FileDialogChoices{});
  }
  // The answer of a dialog for several names, or a folder (ChooseFiles).
  void AnswerMany(FileDialogChoices choices) { answers_.push_back(std::move(choices)); }

  FileDialogChoice Show(const FileDialogRequest& request) override {
    FileDialogChoices answer = Next(request);
    if (answer.empty()) return std::nullopt;
    return answer.front();
  }
  FileDialogChoices ShowMany(const FileDialogRequest& request) override { return Next(request); }

  std::vector<FileDialogRequest> requests;

 private:
  FileDialogChoices Next(const FileDialogRequest& request) {
    requests.push_back(request);
    if (answers_.empty()) return {};
    FileDialogChoices answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
  }

  std::deque<FileDialogChoices> answers_;
};
