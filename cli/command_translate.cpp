// "tul translate" and "tul translation-template": a translated module is the English module
// followed by a message block that the module finds before its archive; the block is made
// from a translation file, checked first, and converted to the file's code page.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "cli/commands.h"
#include "cli/console_front_end.h"
#include "cli/platform.h"
#include "files/error_state.h"
#include "texts/message_catalog.h"
#include "texts/message_texts.h"
#include "texts/translation_file.h"

namespace fs = std::filesystem;

namespace {

// Stripped from the start of the translation file before checking, so the first line is read
// without these three bytes.
const char UTF8_BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";

// Holds a reference to the file name, so it lives only as long as the checkTranslation call that
// passes it to printFinding.
struct CheckRun {
  const std::string& fileName;
  bool quiet;
};

// Callback for checkTranslation: missing keys have no line to point at, so they are printed
// without a line number and only without quiet; every other finding is always printed as
// file:line.
void printFinding(TranslationFinding finding, int lineNumber, const char* subject, void* context) {
  const CheckRun& run = *static_cast<CheckRun*>(context);
  if (finding == TRANSLATION_MISSING_KEY) {
    if (!run.quiet) printNote(run.fileName + ": " + translationFindingText(finding) + ": " + subject);
    return;
  }
  printNote(run.fileName + ":" + std::to_string(lineNumber) + ": " + translationFindingText(finding) + ": " + subject);
}

// The block of the checked translation: the marker line and the filled entries, in the
// code page. Empty with the reason shown when a line cannot be converted.
std::string composeBlock(const std::string& fileName, const std::string& text, int codePage) {
  char marker[CATALOG_MARKER_LENGTH + 1];
  writeCatalogMarker(marker);
  // The block starts with the marker followed by "*", and every line in it ends in CRLF.
  std::string block = std::string(marker) + "*\r\n";
  size_t start = 0;
  for (int lineNumber = 1; start < text.size(); ++lineNumber) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines that isFilledEntry rejects are left out of the block but still advance the line number
    // used in messages.
    if (!isFilledEntry(line.data(), int(line.size()))) continue;
    std::string converted;
    // One line that cannot be converted fails the whole block, so no partial translation is
    // written.
    if (!convertUtf8ToCodePage(line, codePage, &converted)) {
      printError(fileName + ":" + std::to_string(lineNumber) + ": not valid UTF-8, or not writable in code page " +
                 std::to_string(codePage));
      return "";
    }
    block += converted + "\r\n";
  }
  return block;
}

// Refuses an existing output without -f (exit code 9), as "tul a" does.
bool outputAllowed(const CommandLine& line, const std::string& name) {
  std::error_code error;
  // A failed existence check sets error and counts as "does not exist", so the output is allowed.
  if (line.force || !fs::exists(fs::u8path(name), error)) return true;
  printError(name + " exists (-f replaces it)");
  return false;
}

bool readModule(const std::string& name, std::string* bytes) {
  std::ifstream input(fs::u8path(name), std::ios::binary);
  if (!input) return false;
  bytes->assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
  // Reading to the end sets eof and fail, so only bad marks a read error.
  return !input.bad();
}

int writeTranslatedModule(const CommandLine& line, const std::string& block) {
  // operands[0] is the translation file, operands[1] the output; line.archive names the English
  // module.
  const std::string& output = line.operands[1];
  std::string module;
  if (!readModule(line.archive, &module)) {
    printError("cannot read " + line.archive);
    return EXIT_OPEN_ERROR;
  }
  const int found = findCatalogMarker(reinterpret_cast<const uint8_t*>(module.data()), int(module.size()));
  // -1 means no marker; a non-negative result means a block is already there; any other result
  // means the module already carries an archive.
  if (found != -1) {
    printError(line.archive + (found >= 0 ? " is translated already" : " holds an archive: translate the module first"));
    return EXIT_OPEN_ERROR;
  }
  if (!outputAllowed(line, output)) return EXIT_CREATE_ERROR;
  // Opened only after the checks above, so a refused or failed run leaves an existing output
  // untouched.
  std::ofstream out(fs::u8path(output), std::ios::binary | std::ios::trunc);
  // The NUL ends the block before the archive that is appended later.
  out << module << block << '\0';
  out.close();
  // Checked after close so that failures to open or to flush the file are both caught.
  if (!out) {
    printError("cannot write " + output);
    return EXIT_WRITE_ERROR;
  }
  return 0;
}

}  // namespace

int runTranslate(const CommandLine& line) {
  const std::string& fileName = line.operands[0];
  std::string text;
  if (!readTextFile(fileName, &text)) {
    printError("cannot read " + fileName);
    return EXIT_FATAL;
  }
  if (text.compare(0, 3, UTF8_BYTE_ORDER_MARK) == 0) text.erase(0, 3);
  int count = 0;
  const CatalogText* const texts = moduleCatalogTexts(&count);
  CheckRun run = {fileName, line.quiet};
  int codePage = 0;
  // A positive result from the check stops the run before anything is written; codePage comes from
  // the file's codepage line.
  if (checkTranslation(text.c_str(), texts, count, &codePage, printFinding, &run) > 0) return EXIT_WARNING;
  if (codePage == 0) {
    printError(fileName + ": name the code page of the texts (a line codepage=N)");
    return EXIT_WARNING;
  }
  const std::string block = composeBlock(fileName, text, codePage);
  if (block.empty()) return EXIT_WARNING;
  // The block may take at most CATALOG_BLOCK_LIMIT - 1 bytes, so that with the closing NUL it fits
  // in CATALOG_BLOCK_LIMIT.
  if (block.size() >= size_t(CATALOG_BLOCK_LIMIT)) {
    printError(fileName + ": the texts take " + std::to_string(block.size()) + " bytes, more than the " +
               std::to_string(CATALOG_BLOCK_LIMIT - 1) + " the installer reads");
    return EXIT_WARNING;
  }
  return writeTranslatedModule(line, block);
}

int runTranslationTemplate(const CommandLine& line) {
  // The template goes to line.archive, and each line it produces is appended with "\n", without
  // code page conversion.
  if (!outputAllowed(line, line.archive)) return EXIT_CREATE_ERROR;
  std::string text;
  int count = 0;
  const CatalogText* const texts = moduleCatalogTexts(&count);
  writeTranslationTemplate(
      texts, count, [](const char* templateLine, void* context) { *static_cast<std::string*>(context) += std::string(templateLine) + "\n"; },
      &text);
  std::ofstream out(fs::u8path(line.archive), std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    printError("cannot write " + line.archive);
    return EXIT_WRITE_ERROR;
  }
  return 0;
}
