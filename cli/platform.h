// What tul needs from the system beyond the core's platform layer: its arguments in UTF-8,
// the console (terminal tests, hidden input, text output, Ctrl+C) and the times and
// attributes of the files it archives. cli/platform_posix.cpp and cli/platform_win32.cpp
// implement it; CMake links the one for the target system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Standard streams, by their usual numbers.
const int STREAM_INPUT = 0;
const int STREAM_OUTPUT = 1;
const int STREAM_ERROR = 2;

// The arguments after the program name, in UTF-8 whatever the system's code page.
std::vector<std::string> programArguments(int argc, char** argv);

// Whether the stream is an interactive terminal (a console window on Windows).
bool isTerminal(int stream);
// Writes UTF-8 text to standard output or standard error as it is, with no line end added.
void writeText(int stream, const std::string& utf8);
// Reads one line typed on the terminal, without its line end; hidden: without echo (the
// typed line end is echoed afterwards). False at the end of input. For a password, reserve
// TYPED_LINE_RESERVE in line first: a string that grows leaves copies in freed memory.
const size_t TYPED_LINE_RESERVE = 1024;
bool readTerminalLine(std::string* line, bool hidden);
// Reads one line of standard input that is not a terminal (a pipe, a file), without its
// line end ("\n" or "\r\n"). False when no line is there.
bool readInputLine(std::string* line);
// Masks text where the system shows this process's command line to other users (process
// listings): in argument `index` (counted from 0 after the program name), which ends with
// it, or wherever it occurs in the command line where the system keeps it whole.
void hideArgumentText(int argc, char** argv, int index, const std::string& text);
// From now on Ctrl+C only sets the break flag; a second Ctrl+C ends the program at once.
void installBreakHandler();
bool breakRequested();

// What tul stores about a file or folder. Times are 100 ns units since 1601 UTC, 0 when the
// system does not keep that time.
struct SourceInfo {
  bool isDirectory = false;
  bool isRegularFile = false;  // false for devices, pipes, sockets
  uint64_t size = 0;
  uint32_t attributes = 0;  // Windows attribute bits
  uint64_t modificationTime = 0;
  uint64_t creationTime = 0;
  uint64_t accessTime = 0;
};
// Follows symbolic links. False when the path does not exist or cannot be examined.
bool readSourceInfo(const std::filesystem::path& path, SourceInfo* info);

// The NTFS data "tul a --ntfs" stores with a file or folder: its security descriptor (owner,
// group and access list, self-relative) and its alternate data streams, each named ":name".
struct AlternateStream {
  std::u16string name;
  std::vector<uint8_t> data;
};
// An entry name as archives keep it ('\' between folders) in the form this system shows
// paths in: with '/' on POSIX, unchanged on Windows. Archives themselves keep '\'.
std::string shownEntryName(const std::string& utf8);
// Whether the system keeps such data at all (Windows); elsewhere there is nothing to read.
bool systemKeepsNtfsData();
// Reads what the path has: an empty descriptor when it cannot be read, no streams when it
// has none or the system cannot list them. False when a stream that was listed cannot be
// read.
bool readNtfsData(const std::filesystem::path& path, std::vector<uint8_t>* descriptor,
                  std::vector<AlternateStream>* streams);
// Converts UTF-8 text to the Windows code page codePage (1252, 1255, ...). False when the
// code page is unknown here or a character has no form in it.
bool convertUtf8ToCodePage(const std::string& utf8, int codePage, std::string* converted);
