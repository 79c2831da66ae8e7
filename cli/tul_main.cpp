// tul's entry point: reads the command line and runs the command. Exit codes are those of
// the extraction (see the help text) plus 7 for a command line that cannot be carried out.
#include <cstdio>
#include <string>

#include "base/char_sets.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/console_front_end.h"
#include "cli/platform.h"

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

}  // namespace

int main(int argc, char** argv) {
  fillLeadByteTable();
  initConsole();
  CommandLine line;
  std::string error;
  if (!parseCommandLine(programArguments(argc, argv), &line, &error)) {
    printError(error);
    printNote("Usage: tul a|l|t|x|c [options] ARCHIVE ...   (tul --help tells more)");
    return EXIT_COMMAND_LINE_ERROR;
  }
  consoleSettings().quiet = line.quiet;
  const int code = runCommand(line);
  std::fflush(stdout);
  return code;
}
