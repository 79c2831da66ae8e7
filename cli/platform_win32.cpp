// Win32 implementation of tul's console, argument and file-information services (cli/platform.h).
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <cstdio>

#include "cli/platform.h"

namespace {

// The attribute bits an archive keeps; the rest (compression, sparse, reparse...) describe
// how the file is held on its disk, not the file.
const DWORD STORED_ATTRIBUTES = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                                FILE_ATTRIBUTE_ARCHIVE;

// Counts the Ctrl+C and Ctrl+Break events seen since installBreakHandler; breakRequested only
// reads it, and onConsoleControl raises it with an interlocked increment because console control
// handlers run on a thread of their own.
volatile LONG breakCount = 0;

// Returning TRUE marks the event as handled, so the default handler, which ends the process, does
// not run; every other event (closing the console, logoff) returns FALSE and goes on to the next
// handler.
BOOL WINAPI onConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // The second Ctrl+C is for a program that no longer looks at the flag.
  if (InterlockedIncrement(&breakCount) > 1) ExitProcess(255);
  return TRUE;
}

// Two passes: the first call, with no buffer, only asks for the byte count, and the second fills a
// string of exactly that size.
std::string toUtf8(const wchar_t* text, int length) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  // A failed or empty conversion reports 0 or less, which becomes an empty string rather than a
  // huge size_t.
  std::string result(size_t(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, &result[0], size, nullptr, nullptr);
  return result;
}

// The same two-pass scheme as toUtf8, in the other direction; the flags are 0, so ill-formed UTF-8
// is not reported as a failure here, unlike in convertUtf8ToCodePage.
std::wstring toUtf16(const std::string& text) {
  const int length = int(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring result(size_t(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), length, &result[0], size);
  return result;
}

// Every stream number other than input and output, including unknown ones, maps to standard error.
HANDLE handleOf(int stream) {
  switch (stream) {
    case STREAM_INPUT:
      return GetStdHandle(STD_INPUT_HANDLE);
    case STREAM_OUTPUT:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    default:
      return GetStdHandle(STD_ERROR_HANDLE);
  }
}

// Joins the two 32-bit halves into one count of 100-nanosecond ticks; for example, high 1 and low
// 5 give 0x100000005.
uint64_t fileTimeOf(const FILETIME& time) {
  return uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

}  // namespace

// argc and argv are ignored: the arguments are split again from the UTF-16 command line, so
// characters outside the ANSI code page survive. Element 0, the program, is skipped, and a failed
// split gives an empty list.
std::vector<std::string> programArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(toUtf8(wide[i], int(wcslen(wide[i]))));
  // CommandLineToArgvW allocates the array as one block, so a single LocalFree releases it.
  LocalFree(wide);
  return arguments;
}

bool isTerminal(int stream) {
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so redirected files and pipes count as not a
  // terminal.
  return GetConsoleMode(handleOf(stream), &mode) != 0;
}

// A console gets UTF-16 through WriteConsoleW, so it shows the text whatever its code page; files
// and pipes get the UTF-8 bytes unchanged. Write failures are not reported.
void writeText(int stream, const std::string& utf8) {
  if (utf8.empty()) return;
  const HANDLE handle = handleOf(stream);
  DWORD written = 0;
  if (isTerminal(stream)) {
    const std::wstring wide = toUtf16(utf8);
    WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr);
  } else {
    WriteFile(handle, utf8.data(), DWORD(utf8.size()), &written, nullptr);
  }
}

