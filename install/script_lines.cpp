// Reading the script: lines, the name/value split, and blocks of text.
#include "install/script_lines.h"

#include "base/memory.h"
#include "base/strings.h"

// A block never grows beyond this many characters before its last line break, so that the
// break and the terminator still fit in its buffer with a little to spare.
static const int TEXT_BLOCK_LIMIT = TEXT_BLOCK_CAPACITY - 5;

static bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Past the line end at p (LF, CR LF or a lone CR); p itself when it is not a line end.
static const char* skipLineEnd(const char* p) {
  if (*p == '\n') return p + 1;
  if (*p == '\r') return p[1] == '\n' ? p + 2 : p + 1;
  return p;
}

const char* readScriptLine(const char* text, char* name, char* value, int capacity,
                           ScriptLineInfo* info) {
  name[0] = 0;
  if (value != nullptr) value[0] = 0;
  info->overlong = false;
  info->hasEquals = false;
  if (text == nullptr || *text == 0) return nullptr;
  char* out = name;
  int used = 0;  // characters of this line consumed, the '=' included
  const char* p = text;
  for (; *p != 0 && *p != '\n' && *p != '\r'; ++p) {
    if (used == capacity - 1) {
      info->overlong = true;
      break;
    }
    ++used;
    if (*p == '=' && value != nullptr && !info->hasEquals) {
      *out = 0;
      out = value;
      info->hasEquals = true;
      continue;
    }
    *out++ = *p;
  }
  *out = 0;
  return info->overlong ? p : skipLineEnd(p);
}

// Removes blanks at the end of the first length bytes of text; returns the new length.
static int trimTrailingBlanks(char* text, int length) {
  while (length > 0 && isBlank(text[length - 1])) --length;
  text[length] = 0;
  return length;
}

char* readTextBlock(const char* text) {
  char* const block = static_cast<char*>(memAlloc(TEXT_BLOCK_CAPACITY));
  if (block == nullptr) reportOutOfMemory();
  block[0] = 0;
  int length = 0;
  char* const line = static_cast<char*>(memAlloc(SCRIPT_LINE_CAPACITY));
  if (line == nullptr) reportOutOfMemory();
  ScriptLineInfo info;
  while ((text = readScriptLine(text, line, nullptr, SCRIPT_LINE_CAPACITY, &info)) != nullptr) {
    if (length == 0 && line[0] == '{') continue;
    if (line[0] == '}') break;
    const bool endsWithBreak = length >= 2 && block[length - 2] == '\r' && block[length - 1] == '\n';
    const int lineLength = strLength(line);
    if ((endsWithBreak ? length - 2 : length) + lineLength > TEXT_BLOCK_LIMIT) break;
    memCopy(block + length, line, size_t(lineLength) + 1);
    length += lineLength;
    if (!info.overlong) {
      length = trimTrailingBlanks(block, length);
      length = int(strAppend(block + length, "\r\n") - block);
    }
  }
  memFree(line);
  return block;
}
