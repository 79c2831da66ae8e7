// "tul a": collects the named files and folders, then writes the archive (behind a module
// for an installer, encrypted with a password) under a temporary name in the target's
// folder and renames it at the end, so a failed or cancelled run never leaves a
// half-written archive under the real name.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "archive/volume_names.h"
#include "base/front_end.h"
#include "base/strings.h"
#include "base/windows_names.h"
#include "cli/commands.h"
#include "cli/console_front_end.h"
#include "cli/password_input.h"
#include "cli/platform.h"
#include "cli/source_tree.h"
#include "files/error_state.h"
#include "files/time_conversion.h"
#include "pack/archive_writer.h"
#include "pack/solid_order.h"
#include "pack/volume_splitter.h"

namespace fs = std::filesystem;

namespace {

// --script: the script checked against the names the archive will hold; true when the
// check found something (shown by then).
bool scriptHasFindings(const CommandLine& line, const std::string& script,
                       const std::vector<SourceEntry>& entries) {
  if (!line.checkScript) return false;
  std::vector<std::string> names;
  for (const SourceEntry& entry : entries) names.push_back(utf16ToUtf8(entry.name));
  return reportScriptFindings(line.commentFile, script, &names) > 0;
}

// Why a stored name is not a plain file name on Windows, for the warning line.
const char* windowsNameWarning(WindowsNameProblem problem) {
  switch (problem) {
    case WINDOWS_NAME_DEVICE:
      return "a device name on Windows (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension); "
             "extracted as a file only on the NT family";
    case WINDOWS_NAME_CHARACTERS:
      return "Windows file names cannot hold < > : \" | ? * or control characters; extraction on Windows "
             "writes '_' instead";
    case WINDOWS_NAME_TRAILING_DOT_OR_SPACE:
      return "a part ends in a dot or a space, which Windows drops; kept on the NT family, '_' instead on the "
             "95 family";
    case WINDOWS_NAME_PLAIN: break;
  }
  return nullptr;
}

// Archives are meant for Windows: a name it cannot create as a plain file is stored, with a
// warning line each. The number of such names.
int warnAboutWindowsNames(const std::vector<SourceEntry>& entries) {
  int warnings = 0;
  for (const SourceEntry& entry : entries) {
    const std::string name = utf16ToUtf8(entry.name);
    const char* const warning = windowsNameWarning(windowsNameProblem(name.c_str()));
    if (warning == nullptr) continue;
    printNote("WARNING: " + name + ": " + warning);
    ++warnings;
  }
  return warnings;
}

// The entries in the order a solid stream packs best (files of a kind side by side).
std::vector<SourceEntry> inSolidOrder(const std::vector<SourceEntry>& entries) {
  std::vector<SolidItem> items;
  items.reserve(entries.size());
  for (const SourceEntry& entry : entries) items.push_back({entry.name, entry.info.isDirectory});
  std::vector<SourceEntry> ordered;
  ordered.reserve(entries.size());
  for (const size_t index : solidOrder(items)) ordered.push_back(entries[index]);
  return ordered;
}

// A name beside the archive that no other run picks by chance.
fs::path temporaryNameFor(const fs::path& archive) {
  std::random_device random;
  std::ostringstream name;
  name << archive.filename().u8string() << ".tmp" << std::hex << random();
  return archive.parent_path() / fs::u8path(name.str());
}

TimeRecord timeOf(uint64_t fileTime) {
  TimeRecord time{};
  if (fileTime != 0) fromFileTime(&time, fileTime);
  return time;
}

WriterEntry writerEntryOf(const SourceEntry& source, bool storeAccessTime) {
  WriterEntry entry;
  entry.name = source.name;
  entry.isDirectory = source.info.isDirectory;
  entry.attributes = source.info.attributes;
  entry.mtime = timeOf(source.info.modificationTime);
  entry.ctime = timeOf(source.info.creationTime);
  if (storeAccessTime) entry.atime = timeOf(source.info.accessTime);
  entry.expectedSize = source.info.size;
  return entry;
}

int exitCodeOf(const ArchiveWriter& writer) {
  switch (writer.failure()) {
    case WriterFailure::CANCELLED:
      return EXIT_USER_BREAK;
    case WriterFailure::READ:
      return EXIT_FATAL;
    case WriterFailure::WRITE:
      return EXIT_WRITE_ERROR;
    default:
      return EXIT_FATAL;
  }
}

struct AddJob {
  const CommandLine& line;
  const std::vector<SourceEntry>& entries;
  const std::string& comment;
  const CorePassword& password;  // empty text: no encryption
  int problems;
  // What splitting into volumes needs of the archive written.
  uint64_t archiveOffset;
  uint16_t mainFlags;
  std::vector<std::vector<uint8_t>> headers;
  std::vector<uint8_t> sharedSalt;  // empty unless every item shares the archive's salt
};

std::vector<uint8_t> utf16leOf(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (const char16_t unit : text) {
    bytes.push_back(uint8_t(unit & 0xFF));
    bytes.push_back(uint8_t(unit >> 8));
  }
  return bytes;
}

// The security descriptor and alternate data streams of the entry just added, as service
// blocks after it. False when the writer failed; a stream that cannot be read is left out.
bool writeNtfsData(AddJob* job, ArchiveWriter* writer, const SourceEntry& source) {
  std::vector<uint8_t> descriptor;
  std::vector<AlternateStream> streams;
  if (!readNtfsData(source.path, &descriptor, &streams)) {
    printError("cannot read every stream of " + source.path.u8string());
    ++job->problems;
  }
  if (!descriptor.empty() && !writer->addService(SERVICE_SECURITY, {}, descriptor)) return false;
  for (const AlternateStream& stream : streams) {
    if (!writer->addService(SERVICE_STREAM, utf16leOf(stream.name), stream.data)) return false;
  }
  return true;
}

// Every entry after the archive start; the exit code of a failure, else 0.
int writeEntries(AddJob* job, ArchiveWriter* writer) {
  for (const SourceEntry& source : job->entries) {
    const WriterEntry entry = writerEntryOf(source, job->line.storeAccessTime);
    const std::string shownName = shownEntryName(utf16ToUtf8(source.name) + (entry.isDirectory ? "\\" : ""));
    if (!job->line.quiet) printNote("Adding " + shownName);
    bool written = false;
    if (entry.isDirectory) {
      written = writer->addEntry(entry, nullptr);
    } else {
      std::ifstream data(source.path, std::ios::binary);
      if (!data) {
        printError("cannot open " + source.path.u8string() + "; it is left out");
        ++job->problems;
        continue;
      }
      written = writer->addEntry(entry, &data);
    }
    if (written && job->line.storeNtfsData) written = writeNtfsData(job, writer, source);
    if (!written) {
      printError(writer->error());
      return exitCodeOf(*writer);
    }
  }
  return 0;
}

// The level's context-model settings with what the command line changes. An order or a
// memory given at a level that leaves the model off lets each chunk choose.
PpmChoice ppmChoiceOf(const CommandLine& line) {
  PpmChoice choice = defaultPpmChoice(line.level);
  const PpmChoice thorough = defaultPpmChoice(LzEncoder::MAX_LEVEL);
  if (line.ppmOrder != 0 || line.ppmMemory != 0) {
    if (choice.use == PpmChoice::OFF) choice = thorough;
    if (line.ppmOrder != 0) choice.order = line.ppmOrder;
    if (line.ppmMemory != 0) choice.memoryMiB = uint32_t(line.ppmMemory);
  }
  if (line.ppmUse == "off") {
    choice.use = PpmChoice::OFF;
  } else if (line.ppmUse == "auto" || line.ppmUse == "on") {
    if (choice.order == 0) choice = thorough;
    choice.use = line.ppmUse == "on" ? PpmChoice::ALWAYS : PpmChoice::AUTO;
  }
  return choice;
}

int writeArchive(AddJob* job, std::ostream& out) {
  uint64_t total = 0;
  for (const SourceEntry& source : job->entries) total += source.info.size;
  uint64_t done = 0;
  WriterSettings settings;
  settings.level = job->line.level;
  settings.solid = job->line.solid;
  settings.password = job->password.text;
  settings.encryptHeaders = job->line.encryptHeaders;
  settings.olderCryptScheme = job->line.olderCryptScheme;
  settings.saltScope = job->line.saltScope == "per-archive" ? SaltScope::PER_ARCHIVE : SaltScope::PER_FILE;
  settings.ppm = ppmChoiceOf(job->line);
  settings.onProgress = [&](uint64_t count) {
    done += count;
    reportProgress(int64_t(total), int64_t(done), 0, 0);
    return !breakRequested();
  };
  ArchiveWriter writer(out, settings);
  if (!job->line.sfxModule.empty()) {
    std::ifstream module(fs::u8path(job->line.sfxModule), std::ios::binary);
    if (!module) {
      printError("cannot open the module " + job->line.sfxModule);
      return EXIT_FATAL;
    }
    if (!writer.writeModule(module)) {
      printError("cannot use the module " + job->line.sfxModule + ": " + writer.error());
      return exitCodeOf(writer);
    }
  }
  if (!writer.begin() || (!job->comment.empty() && !writer.writeComment(job->comment))) {
    printError(writer.error());
    return exitCodeOf(writer);
  }
  const int code = writeEntries(job, &writer);
  if (code != 0) return code;
  if (!writer.finish()) {
    printError(writer.error());
    return exitCodeOf(writer);
  }
  job->archiveOffset = writer.archiveOffset();
  job->mainFlags = writer.mainFlags();
  job->headers = writer.blockHeaders();
  if (writer.sharedSalt() != nullptr) job->sharedSalt.assign(writer.sharedSalt(), writer.sharedSalt() + CRYPT_SALT_SIZE);
  clearProgress();
  return 0;
}

// The volume after `name` (UTF-8), or "" when its name would not fit.
std::string nextVolumeOf(const std::string& name, bool numbered) {
  const std::u16string wide = fs::u8path(name).u16string();
  if (wide.size() >= size_t(NAME_CAPACITY)) return "";
  WideChar units[NAME_CAPACITY];
  std::copy(wide.begin(), wide.end(), units);
  units[wide.size()] = 0;
  if (!nextVolumeNameW(units, NAME_CAPACITY, !numbered)) return "";
  return fs::path(std::u16string(units, units + wstrLength(units))).u8string();
}

// The first volume's name: ARCHIVE, or in the numbered scheme ARCHIVE with ".part1" before
// its extension when its name holds no number, so that the followers count from it.
std::string firstVolumeOf(const CommandLine& line) {
  if (line.volumeSize == 0 || !line.numberedVolumes) return line.archive;
  const fs::path path = fs::u8path(line.archive);
  const std::string stem = path.stem().u8string();
  if (stem.find_first_of("0123456789") != std::string::npos || path.extension().u8string().find_first_of("0123456789") != std::string::npos) {
    return line.archive;
  }
  fs::path first = path;
  first.replace_filename(fs::u8path(stem + ".part1" + path.extension().u8string()));
  return first.u8string();
}

int exitCodeOf(SplitFailure failure) {
  switch (failure) {
    case SplitFailure::TOO_SMALL:
      return EXIT_COMMAND_LINE_ERROR;
    case SplitFailure::CREATE:
      return EXIT_CREATE_ERROR;
    case SplitFailure::WRITE:
      return EXIT_WRITE_ERROR;
    default:
      return EXIT_FATAL;
  }
}

// Copies the whole archive written to `whole` into volumes named from `first` on; on
// failure the volumes begun are removed again.
int writeVolumes(AddJob* job, const fs::path& whole, const std::string& first) {
  const CommandLine& line = job->line;
  std::ifstream source(whole, std::ios::binary);
  VolumeLayout layout;
  layout.volumeSize = line.volumeSize;
  layout.numberedNames = line.numberedVolumes;
  layout.archiveOffset = job->archiveOffset;
  layout.mainFlags = job->mainFlags;
  layout.headers = &job->headers;
  layout.password = job->password.text;
  layout.olderCryptScheme = line.olderCryptScheme;
  layout.sharedSalt = job->sharedSalt.empty() ? nullptr : job->sharedSalt.data();
  std::vector<std::string> names;
  std::ofstream volume;
  int createCode = 0;
  const VolumeOpener opener = [&](int index) -> std::ostream* {
    volume.close();
    const std::string name = index == 0 ? first : nextVolumeOf(names.back(), line.numberedVolumes);
    std::error_code error;
    if (name.empty() || (index > 0 && fs::exists(fs::u8path(name), error) && !line.force)) {
      printError((name.empty() ? std::string("the next volume's name") : name) +
                 (name.empty() ? " does not fit" : " exists; use -f to replace it"));
      createCode = EXIT_CREATE_ERROR;
      return nullptr;
    }
    volume.open(fs::u8path(name), std::ios::binary | std::ios::trunc);
    if (!volume) return nullptr;
    names.push_back(name);
    return &volume;
  };
  int count = 0;
  std::string error;
  const SplitFailure failure = splitIntoVolumes(source, layout, opener, &count, &error);
  volume.close();
  if (failure != SplitFailure::NONE) {
    if (createCode == 0) printError(error);
    std::error_code ignored;
    for (const std::string& name : names) fs::remove(fs::u8path(name), ignored);
    return createCode != 0 ? createCode : exitCodeOf(failure);
  }
  if (!line.sfxModule.empty()) {
    std::error_code ignored;
    fs::permissions(fs::u8path(first), fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ignored);
  }
  if (!line.quiet) printNote(std::to_string(names.size()) + (names.size() == 1 ? " volume: " : " volumes: ") + names.front() + (names.size() > 1 ? " .. " + names.back() : ""));
  return 0;
}

// Puts the finished temporary file in the archive's place.
int moveIntoPlace(const fs::path& temporary, const fs::path& archive, bool isInstaller) {
  std::error_code error;
  if (fs::exists(archive, error)) fs::remove(archive, error);
  fs::rename(temporary, archive, error);
  if (error) {
    printError("cannot create " + archive.u8string() + ": " + error.message());
    fs::remove(temporary, error);
    return EXIT_CREATE_ERROR;
  }
  if (isInstaller) {
    const fs::perms executable =
        fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(archive, executable, fs::perm_options::add, error);
  }
  return 0;
}

// The checks that need no output yet. The exit code to end with, or 0.
int checkTarget(const CommandLine& line, const fs::path& archive) {
  std::error_code error;
  if (fs::is_directory(archive, error)) {
    printError(archive.u8string() + " is a folder");
    return EXIT_CREATE_ERROR;
  }
  if (fs::exists(archive, error) && !line.force) {
    printError(archive.u8string() + " exists; use -f to replace it");
    return EXIT_CREATE_ERROR;
  }
  return 0;
}

}  // namespace

