// The tests' front end: records every logged line and answers prompts from a script, so a
// test can assert which messages came and drive the questions.
#pragma once

#include <string>
#include <vector>

#include "base/front_end.h"

struct RecordedLine {
  bool isError;
  std::string text;
};

struct RecordingFrontEnd {
  std::vector<RecordedLine> lines;
  int errorCount = 0;
  int cancel = 0;
  int cancelAtProgress = 0;  // when positive, the progress report of that number cancels
  void (*atProgress)() = nullptr;  // called at every progress report
  // Scripted answers, taken from the front; when empty: replace yes, password none,
  // next volume no, retry no.
  std::vector<ReplaceAnswer> replaceAnswers;
  std::vector<std::string> renameNames;  // new names for rename answers, in order
  std::vector<std::string> passwords;
  std::vector<bool> retryAnswers;
  // Answers to the next-volume question: a name is typed in place of the proposed one (an
  // empty one keeps the proposal); none left declines.
  std::vector<std::string> nextVolumeAnswers;
  std::vector<std::string> nextVolumeProposals;  // the name proposed by each question
  int passwordPrompts = 0;
  std::vector<PasswordPurpose> passwordPurposes;  // of every password prompt, in order
  int replacePrompts = 0;
  int retryPrompts = 0;
  int fatalStops = 0;
  int64_t lastProgressDone = 0;
  int progressReports = 0;
};

// The recorder all front-end calls go to; reset between tests.
RecordingFrontEnd& frontEnd();
void resetFrontEnd();
// All error lines joined with newlines, for readable assertions.
std::string errorLines();
bool hasLine(const std::string& text);