// Returns false only when not even one unit could be read, as at end of input; a line cut short by
// a failed read is still stored and reported as read.
bool readTerminalLine(std::string* line, bool hidden) {
  const HANDLE input = handleOf(STREAM_INPUT);
  DWORD savedMode = 0;
  // Echo is switched off only when the input really is a console, so that the saved mode can be
  // put back.
  const bool echoOff = hidden && GetConsoleMode(input, &savedMode) != 0;
  if (echoOff) SetConsoleMode(input, savedMode & ~DWORD(ENABLE_ECHO_INPUT));
  std::wstring typed;
  // Room for any sensible line, so that it is not copied as it grows.
  typed.reserve(TYPED_LINE_RESERVE);
  bool gotLine = false;
  for (;;) {
    wchar_t unit = 0;
    DWORD count = 0;
    if (!ReadConsoleW(input, &unit, 1, &count, nullptr) || count == 0) break;
    gotLine = true;
    if (unit == L'\n') break;
    if (unit != L'\r') typed += unit;
  }
  if (echoOff) {
    SetConsoleMode(input, savedMode);
    // The Enter key was not echoed either, so the newline is written here to end the prompt line.
    writeText(STREAM_ERROR, "\n");
  }
  *line = toUtf8(typed.data(), int(typed.size()));
  // A hidden line is a password: no copy of it stays behind.
  if (!typed.empty()) SecureZeroMemory(&typed[0], typed.size() * sizeof(wchar_t));
  return gotLine;
}

// Reads one byte per ReadFile call, so nothing past the newline is taken from the handle, and the
// next caller starts on the next line. The bytes are stored without conversion.
bool readInputLine(std::string* line) {
  const HANDLE input = handleOf(STREAM_INPUT);
  line->clear();
  bool gotAny = false;
  for (;;) {
    char unit = 0;
    DWORD count = 0;
    if (!ReadFile(input, &unit, 1, &count, nullptr) || count == 0) break;
    gotAny = true;
    if (unit == '\n') break;
    line->push_back(unit);
  }
  // Drops the carriage return of a CRLF line ending. An empty line ("\n") still returns true,
  // while end of input returns false.
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return gotAny;
}

// Process listings read the UTF-16 command line that GetCommandLineW returns; it is
// overwritten in place wherever the text occurs.
void hideArgumentText(int, char**, int, const std::string& text) {
  if (text.empty()) return;
  std::wstring wide = toUtf16(text);
  wchar_t* const commandLine = GetCommandLineW();
  if (!wide.empty() && commandLine != nullptr) {
    for (wchar_t* found = wcsstr(commandLine, wide.c_str()); found != nullptr;
         found = wcsstr(found + wide.size(), wide.c_str())) {
      // For example, the password "ab" turns "tul -pab x" into "tul -p** x"; the search then
      // resumes after the starred run.
      for (size_t i = 0; i < wide.size(); ++i) found[i] = L'*';
    }
  }
  // The local UTF-16 copy of the secret is cleared before it is freed.
  if (!wide.empty()) SecureZeroMemory(&wide[0], wide.size() * sizeof(wchar_t));
}

void installBreakHandler() { SetConsoleCtrlHandler(onConsoleControl, TRUE); }

bool breakRequested() { return breakCount > 0; }

// Makes one attribute query and returns false when the path cannot be queried. Anything that is
// not a folder counts as a regular file, a folder's size is 0, and the times are the raw FILETIME
// counts.
bool readSourceInfo(const std::filesystem::path& path, SourceInfo* info) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  *info = SourceInfo{};
  info->isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info->isRegularFile = !info->isDirectory;
  info->size = info->isDirectory ? 0 : uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  info->attributes = data.dwFileAttributes & STORED_ATTRIBUTES;
  info->modificationTime = fileTimeOf(data.ftLastWriteTime);
  info->creationTime = fileTimeOf(data.ftCreationTime);
  info->accessTime = fileTimeOf(data.ftLastAccessTime);
  return true;
}