int runAdd(const CommandLine& line) {
  CorePassword password;
  if (line.passwordGiven || line.askPassword) {
    const PasswordProblem problem = toCorePassword(line.password, true, &password);
    if (problem != PasswordProblem::NONE) {
      printError(describePasswordProblem(problem));
      return EXIT_COMMAND_LINE_ERROR;
    }
  }
  const std::string firstName = firstVolumeOf(line);
  const fs::path archive = fs::u8path(firstName);
  int code = checkTarget(line, archive);
  if (code != 0) return code;
  std::string comment;
  if (!line.commentFile.empty() && !readTextFile(line.commentFile, &comment)) {
    printError("cannot read the comment file " + line.commentFile);
    return EXIT_FATAL;
  }
  const fs::path temporary = temporaryNameFor(archive);
  SourceScan scan{line.exclusions, {archive, temporary}};
  std::vector<SourceEntry> entries;
  AddJob job{line, entries, comment, password, 0, 0, 0, {}, {}};
  if (!collectSources(line.operands, scan, &entries, &job.problems)) return EXIT_USER_BREAK;
  if (entries.empty()) {
    printError("nothing to add");
    return EXIT_WARNING;
  }
  if (scriptHasFindings(line, comment, entries)) ++job.problems;
  job.problems += warnAboutWindowsNames(entries);
  if (line.solid) entries = inSolidOrder(entries);
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  if (!out) {
    printError("cannot create " + temporary.u8string());
    return EXIT_CREATE_ERROR;
  }
  code = writeArchive(&job, out);
  out.close();
  if (code == 0 && !out) {
    printError("write error in " + temporary.u8string());
    code = EXIT_WRITE_ERROR;
  }
  if (code == 0 && line.volumeSize > 0) {
    code = writeVolumes(&job, temporary, firstName);
    std::error_code error;
    fs::remove(temporary, error);
  } else if (code == 0) {
    code = moveIntoPlace(temporary, archive, !line.sfxModule.empty());
  }
  std::error_code error;
  if (code != 0) {
    fs::remove(temporary, error);
    return code;
  }
  return job.problems > 0 ? EXIT_WARNING : 0;
}
