// Command-line parsing for tul: a command word first, then options and operands in any
// order ("--" ends the options). Short options take their value attached or as the next
// argument; long ones as "--name=value" or the next argument.
#include "cli/command_line.h"

#include <initializer_list>

#include "cli/password_input.h"
#include "ppm/ppm_block_format.h"
#include "cli/platform.h"

namespace {

// Compression levels: 0 stores, 1 is the fastest, 5 packs smallest.
const int HIGHEST_LEVEL = 5;

const char* const VERSION = "0.1";

// Each command has two accepted spellings, and findCommand matches either; an entry may repeat the
// same word in both.
struct CommandWord {
  const char* shortWord;
  const char* longWord;
  Command command;
};

// Searched in order, first match wins. The dashed help and version words are only recognised as
// the first argument, because findCommand is only applied to arguments.front().
const CommandWord COMMAND_WORDS[] = {
    {"a", "add", Command::ADD},         {"l", "list", Command::LIST},
    {"t", "test", Command::TEST},       {"x", "extract", Command::EXTRACT},
    {"c", "comment", Command::COMMENT}, {"check-script", "check-script", Command::CHECK_SCRIPT},
    {"translate", "translate", Command::TRANSLATE},
    {"translation-template", "translation-template", Command::TRANSLATION_TEMPLATE},
    {"-h", "--help", Command::HELP},
    {"help", "-?", Command::HELP},      {"--version", "-V", Command::VERSION},
};

// What an option sets; one entry per option.
enum class Setting {
  SOLID,
  EXCLUDE,
  COMMENT_FILE,
  SCRIPT_FILE,
  SFX_MODULE,
  FORCE,
  ACCESS_TIME,
  PASSWORD,
  ASK_PASSWORD,
  ENCRYPT_HEADERS,
  OLDER_CRYPT,
  SALT_SCOPE,
  VOLUME_SIZE,
  VOLUME_NAMES,
  NTFS_DATA,
  DESTINATION,
  REPLACE_ALL,
  KEEP_EXISTING,
  QUIET,
  PPM_USE,
  PPM_ORDER,
  PPM_MEMORY,
};

// A set of commands, one bit per Command value.
class CommandSet {
 public:
  // ORs in one bit per listed command, so a duplicate in the list is harmless and an empty list
  // gives a set that contains nothing.
  constexpr CommandSet(std::initializer_list<Command> commands) {
    for (const Command command : commands) bits_ |= bitOf(command);
  }
  constexpr bool contains(Command command) const { return (bits_ & bitOf(command)) != 0; }

