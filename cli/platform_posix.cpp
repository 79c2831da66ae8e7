// POSIX implementation of tul's console, argument and file-information services (cli/platform.h).
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli/platform.h"
#include "os/os.h"

namespace {

// Seconds between 1601-01-01 (the file-time epoch) and 1970-01-01 (the POSIX epoch).
const uint64_t EPOCH_DIFFERENCE_SECONDS = 11644473600ull;
// One second is 10,000,000 of the 100 ns units that file times count.
const uint64_t UNITS_PER_SECOND = 10000000;  // 100 ns units
const uint64_t NANOSECONDS_PER_UNIT = 100;

// Volatile sig_atomic_t, so that writes made by the signal handler are seen by breakRequested.
volatile sig_atomic_t breakCount = 0;

void onInterrupt(int) {
  // Each Ctrl+C raises the count; the first one only sets the flag, and _exit is used for the
  // second because a handler may call only async-signal-safe functions.
  breakCount = breakCount + 1;
  // The second Ctrl+C is for a program that no longer looks at the flag.
  if (breakCount > 1) _exit(255);
}

uint64_t fileTimeOf(int64_t seconds, uint32_t nanoseconds) {
  // Times earlier than the file-time epoch have no form and give 0, the value for an unknown time;
  // seconds 1 with nanoseconds 250 give (1 + 11644473600) * 10000000 + 2.
  if (seconds < -int64_t(EPOCH_DIFFERENCE_SECONDS)) return 0;
  return (uint64_t(seconds) + EPOCH_DIFFERENCE_SECONDS) * UNITS_PER_SECOND +
         nanoseconds / NANOSECONDS_PER_UNIT;
}

}  // namespace

std::vector<std::string> programArguments(int argc, char** argv) {
  // argv[0] is left out, and the remaining bytes are copied unchanged, with no conversion.
  return std::vector<std::string>(argv + 1, argv + argc);
}

// The stream numbers are the file descriptors 0, 1 and 2 that isatty takes.
bool isTerminal(int stream) { return isatty(stream) == 1; }

void writeText(int stream, const std::string& utf8) {
  // Any stream other than STREAM_ERROR goes to standard output.
  std::ostream& out = stream == STREAM_ERROR ? std::cerr : std::cout;
  out << utf8;
  // Flushing each write makes prompts and the progress figure visible before input is read.
  out.flush();
}

bool readTerminalLine(std::string* line, bool hidden) {
  termios saved{};
  // Echo is turned off only for hidden reads, and only when the terminal settings can be read;
  // otherwise the line is read with echo.
  const bool echoOff = hidden && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (echoOff) {
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH drops any input typed before the change.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const bool gotLine = bool(std::getline(std::cin, *line));
  if (echoOff) {
    // The saved settings are restored, and the line end the user typed is echoed here, since echo
    // was off.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    writeText(STREAM_ERROR, "\n");
  }
  return gotLine;
}

bool readInputLine(std::string* line) {
  if (!std::getline(std::cin, *line)) return false;
  // A trailing carriage return is dropped, so lines ending in \r\n read the same as those ending
  // in \n.
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

// The kernel shows the argument strings themselves, so overwriting them is enough.
void hideArgumentText(int argc, char** argv, int index, const std::string& text) {
  // Does nothing for empty text or for an index outside the arguments after the program name.
  if (index < 0 || index + 1 >= argc || text.empty()) return;
  char* const argument = argv[index + 1];
  const size_t length = strlen(argument);
  // Only an argument that ends with text is changed: argument -pabc with text abc becomes -p***.
  if (length < text.size() || text.compare(0, std::string::npos, argument + length - text.size()) != 0) return;
  memset(argument + length - text.size(), '*', text.size());
}

void installBreakHandler() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  // No extra signals are blocked while the handler runs, and sa_flags stays zero.
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

bool breakRequested() { return breakCount > 0; }

bool readSourceInfo(const std::filesystem::path& path, SourceInfo* info) {
  struct statx status {};
  // Asks for the basic fields plus the birth time, which not every file system supplies.
  const unsigned wanted = STATX_BASIC_STATS | STATX_BTIME;
  if (statx(AT_FDCWD, path.c_str(), 0, wanted, &status) != 0) return false;
  *info = SourceInfo{};
  info->isDirectory = S_ISDIR(status.stx_mode);
  info->isRegularFile = S_ISREG(status.stx_mode);
  // Only regular files have a size; folders and devices store 0.
  info->size = info->isRegularFile ? status.stx_size : 0;
  // Each entry gets either the directory bit or the archive bit.
  info->attributes = info->isDirectory ? OS_ATTRIBUTE_DIRECTORY : OS_ATTRIBUTE_ARCHIVE;
  // Without the owner's write permission the file counts as read-only.
  if ((status.stx_mode & S_IWUSR) == 0) info->attributes |= OS_ATTRIBUTE_READONLY;
  info->modificationTime = fileTimeOf(status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec);
  info->accessTime = fileTimeOf(status.stx_atime.tv_sec, status.stx_atime.tv_nsec);
  // Creation time stays 0 unless stx_mask confirms that the file system filled it.
  if ((status.stx_mask & STATX_BTIME) != 0) {
    info->creationTime = fileTimeOf(status.stx_btime.tv_sec, status.stx_btime.tv_nsec);
  }
  return true;
}


std::string shownEntryName(const std::string& utf8) {
  std::string shown = utf8;
  for (char& c : shown) {
    // Each backslash becomes '/', so a\b.txt is shown as a/b.txt.
    if (c == '\\') c = '/';
  }
  return shown;
}

// Here readNtfsData always returns empty data with success.
bool systemKeepsNtfsData() { return false; }

bool readNtfsData(const std::filesystem::path&, std::vector<uint8_t>* descriptor, std::vector<AlternateStream>* streams) {
  descriptor->clear();
  streams->clear();
  return true;
}

bool convertUtf8ToCodePage(const std::string& utf8, int codePage, std::string* converted) {
  // The code page number becomes an iconv name such as CP1252; a name iconv does not know gives
  // false.
  const iconv_t converter = iconv_open(("CP" + std::to_string(codePage)).c_str(), "UTF-8");
  if (converter == iconv_t(-1)) return false;
  // One byte per character at most in the code pages meant here; the longest UTF-8 form
  // of a character is 4 bytes.
  converted->assign(utf8.size() + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* out = &(*converted)[0];
  size_t outLeft = converted->size();
  // Success needs iconv to finish without error and with all input used, so a character with no
  // form in the code page, or a full output buffer, gives false.
  const bool whole = iconv(converter, &in, &inLeft, &out, &outLeft) != size_t(-1) && inLeft == 0;
  iconv_close(converter);
  // The output is cut to the bytes actually written, on failure as well.
  converted->resize(converted->size() - outLeft);
  return whole;
}
