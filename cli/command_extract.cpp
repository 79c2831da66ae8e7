// "tul x" and "tul t": the archive goes through the same extraction loop the module runs;
// tul only fills the options from its command line (destination, masks, overwrite mode,
// password) and, for a test, asks for decoding and checking without writing.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "archive/archive_reader.h"
#include "base/crc32.h"
#include "base/front_end.h"
#include "base/messages.h"
#include "base/strings.h"
#include "cli/commands.h"
#include "cli/console_front_end.h"
#include "cli/password_input.h"
#include "files/error_state.h"
#include "extract/extract_options.h"
#include "extract/extract_session.h"

namespace fs = std::filesystem;

namespace {

// Converts the core's separators: the core names folders with '\' on every system.
void useBackslashes(CoreName* name) {
  std::replace(name->narrow.begin(), name->narrow.end(), '/', '\\');
  std::replace(name->wide.begin(), name->wide.end(), WideChar('/'), WideChar('\\'));
}

// Creates the destination and makes it the prefix of every output path. The exit code to
// end with, or 0.
int setDestination(const std::string& destination, ExtractOptions* options) {
  if (destination.empty()) return 0;
  std::error_code error;
  fs::create_directories(fs::u8path(destination), error);
  CoreName prefix;
  // On Windows output names reach the system literally (as "\\?\" + full path), so the
  // prefix holds no "." or ".." of its own: normalised once here, and made full when it
  // still climbs out of the current folder.
  fs::path normal = fs::u8path(destination).lexically_normal();
  std::error_code fullError;
  if (!normal.empty() && *normal.begin() == "..") normal = fs::absolute(normal, fullError).lexically_normal();
  std::string folder = normal.u8string();
  const bool current = folder.empty() || folder == "." || folder == "./" || folder == ".\\";
  if (current && !error) return 0;
  const char last = folder.back();
  const std::string withSeparator = last == '/' || last == '\\' ? folder : folder + "/";
  if (error || fullError || !coreNameOf(withSeparator, &prefix) || prefix.wide.size() >= size_t(NAME_CAPACITY)) {
    printError("cannot create the folder " + destination);
    return EXIT_CREATE_ERROR;
  }
  useBackslashes(&prefix);
  copyUpTo(options->outputPrefix, prefix.narrow.c_str(), NAME_CAPACITY);
  wstrCopy(options->outputWidePrefix, prefix.widePointer());
  return 0;
}

// Masks select entries by their path inside the archive, which uses '\'.
bool addMasks(const CommandLine& line, ExtractOptions* options) {
  if (line.operands.empty()) {
    options->masks.add("*", nullptr);
    return true;
  }
  for (const std::string& mask : line.operands) {
    CoreName name;
    if (!coreNameOf(mask, &name)) {
      printError("cannot use the mask " + mask);
      return false;
    }
    useBackslashes(&name);
    options->masks.add(name.narrow.c_str(), name.widePointer());
  }
  return true;
}

// Looks at the archive first, so that "not an archive" is told as such.
int checkArchiveFirst(const CommandLine& line, ExtractOptions* options, bool* mainDamaged) {
  ArchiveReader reader(options->password);
  CoreName name;
  return openArchiveForCommand(line, &reader, &name, mainDamaged);
}

int runSession(const CommandLine& line, ExtractOptions* options) {
  bool mainDamaged = false;
  const int openCode = checkArchiveFirst(line, options, &mainDamaged);
  if (openCode != 0) return openCode;
  CoreName archive;
  coreNameOf(line.archive, &archive);
  options->archives.add(archive.narrow.c_str(), archive.widePointer());
  errorStateReset();
  crcInit();
  ExtractSession session;
  extractSessionInit(&session);
  extractSessionRun(&session, options);
  const int done = session.filesDone;
  const bool failed = session.failure != RUN_NOT_FAILED;
  reportRunFailure(session.failure, session.failureName);
  extractSessionRelease(&session);
  if (mainDamaged) errorStateRecord(EXIT_CRC_ERROR);
  const int code = errorStateCode();
  if (code == EXIT_USER_BREAK) {
    printNote("cancelled");
  } else if (!consoleSettings().quiet && !failed) {
    const char* verb = options->action == ACTION_TEST ? "tested" : "extracted";
    printNote(std::to_string(done) + (done == 1 ? " entry " : " entries ") + verb +
              (code == 0 ? ", all OK" : ""));
  }
  return code;
}

}  // namespace

int runExtract(const CommandLine& line) {
  ExtractOptions options;
  extractOptionsInit(&options);
  const bool testOnly = line.command == Command::TEST;
  options.action = testOnly ? ACTION_TEST : ACTION_EXTRACT;
  options.overwriteMode = line.overwrite == 'y'   ? OVERWRITE_ALWAYS
                          : line.overwrite == 'n' ? OVERWRITE_NEVER
                                                  : OVERWRITE_ASK;
  copyReadingPassword(line.password, options.password);
  consoleSettings().testing = testOnly;
  int code = testOnly ? 0 : setDestination(line.destination, &options);
  if (code == 0 && !addMasks(line, &options)) code = EXIT_COMMAND_LINE_ERROR;
  if (code == 0) code = runSession(line, &options);
  extractOptionsRelease(&options);
  return code;
}