 private:
  static constexpr uint32_t bitOf(Command command) { return uint32_t(1) << unsigned(command); }
  uint32_t bits_ = 0;
};
// The shift in bitOf is defined only for amounts below 32; this check covers the value of
// Command::VERSION.
static_assert(unsigned(Command::VERSION) < 32, "every command has a bit of its own");

// One-command sets used in OptionSpec::commands, so parseRest rejects an option given to any other
// command.
const CommandSet ADD_ONLY = {Command::ADD};
const CommandSet EXTRACT_ONLY = {Command::EXTRACT};
// The commands that write a file of their own choosing, which may exist already.
const CommandSet FILE_WRITERS = {Command::ADD, Command::TRANSLATE, Command::TRANSLATION_TEMPLATE};
// The commands that read or write an archive, which may be encrypted.
const CommandSet ARCHIVE_USERS = {Command::ADD,     Command::LIST,    Command::TEST,
                                  Command::EXTRACT, Command::COMMENT, Command::CHECK_SCRIPT};
// The commands that print notes (a line per file, a summary), which -q leaves out.
const CommandSet NOTE_WRITERS = {Command::ADD, Command::TEST, Command::EXTRACT, Command::CHECK_SCRIPT,
                                 Command::TRANSLATE};

// Either name may be null, and findOption then skips that form. takesValue decides whether
// parseRest looks for a value, attached or in the next argument.
struct OptionSpec {
  const char* shortName;  // without '-', or null
  const char* longName;   // without "--", or null
  bool takesValue;
  Setting setting;
  CommandSet commands;  // the commands that accept it
};

// Searched in order by findOption. A short name is compared by the second character of the
// argument alone, so each one-letter name matches at most one entry ("p" and "P" differ by case).
// The level options -0 to -9 are not listed here; parseRest handles them first for ADD.
const OptionSpec OPTIONS[] = {
    {"s", "solid", false, Setting::SOLID, ADD_ONLY},
    {"x", "exclude", true, Setting::EXCLUDE, ADD_ONLY},
    {nullptr, "comment", true, Setting::COMMENT_FILE, ADD_ONLY},
    {nullptr, "script", true, Setting::SCRIPT_FILE, ADD_ONLY},
    {nullptr, "sfx", true, Setting::SFX_MODULE, ADD_ONLY},
    {"f", "force", false, Setting::FORCE, FILE_WRITERS},
    {nullptr, "atime", false, Setting::ACCESS_TIME, ADD_ONLY},
    {"p", "password", true, Setting::PASSWORD, ARCHIVE_USERS},
    {"P", "ask-password", false, Setting::ASK_PASSWORD, ARCHIVE_USERS},
    {nullptr, "encrypt-headers", false, Setting::ENCRYPT_HEADERS, ADD_ONLY},
    {nullptr, "old-crypt", false, Setting::OLDER_CRYPT, ADD_ONLY},
    {nullptr, "salt", true, Setting::SALT_SCOPE, ADD_ONLY},
    {nullptr, "ppm", true, Setting::PPM_USE, ADD_ONLY},
    {nullptr, "ppm-order", true, Setting::PPM_ORDER, ADD_ONLY},
    {nullptr, "ppm-memory", true, Setting::PPM_MEMORY, ADD_ONLY},
    {"v", "volume-size", true, Setting::VOLUME_SIZE, ADD_ONLY},
    {nullptr, "volume-names", true, Setting::VOLUME_NAMES, ADD_ONLY},
    {nullptr, "ntfs", false, Setting::NTFS_DATA, ADD_ONLY},
    {"o", "output", true, Setting::DESTINATION, EXTRACT_ONLY},
    {"y", "yes", false, Setting::REPLACE_ALL, EXTRACT_ONLY},
    {"n", "no", false, Setting::KEEP_EXISTING, EXTRACT_ONLY},
    {"q", "quiet", false, Setting::QUIET, NOTE_WRITERS},
};

// An exact, case-sensitive comparison with both spellings: "Add" or "A" is an unknown command.
bool findCommand(const std::string& word, Command* command) {
  for (const CommandWord& entry : COMMAND_WORDS) {
    if (word == entry.shortWord || word == entry.longWord) {
      *command = entry.command;
      return true;
    }
  }
  return false;
}

// Splits one option argument into its spec and attached value. *attached is set when the
// value was part of the argument.
const OptionSpec* findOption(const std::string& argument, std::string* value, bool* attached) {
  *attached = false;
  // Long form. The name is the text between "--" and the first '='. For "--salt=per-file", equals
  // is 6, so the name is substr(2, 4) = "salt". For "--password=a=b" the name is "password" and
  // the value is "a=b".
  if (argument.compare(0, 2, "--") == 0) {
    const size_t equals = argument.find('=');
    const std::string name =
        argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    for (const OptionSpec& spec : OPTIONS) {
      if (spec.longName == nullptr || name != spec.longName) continue;
      if (equals != std::string::npos) {
        // Whatever follows '=' is the attached value, even when empty: "--output=" attaches an
        // empty value rather than taking the next argument.
        value->assign(argument, equals + 1, std::string::npos);
        *attached = true;
      }
      return &spec;
    }
    return nullptr;
  }
  // Short form. Only the second character picks the option, and anything after it is the attached
  // value. "-pSecret" gives the value "Secret". "-solid" matches "s" with "olid" attached, which
  // parseRest then rejects because -s takes no value.
  for (const OptionSpec& spec : OPTIONS) {
    if (spec.shortName == nullptr || argument.compare(1, 1, spec.shortName) != 0) continue;
    if (argument.size() > 2) {
      value->assign(argument, 2, std::string::npos);
      *attached = true;
    }
    return &spec;
  }
  return nullptr;
}

// A decimal number of up to four digits, or -1.
int numberOf(const std::string& text) {
  // At most four digits, so the value stays at or below 9999 and cannot overflow. Empty text, a
  // sign or any other character gives -1.
  if (text.empty() || text.size() > 4) return -1;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A volume size: decimal digits, then optionally k, m or g (KiB, MiB, GiB). False for
// anything else, for 0 and for sizes beyond 64 bits.
bool parseVolumeSize(const std::string& text, uint64_t* size) {
  size_t digits = 0;
  uint64_t value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    const uint64_t digit = uint64_t(text[digits] - '0');
    // The check comes before the multiplication: value * 10 + digit fits in 64 bits exactly when
    // value <= (UINT64_MAX - digit) / 10 in integer division.
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
    ++digits;
  }
  // At least one digit is required, and at most one character may follow the digits. "k" alone and
  // "700mb" are both rejected.
  if (digits == 0 || text.size() > digits + 1) return false;
  int shift = 0;
  if (digits < text.size()) {
    const std::string units = "kmg";
    // OR with 0x20 lowers an ASCII capital letter, so K, M and G are accepted too. Index 0, 1 or 2
    // gives a shift of 10, 20 or 30; for "1440k", 1440 << 10 = 1474560.
    const size_t unit = units.find(char(text[digits] | 0x20));
    if (unit == std::string::npos) return false;
    shift = 10 * int(unit + 1);
  }
  // The shifted value must still fit in 64 bits, so value may be at most UINT64_MAX >> shift. Zero
  // is refused with or without a unit.
  if (value == 0 || value > (UINT64_MAX >> shift)) return false;
  *size = value << shift;
  return true;
}

// Values that must be checked as they are read. False with *error set.
bool checkValue(const OptionSpec& spec, const std::string& value, CommandLine* line, std::string* error) {
  // Runs before apply, so a rejected value never reaches the line. The volume size is both checked
  // and stored here; the other two settings are only checked here and stored by apply.
  switch (spec.setting) {
    case Setting::VOLUME_SIZE:
      if (parseVolumeSize(value, &line->volumeSize)) return true;
      *error = "-v needs a size in bytes, or with k, m or g (such as 1440k or 700m)";
      return false;
    case Setting::VOLUME_NAMES:
      if (value == "numbered" || value == "counted") return true;
      *error = "--volume-names is numbered or counted";
      return false;
    case Setting::SALT_SCOPE:
      if (value == "per-file" || value == "per-archive") return true;
      *error = "--salt is per-file or per-archive";
      return false;
    default:
      return true;
  }
}

// A repeated option replaces the earlier value, except -x, whose patterns accumulate. --comment
// and --script share commentFile, so a second one of either sets commentTwice, which
// checkCombination refuses for ADD.
void apply(const OptionSpec& spec, const std::string& value, CommandLine* line) {
  switch (spec.setting) {
    case Setting::SOLID:
      line->solid = true;
      break;
    case Setting::EXCLUDE:
      line->exclusions.push_back(value);
      break;
    case Setting::COMMENT_FILE:
    case Setting::SCRIPT_FILE:
      if (!line->commentFile.empty()) line->commentTwice = true;
      line->commentFile = value;
      // Follows the last of the two options given, since each call overwrites it.
      line->checkScript = spec.setting == Setting::SCRIPT_FILE;
      break;
    case Setting::SFX_MODULE:
      line->sfxModule = value;
      break;
    case Setting::FORCE:
      line->force = true;
      break;
    case Setting::ACCESS_TIME:
      line->storeAccessTime = true;
      break;
    case Setting::PASSWORD:
      // The line keeps its own copy; parseRest wipes the local value right after this call.
      line->password = value;
      line->passwordGiven = true;
      break;
    case Setting::ASK_PASSWORD:
      line->askPassword = true;
      break;
    case Setting::ENCRYPT_HEADERS:
      line->encryptHeaders = true;
      break;
    case Setting::OLDER_CRYPT:
      line->olderCryptScheme = true;
      break;
    case Setting::SALT_SCOPE:
      line->saltScope = value;
      break;
    case Setting::VOLUME_SIZE:
      break;  // read by checkValue
    case Setting::VOLUME_NAMES:
      // checkValue lets only the two words through, so anything other than "numbered" here is
      // "counted".
      line->numberedVolumes = value == "numbered";
      break;
    case Setting::NTFS_DATA:
      line->storeNtfsData = true;
      break;
    case Setting::DESTINATION:
      line->destination = value;
      break;
    case Setting::REPLACE_ALL:
      line->overwrite = 'y';
      break;
    case Setting::KEEP_EXISTING:
      line->overwrite = 'n';
      break;
    case Setting::QUIET:
      line->quiet = true;
      break;
    case Setting::PPM_USE:
      line->ppmUse = value;
      break;
    // 0 stands for "not given": a given 0 is as invalid as any other bad value.
    case Setting::PPM_ORDER:
      // numberOf is called twice for the same text. "0", a non-number and five or more digits all
      // become -1, which checkCombination then checks as a given, non-zero value.
      line->ppmOrder = numberOf(value) > 0 ? numberOf(value) : -1;
      break;
    case Setting::PPM_MEMORY:
      line->ppmMemory = numberOf(value) > 0 ? numberOf(value) : -1;
      break;
  }
}

// An option as error messages show it: without an attached value, which may be a password.
std::string shownOption(const std::string& argument) {
  // Keeps a long option up to its '=' and a short option to its first two characters, so
  // "-pSecret" is shown as "-p".
  if (argument.compare(0, 2, "--") == 0) return argument.substr(0, argument.find('='));
  return argument.substr(0, 2);
}

// Only a dash and one digit: "-7" is taken here and later refused by checkCombination's level
// check; "-10" is not a level option.
bool isLevelOption(const std::string& argument) {
  return argument.size() == 2 && argument[0] == '-' && argument[1] >= '0' && argument[1] <= '9';
}

// The options and operands after the command word.
bool parseRest(const std::vector<std::string>& arguments, CommandLine* line, std::string* error) {
  std::vector<std::string> operands;
  bool optionsEnded = false;
  // Starts at 1, since index 0 is the command word findCommand has already read.
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" or any argument without a leading dash is an operand. After "--", "-x" is an
    // operand too.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // For other commands a digit option falls through to findOption, which has no digit names, so
    // it is reported as unknown.
    if (isLevelOption(argument) && line->command == Command::ADD) {
      line->level = argument[1] - '0';
      continue;
    }
    std::string value;
    bool attached = false;
    const OptionSpec* spec = findOption(argument, &value, &attached);
    // An option that exists but belongs to other commands gets the same message as an unknown one.
    if (spec == nullptr || !spec->commands.contains(line->command)) {
      *error = "unknown option " + shownOption(argument) + " for this command";
      return false;
    }
    if (spec->takesValue && !attached) {
      if (i + 1 >= arguments.size()) {
        *error = "option " + argument + " needs a value";
        return false;
      }
      // The next argument is consumed even when it starts with '-': "-o -q" sets the destination
      // to "-q".
      value = arguments[++i];
    }
    if (!spec->takesValue && attached) {
      *error = "option " + shownOption(argument) + " takes no value";
      return false;
    }
    const bool choosesOverwrite =
        spec->setting == Setting::REPLACE_ALL || spec->setting == Setting::KEEP_EXISTING;
    // 0 means neither was chosen yet, so "-y -n", and also "-y -y", are refused.
    if (choosesOverwrite && line->overwrite != 0) {
      *error = "choose one of -y and -n";
      return false;
    }
    // After ++i on a detached value, i indexes the argument that holds the password text; for an
    // attached value it is the option argument itself. Either way passwordArgument points at the
    // password's own argument.
    if (spec->setting == Setting::PASSWORD) line->passwordArgument = int(i);
    if (!checkValue(*spec, value, line, error)) return false;
    apply(*spec, value, line);
    wipeText(&value);
  }
  // The first operand is the archive, or for the other commands the script, module or template
  // file. The operands that follow are checked per command in checkCombination.
  if (operands.empty()) {
    *error = line->command == Command::CHECK_SCRIPT           ? "name the script file to check"
             : line->command == Command::TRANSLATE            ? "name the module, the translation and the output"
             : line->command == Command::TRANSLATION_TEMPLATE ? "name the template file to write"
                                                              : "the archive name is missing";
    return false;
  }
  line->archive = operands.front();
  line->operands.assign(operands.begin() + 1, operands.end());
  return true;
}

