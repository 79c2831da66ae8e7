// tul's entry point: reads the command line and runs the command. Exit codes are those of
// the extraction (see the help text) plus 7 for a command line that cannot be carried out.
#include <cstdio>
#include <string>

#include "base/char_sets.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/console_front_end.h"
#include "cli/password_input.h"
#include "cli/platform.h"
#include "crypt/key_derivation.h"
#include "files/error_state.h"

namespace {

int runCommand(const CommandLine& line) {
  switch (line.command) {
    case Command::ADD:
      return runAdd(line);
    case Command::LIST:
      return runList(line);
    case Command::TEST:
    case Command::EXTRACT:
      return runExtract(line);
    case Command::COMMENT:
      return runComment(line);
    case Command::CHECK_SCRIPT:
      return runCheckScript(line);
    case Command::TRANSLATE:
      return runTranslate(line);
    case Command::TRANSLATION_TEMPLATE:
      return runTranslationTemplate(line);
    case Command::HELP:
      printOutput(helpText());
      return 0;
    case Command::VERSION:
      printOutput(versionText());
      return 0;
    case Command::NONE:
      break;
  }
  return EXIT_COMMAND_LINE_ERROR;
}

// Reads the password that -P asks for. The exit code to end with, or 0.
int askForPassword(CommandLine* line) {
  std::string error;
  if (readPassword(line->command == Command::ADD, &line->password, &error)) return 0;
  if (breakRequested()) return EXIT_USER_BREAK;
  printError(error);
  return EXIT_COMMAND_LINE_ERROR;
}

// Every copy of a password tul made: the arguments, the command line, the key cache.
void wipePasswords(std::vector<std::string>* arguments, CommandLine* line) {
  for (std::string& argument : *arguments) wipeText(&argument);
  wipeText(&line->password);
  clearKeyCache(&keyCache);
}

}  // namespace

int main(int argc, char** argv) {
  fillLeadByteTable();
  initConsole();
  CommandLine line;
  std::string error;
  std::vector<std::string> arguments = programArguments(argc, argv);
  int code = 0;
  const bool parsed = parseCommandLine(arguments, &line, &error);
  if (line.passwordArgument >= 0) hideArgumentText(argc, argv, line.passwordArgument, line.password);
  if (!parsed) {
    printError(error);
    printNote("Usage: tul a|l|t|x|c [options] ARCHIVE ...   (tul --help tells more)");
    code = EXIT_COMMAND_LINE_ERROR;
  } else {
    consoleSettings().quiet = line.quiet;
    if (line.askPassword) code = askForPassword(&line);
    if (code == 0) code = runCommand(line);
  }
  wipePasswords(&arguments, &line);
  std::fflush(stdout);
  return code;
}
