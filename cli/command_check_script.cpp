// "tul check-script" and the check of "tul a --script": the installer script read as the
// module will read it, with each finding on standard error as "FILE:LINE: what: subject".
// Setup programs are compared with the names the archive holds, when there is an archive.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "archive/archive_reader.h"
#include "base/char_sets.h"
#include "base/strings.h"
#include "cli/commands.h"
#include "cli/console_front_end.h"
#include "cli/password_input.h"
#include "files/error_state.h"
#include "install/script_check.h"

namespace fs = std::filesystem;

namespace {

// The largest comment accepted: it is read whole into memory, here and by the module.
const uintmax_t MAX_COMMENT_SIZE = 16u << 20;

// Letter case and '/' against '\' do not matter to the names the module looks for.
std::string comparable(std::string name) {
  std::replace(name.begin(), name.end(), '/', '\\');
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return name;
}

struct CheckRun {
  const std::string& fileName;
  const std::vector<std::string>* archiveNames;  // comparable forms
};

bool archiveHolds(const char* name, void* context) {
  const std::vector<std::string>& names = *static_cast<CheckRun*>(context)->archiveNames;
  return std::find(names.begin(), names.end(), comparable(name)) != names.end();
}

void printFinding(int lineNumber, ScriptFinding finding, const char* subject, void* context) {
  const CheckRun& run = *static_cast<CheckRun*>(context);
  std::string text = run.fileName + ":" + std::to_string(lineNumber) + ": ";
  if (subject[0] != 0) text += ansiToUtf8(subject) + ": ";
  printNote(text + scriptFindingText(finding));
}

// The names of every file and folder block of the archive that line names.
int readArchiveNames(const CommandLine& line, std::vector<std::string>* names) {
  char password[PASSWORD_CAPACITY];
  copyReadingPassword(line.password, password);
  int code = 0;
  {
    ArchiveReader reader(password);
    CoreName name;
    bool mainDamaged = false;
    code = openArchiveForCommand(line, &reader, &name, &mainDamaged);
    const ArchiveBlock* block = nullptr;
    while (code == 0 && (block = reader.nextBlock()) != nullptr && block->type != END_BLOCK) {
      if (block->type == FILE_BLOCK) {
        const FileHeader& header = *block->entry;
        names->push_back(header.wideName[0] != 0 ? wideToUtf8(header.wideName)
                                                 : ansiToUtf8(oemToAnsiStatic(header.name)));
      }
      reader.seekToNextBlock();
    }
  }
  memFill(password, 0, sizeof(password));
  return code;
}

}  // namespace

bool readTextFile(const std::string& name, std::string* text) {
  std::error_code error;
  const fs::path path = fs::u8path(name);
  const uintmax_t size = fs::file_size(path, error);
  if (error || size > MAX_COMMENT_SIZE) return false;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  if (!in && size > 0) return false;
  *text = content.str();
  return true;
}

int reportScriptFindings(const std::string& fileName, const std::string& text,
                         const std::vector<std::string>* archiveNames) {
  std::vector<std::string> comparableNames;
  if (archiveNames != nullptr) {
    for (const std::string& name : *archiveNames) comparableNames.push_back(comparable(name));
  }
  CheckRun run{fileName, &comparableNames};
  const ScriptCheckHooks hooks = {archiveNames != nullptr ? archiveHolds : nullptr, printFinding, &run};
  return checkScript(text.c_str(), &hooks);
}

int runCheckScript(const CommandLine& line) {
  std::string text;
  if (!readTextFile(line.archive, &text)) {
    printError("cannot read the script " + line.archive);
    return EXIT_FATAL;
  }
  std::vector<std::string> names;
  if (!line.operands.empty()) {
    CommandLine archiveLine = line;
    archiveLine.archive = line.operands.front();
    const int code = readArchiveNames(archiveLine, &names);
    if (code != 0) return code;
  }
  const int findings = reportScriptFindings(line.archive, text, line.operands.empty() ? nullptr : &names);
  if (findings > 0) return EXIT_WARNING;
  if (!line.quiet) printNote(line.archive + ": the installer reads every command as written");
  return 0;
}