// Checks that need the whole line.
bool checkCombination(CommandLine* line, std::string* error) {
  // Runs only after parseRest succeeded, so every option is already applied and the operands are
  // split.
  if (line->passwordGiven && line->askPassword) {
    *error = "choose one of -p and -P";
    return false;
  }
  switch (line->command) {
    case Command::ADD:
      if (line->commentTwice) {
        *error = "name one comment: --comment FILE or --script FILE";
        return false;
      }
      if (line->operands.empty()) {
        *error = "name the files and folders to add";
        return false;
      }
      // level is only set by isLevelOption, which accepts digits up to 9, so -6 to -9 end here.
      if (line->level > HIGHEST_LEVEL) {
        *error = "compression levels go from -0 to -5";
        return false;
      }
      if (line->solid && line->level == 0) {
        *error = "a solid archive needs compression: -s does not go with -0";
        return false;
      }
      if (!line->ppmUse.empty() && line->ppmUse != "off" && line->ppmUse != "auto" && line->ppmUse != "on") {
        *error = "--ppm takes off, auto or on";
        return false;
      }
      // 0 means the option was not given; -1 stands for text numberOf could not read.
      if (line->ppmOrder != 0 && !ppmOrderCodable(line->ppmOrder)) {
        *error = "--ppm-order takes 2 to 16, or 19, 22, 25 ... 64";
        return false;
      }
      // A value that numberOf turned into -1 fails the lower bound.
      if (line->ppmMemory != 0 && (line->ppmMemory < 1 || line->ppmMemory > int(PPM_MAX_MEMORY_MIB))) {
        *error = "--ppm-memory takes 1 to 256 (MiB)";
        return false;
      }
      // Any PPM setting counts, including --ppm off.
      if (line->level == 0 && (!line->ppmUse.empty() || line->ppmOrder != 0 || line->ppmMemory != 0)) {
        *error = "the context model needs compression: --ppm options do not go with -0";
        return false;
      }
      if (line->storeNtfsData && !systemKeepsNtfsData()) {
        *error = "--ntfs stores security descriptors and alternate data streams, which only Windows keeps: "
                 "this system has none to store";
        return false;
      }
      // The message names the first of the three that was given, in the order encrypt-headers,
      // old-crypt, salt.
      if ((line->encryptHeaders || line->olderCryptScheme || !line->saltScope.empty()) &&
          !line->passwordGiven && !line->askPassword) {
        *error = std::string(line->encryptHeaders     ? "--encrypt-headers"
                             : line->olderCryptScheme ? "--old-crypt"
                                                      : "--salt") +
                 " needs a password (-p PASSWORD or -P)";
        return false;
      }
      return true;
    // These commands take the archive and nothing after it.
    case Command::LIST:
    case Command::TEST:
    case Command::COMMENT:
      if (!line->operands.empty()) {
        *error = "unexpected argument " + line->operands.front();
        return false;
      }
      return true;
    // The script is the archive field; at most one archive may follow, to compare Setup programs
    // against.
    case Command::CHECK_SCRIPT:
      if (line->operands.size() > 1) {
        *error = "unexpected argument " + line->operands[1];
        return false;
      }
      return true;
    // The module goes to archive, so the translation and the output must be exactly the two
    // operands left.
    case Command::TRANSLATE:
      if (line->operands.size() != 2) {
        *error = line->operands.size() < 2 ? "name the module, the translation and the output"
                                           : "unexpected argument " + line->operands[2];
        return false;
      }
      return true;
    case Command::TRANSLATION_TEMPLATE:
      if (!line->operands.empty()) {
        *error = "unexpected argument " + line->operands.front();
        return false;
      }
      return true;
    // EXTRACT reaches here and takes any number of masks. HELP and VERSION never arrive, since
    // parseCommandLine returns before parsing the rest for them.
    default:
      return true;
  }
}

}  // namespace