namespace {

// The stream functions came with Vista; they are looked up, so that tul still starts where
// they are missing (and stores no streams there).
struct StreamFindData {
  LARGE_INTEGER StreamSize;
  // Laid out like WIN32_FIND_STREAM_DATA: the stream size, then room for a name of MAX_PATH + 36
  // wide characters.
  WCHAR cStreamName[MAX_PATH + 36];
};
typedef HANDLE(WINAPI* FindFirstStreamFunction)(LPCWSTR, int, LPVOID, DWORD);
typedef BOOL(WINAPI* FindNextStreamFunction)(HANDLE, LPVOID);
// FindStreamInfoStandard.
const int STREAM_INFO_STANDARD = 0;
// Listed names end in the stream type; the file's own data is the stream without a name.
const wchar_t DATA_STREAM_SUFFIX[] = L":$DATA";
const wchar_t UNNAMED_DATA_STREAM[] = L"::$DATA";

template <typename Function>
Function kernelFunction(const char* name) {
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  // A missing export gives nullptr. The FARPROC is cast through void* to the typed pointer.
  return kernel == nullptr ? nullptr : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

// FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open folders too, so streams attached to a folder
// can be read. After a failed read, data keeps the pieces read before it.
bool readWhole(const std::wstring& path, std::vector<uint8_t>* data) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  data->clear();
  uint8_t piece[1 << 16];
  DWORD got = 0;
  bool good = true;
  // The loop ends on a failed read (good is false) or on a read of zero bytes, which is end of
  // file (good stays true).
  while ((good = ReadFile(file, piece, sizeof(piece), &got, nullptr) != 0) && got > 0) {
    data->insert(data->end(), piece, piece + got);
  }
  CloseHandle(file);
  return good;
}

void readDescriptor(const std::wstring& path, std::vector<uint8_t>* descriptor) {
  const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  descriptor->clear();
  // With no buffer, this call only reports the size needed; 0 means no descriptor can be had, and
  // it stays empty.
  GetFileSecurityW(path.c_str(), parts, nullptr, 0, &needed);
  if (needed == 0) return;
  descriptor->resize(needed);
  // The caller gets either a whole descriptor or none.
  if (!GetFileSecurityW(path.c_str(), parts, descriptor->data(), needed, &needed)) descriptor->clear();
}

}  // namespace

std::string shownEntryName(const std::string& utf8) { return utf8; }

bool systemKeepsNtfsData() { return true; }

// The descriptor is read first and on its own; its failure does not change the result. When the
// stream functions are missing or the search finds nothing, the result is true with no streams.
// The result is false if any stream could not be read, though that stream is still listed.
bool readNtfsData(const std::filesystem::path& path, std::vector<uint8_t>* descriptor,
                  std::vector<AlternateStream>* streams) {
  readDescriptor(path.wstring(), descriptor);
  streams->clear();
  const auto findFirst = kernelFunction<FindFirstStreamFunction>("FindFirstStreamW");
  const auto findNext = kernelFunction<FindNextStreamFunction>("FindNextStreamW");
  if (findFirst == nullptr || findNext == nullptr) return true;
  StreamFindData found;
  const HANDLE search = findFirst(path.c_str(), STREAM_INFO_STANDARD, &found, 0);
  if (search == INVALID_HANDLE_VALUE) return true;
  bool good = true;
  do {
    std::wstring name = found.cStreamName;
    // In a do-while loop, continue jumps to the condition, so findNext still runs.
    if (name == UNNAMED_DATA_STREAM) continue;
    const size_t suffix = name.rfind(DATA_STREAM_SUFFIX);
    // For example, ":notes:$DATA" becomes ":notes", and path + ":notes" then opens that stream.
    if (suffix != std::wstring::npos && suffix + wcslen(DATA_STREAM_SUFFIX) == name.size()) name.resize(suffix);
    AlternateStream stream;
    stream.name.assign(name.begin(), name.end());
    good = readWhole(path.wstring() + name, &stream.data) && good;
    streams->push_back(stream);
  } while (findNext(search, &found));
  FindClose(search);
  return good;
}

// An empty input succeeds only for a valid code page. MB_ERR_INVALID_CHARS makes ill-formed UTF-8
// fail. WC_NO_BEST_FIT_CHARS sends a character with no exact form to the default character, which
// sets defaultUsed and so gives false.
bool convertUtf8ToCodePage(const std::string& utf8, int codePage, std::string* converted) {
  converted->clear();
  if (utf8.empty()) return IsValidCodePage(UINT(codePage)) != 0;
  const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
  if (wideLength <= 0) return false;
  std::wstring wide(size_t(wideLength), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &wide[0], wideLength);
  BOOL defaultUsed = FALSE;
  const int length = WideCharToMultiByte(UINT(codePage), WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, nullptr, 0,
                                         nullptr, &defaultUsed);
  if (length <= 0) return false;
  converted->assign(size_t(length), '\0');
  WideCharToMultiByte(UINT(codePage), WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, &(*converted)[0], length,
                      nullptr, &defaultUsed);
  return !defaultUsed;
}
