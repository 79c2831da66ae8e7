// Fuzz target: arbitrary bytes as an archive file, opened, listed block by block, its
// comment read, then tested or extracted (by the input's length) into a scratch folder with
// every entry allowed to overwrite. Nothing may be written outside the scratch folder.
#include <stdint.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "archive/archive_reader.h"
#include "extract/comment_reader.h"
#include "files/error_state.h"
#include "extract/extract_session.h"
#include "tests/fuzz/fuzz_input.h"

namespace fs = std::filesystem;

namespace {

// Blocks listed per input: enough for any archive that fits the input size.
const int kMaxBlocks = 4096;

std::string scratchFolder() { return "fuzz_archive_" + std::to_string(getpid()); }

// The names in the current folder other than the scratch folder.
std::set<std::string> entriesBeside(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name != folder) names.insert(name);
  }
  return names;
}

void listBlocks(ArchiveReader* reader) {
  GrowArray<uint8_t> comment;
  arrayInit(&comment);
  readComment(reader, &comment);
  arrayClear(&comment);
  for (int i = 0; i < kMaxBlocks && reader->isOpen() && reader->nextBlock() != nullptr; ++i) reader->seekToNextBlock();
}

// A password is always given: without one, encrypted headers would end the process with
// a user break, as they must.
const char kPassword[] = "fuzz";

void listAndReadComment(const std::string& archive) {
  char password[PASSWORD_CAPACITY];
  snprintf(password, sizeof(password), "%s", kPassword);
  ArchiveReader reader(password);
  if (reader.openFile(archive.c_str(), nullptr) && reader.checkArchive(true) == ARCHIVE_FOUND) listBlocks(&reader);
}

void extract(const std::string& archive, const std::string& destination, bool testOnly) {
  ExtractOptions options;
  extractOptionsInit(&options);
  options.masks.add("*", nullptr);
  options.archives.add(archive.c_str(), nullptr);
  options.overwriteMode = OVERWRITE_ALWAYS;
  options.neverAsk = true;
  options.action = testOnly ? ACTION_TEST : ACTION_EXTRACT;
  snprintf(options.password, sizeof(options.password), "%s", kPassword);
  snprintf(options.outputPrefix, sizeof(options.outputPrefix), "%s\\", destination.c_str());
  ExtractSession session;
  extractSessionInit(&session);
  extractSessionRun(&session, &options);
  extractSessionRelease(&session);
  extractOptionsRelease(&options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = scratchFolder();
  const std::string archive = folder + "/in.tul";
  const std::string destination = folder + "/out";
  const std::set<std::string> before = entriesBeside(folder);
  fs::remove_all(folder);
  fs::create_directories(destination);
  {
    std::ofstream out(archive, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  errorStateReset();
  errorState.noRetryPrompt = true;
  listAndReadComment(archive);
  extract(archive, destination, (size & 1) != 0);
  // Everything written must be inside the scratch folder: nothing may appear beside it.
  FUZZ_CHECK(entriesBeside(folder) == before);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
  }
  fs::remove_all(folder);
  return 0;
}