// Resets the line first, so no value from an earlier parse survives. The order is command word,
// then the help and version check, then parseRest and checkCombination; the first failure sets
// *error and stops.
bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine* line,
                      std::string* error) {
  *line = CommandLine();
  if (arguments.empty()) {
    *error = "no command given";
    return false;
  }
  if (!findCommand(arguments.front(), &line->command)) {
    *error = "unknown command " + arguments.front();
    return false;
  }
  // Help and version accept no further argument, not even options.
  if (line->command == Command::HELP || line->command == Command::VERSION) {
    if (arguments.size() == 1) return true;
    *error = "unexpected argument " + arguments[1];
    return false;
  }
  return parseRest(arguments, line, error) && checkCombination(line, error);
}

std::string versionText() { return std::string("tul ") + VERSION + "\n"; }

// The usage text for help. Its option names, value ranges and exit codes describe OPTIONS,
// checkValue and checkCombination, so a change to one of these needs a matching change here.
std::string helpText() {
  return R"(tul - creates, lists, tests and extracts Tul archives and self-extracting installers

Usage:
  tul a [options] ARCHIVE PATH...       add files and folders to a new archive
  tul l [-p PASSWORD|-P] ARCHIVE        list the contents and the comment
  tul t [-p PASSWORD|-P] [-q] ARCHIVE   test: decode and check every file, write nothing
  tul x [options] ARCHIVE [MASK...]     extract (all files, or those MASK selects)
  tul c [-p PASSWORD|-P] ARCHIVE        print the archive comment
  tul check-script [-q] SCRIPT [ARCHIVE]
                                        check an installer script as the installer will
                                        read it (and its Setup programs against ARCHIVE)
  tul translate [-f] [-q] MODULE TRANSLATION OUTPUT
                                        write a translated installer module: MODULE with
                                        the texts of the translation file TRANSLATION
  tul translation-template [-f] FILE    write a translation file to fill in: every text
                                        of the installer with its English text above it
  tul --help | -h                       this text
  tul --version                         the version

Options of a (add):
  -0 .. -5         compression level: -0 stores, -1 is the fastest, -5 packs smallest;
                   -3 when none is given
  -s, --solid      compress all files as one stream (smaller; extracting one file then
                   decodes the files before it too)
  --ppm MODE       the context model (PPM), which packs text and source code smaller
                   than LZ: off; auto (each 1 MiB of a file goes to the model or to LZ,
                   whichever is smaller); on (all data to the model). By default auto at
                   -4 (order 6, 24 MiB) and -5 (order 8, 64 MiB), off below
  --ppm-order N    the model's order: 2 to 16, or 19, 22, 25 ... 64 (higher predicts
                   from longer contexts, is slower and needs more memory to pay)
  --ppm-memory M   the model's memory in MiB, 1 to 256; extracting needs as much (plus
                   the 4 MiB window). Either option at -1 .. -3 turns the model on (auto)
  -x PATTERN       leave out files and folders whose name matches PATTERN ('*' and '?',
                   letter case ignored); a PATTERN with a '/' or '\' is matched against
                   the whole path inside the archive. Repeatable.
  --comment FILE   store the text of FILE as the archive comment (the installer script
                   of a self-extracting installer)
  --script FILE    the same for an installer script, checked first as check-script
                   does (against the files being added); findings are shown, the
                   archive is still made, and tul ends with code 1
  --sfx MODULE     write MODULE first: the result is a self-extracting installer
  --atime          also store the last access times
  -f, --force      replace ARCHIVE when it exists (without -f an existing ARCHIVE is
                   left alone and tul ends with code 9)
  -p PASSWORD      encrypt the data of every file (AES-128) with PASSWORD, at most 127
                   bytes; also -pPASSWORD or --password=PASSWORD. A password on the
                   command line may be seen by others until tul masks it, and may stay
                   in the shell's history: -P avoids both
  -P, --ask-password
                   ask for the password: on a terminal without echo, twice; otherwise
                   the first line of standard input is the password
  --encrypt-headers
                   also encrypt names, sizes, times and the comment, so that nothing
                   can be listed without the password (needs -p or -P)
  --old-crypt      derive the keys in the older scheme, for extractors that know only
                   that one (needs -p or -P)
  --salt SCOPE     per-file (default): every file's data and every encrypted header
                   under a random salt of its own; per-archive: one salt for all, so
                   extracting derives the key once instead of once per file, but files
                   whose first 16-byte blocks are equal encrypt to equal bytes there
                   (needs -p or -P)
  --ntfs           also store each file's security descriptor (owner, group, access list)
                   and its alternate data streams, which x restores on Windows (only on
                   Windows: other systems keep neither)
  -v SIZE          split the archive into volumes of at most SIZE bytes each; SIZE may
                   end in k, m or g (1024, 1024^2, 1024^3 bytes), such as 1440k or 700m.
                   The first volume holds the module of --sfx too. x, t and l follow the
                   volumes from the first one
  --volume-names SCHEME
                   how volumes are named: numbered (default) puts a number before the
                   extension, arc.part1.tul, arc.part2.tul, ... (a name without a number
                   gets .part1 for its first volume); counted keeps ARCHIVE for the first
                   and counts in the extension: arc.t00, arc.t01, ... Volumes after an
                   installer setup.exe are named setup.part2.tul or setup.t00
  -q, --quiet      no line per file

  Each PATH is stored under its own name: "tul a x.tul dir" and "tul a x.tul dir/" store
  dir\..., "tul a x.tul /home/me/dir" stores dir\... too, and "tul a x.tul ." stores the
  contents of the current folder. Folders are stored with their contents, empty ones too,
  with times and attributes. The archive is written under a temporary name and renamed at
  the end, so a failed run leaves no partial archive behind.

