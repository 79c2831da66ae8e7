// tul's command line: the command, its options and operands, checked against what each
// command accepts, and the help text that documents them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Exit code for a command line that cannot be carried out as written (tul's own; the
// other codes are the extraction's).
const int EXIT_COMMAND_LINE_ERROR = 7;

// Compression level of "tul a" without a level option.
const int DEFAULT_LEVEL = 3;

enum class Command { NONE, ADD, LIST, TEST, EXTRACT, COMMENT, CHECK_SCRIPT, TRANSLATE, TRANSLATION_TEMPLATE, HELP, VERSION };

struct CommandLine {
  Command command = Command::NONE;
  std::string archive;
  // Files and folders to add (a), or masks that select entries (x).
  std::vector<std::string> operands;

  // a
  int level = DEFAULT_LEVEL;  // 0 store, 1 fastest .. 5 smallest
  bool solid = false;
  std::vector<std::string> exclusions;
  std::string commentFile;
  bool checkScript = false;  // --script: commentFile is an installer script, checked first
  bool commentTwice = false;  // --comment or --script given more than once
  std::string sfxModule;
  bool force = false;  // replace an existing archive
  bool storeAccessTime = false;
  bool encryptHeaders = false;
  bool olderCryptScheme = false;
  // --salt: "per-archive" (one salt for every encrypted item), "per-file" (one per file
  // and per header) or empty (not given: per-file).
  std::string saltScope;
  // The context model: "off", "auto" or "on" (empty: as the level decides), and its order
  // and memory in MiB (0: as the level decides).
  std::string ppmUse;
  int ppmOrder = 0;
  int ppmMemory = 0;
  // -v: largest size of a volume in bytes; 0 writes one archive file.
  uint64_t volumeSize = 0;
  // --volume-names: a number before the extension (arc.part1.tul, arc.part2.tul), or
  // (false) a count in the extension (arc.tul, arc.t00, arc.t01).
  bool numberedVolumes = true;
  // --ntfs: also store each file's security descriptor and alternate data streams.
  bool storeNtfsData = false;

  // every command that reads or writes an archive
  std::string password;  // UTF-8; wiped by the caller once used
  bool passwordGiven = false;
  // -P: the password is to be asked (read from standard input when it is no terminal).
  bool askPassword = false;
  // Which argument (counted from 0 after the program name) ends with the password given
  // on the command line, or -1.
  int passwordArgument = -1;

  // x
  std::string destination;
  char overwrite = 0;  // 'y' replace all, 'n' skip existing, 0 ask

  bool quiet = false;
};

// Parses the arguments after the program name. False with *error set when they do not form
// a valid command; the caller then exits with EXIT_COMMAND_LINE_ERROR. Nothing but line
// keeps a copy of a password; the caller wipes arguments and line->password.
bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine* line,
                      std::string* error);

std::string helpText();
std::string versionText();
