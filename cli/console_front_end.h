// tul's console front end: the core's calls upward (base/front_end.h) answered on a
// terminal, plus the few output helpers tul's commands share with it. Messages and prompts
// go to standard error, so standard output carries only what a command produces (a
// listing, a comment).
#pragma once

#include <string>

struct ConsoleSettings {
  // The command running tests the archive: per-file lines say "Testing".
  bool testing = false;
  // Standard input is a terminal: questions are asked there; otherwise each gets its
  // non-interactive answer.
  bool interactive = false;
  // Standard error is a terminal: a progress figure is kept on its last line.
  bool showProgress = false;
  // No per-file lines.
  bool quiet = false;
  // The core's error and log lines are dropped (a look at the archive ahead of the real
  // pass, which shows them itself).
  bool muted = false;
  // Error lines dropped while muted.
  int mutedErrors = 0;
};

ConsoleSettings& consoleSettings();
// Fills interactive and showProgress from the streams and takes over Ctrl+C.
void initConsole();

// An error line: "ERROR: " and the UTF-8 text, on standard error.
void printError(const std::string& text);
// A plain line on standard error.
void printNote(const std::string& text);
// Text on standard output.
void printOutput(const std::string& text);
// Removes the progress figure, if one is shown, before other text is written.
void clearProgress();