Options of x (extract):
  -o DEST          extract into DEST (created when missing) instead of the current folder
  -y, --yes        replace existing files without asking
  -n, --no         keep existing files without asking
  -p PASSWORD      password of encrypted files or headers
  -P               ask for it first (without a terminal: read it from standard input)
  -q, --quiet      no line per file
  Without -y or -n tul asks about each existing file when it runs on a terminal, and
  keeps the file (exit code 1) otherwise. Without -p or -P tul asks for a password when
  an archive needs one and it runs on a terminal; l, t and c take -p and -P as well.

Findings of check-script (one line each on standard error, "SCRIPT:LINE: ..."):
  an unknown command ("Name=value" whose Name is no command), a blank before a
  command's name or between the name and '=' (the installer ignores such lines), a Text
  or License block without its closing "}" line, a line of a block that is also carried
  out as a command, a Setup program that ARCHIVE does not hold, and lines or values too
  long for the installer. check-script ends with 0 when there is nothing to report, 1
  when there are findings, 2 when SCRIPT cannot be read, 6 when ARCHIVE cannot be opened.

Translations (translate, translation-template):
  A translation file holds one line key="text" per text, '#' comment lines, and a line
  codepage=N naming the Windows code page (1252 Western, 1250 Central European, 1251
  Cyrillic, 1253 Greek, 1254 Turkish, 1255 Hebrew, 1256 Arabic, ...) the UTF-8 texts
  are converted to; the installer shows them in that code page. In a text, \n is a line
  break, \t a tab, \\ a backslash. Special keys: a dialog's size "width*height" in
  percent (120*110 makes it 20 % wider and 10 % taller, its controls in proportion), and
  "RTL" for the direction switch, which mirrors every dialog for right-to-left languages.
  translate reports malformed lines, unknown and repeated keys and bad sizes (one line
  each on standard error, "TRANSLATION:LINE: ...") and then writes nothing (exit code 1);
  texts left untranslated are listed as notes (unless -q) and stay English. The output
  is made into an installer with "tul a --sfx OUTPUT ...". Without -f an existing OUTPUT
  or FILE is left alone (exit code 9).

Exit codes:
  0    success
  1    warning: something was skipped, no files, a damaged file header
  2    fatal error (read, seek or close error)
  3    damaged data: CRC error, corrupt header
  5    write error
  6    the archive cannot be opened, or is not an archive
  7    command-line error
  8    out of memory
  9    a file or folder cannot be created (also: ARCHIVE exists, without -f)
  255  cancelled (Ctrl+C)
)";
}
