// The message block: finding it in a file, its escapes, its keys and the lookup of texts.
#include "texts/message_catalog.h"

#include "base/crc32.h"
#include "base/memory.h"
#include "base/strings.h"
#include "os/os.h"

MessageCatalog messageCatalog;

// Both markers are kept without their first two characters, so that the module's data
// holds neither of them whole.
static const char BLOCK_MARKER_TAIL[] = "*messages***";
static const int BLOCK_MARKER_TAIL_COMPARED = CATALOG_MARKER_LENGTH - 2;
static const char ARCHIVE_MARKER_TAIL[] = "l!\x1A\x07";
// A block is looked for in what 64 reads of 8 KiB would see if each overlapped the one
// before by 16 bytes, the longest stretch a test compares.
static const int SCAN_OVERLAP = 16;
static const int SCAN_LIMIT = 64 * (8192 - SCAN_OVERLAP) + SCAN_OVERLAP;
// Room for the "H*V" scale entry and for the "RTL" switch.
static const int SHORT_TEXT_CAPACITY = 32;

void writeCatalogMarker(char marker[CATALOG_MARKER_LENGTH + 1]) {
  marker[0] = marker[1] = '*';
  copyUpTo(marker + 2, BLOCK_MARKER_TAIL, BLOCK_MARKER_TAIL_COMPARED + 1);
}

void catalogKey(char seed, const char* dialog, const char* text, char key[CATALOG_KEY_LENGTH + 1]) {
  uint32_t crc = crcUpdate(CRC32_START, &seed, 1);
  if (dialog != nullptr) crc = crcUpdate(crc, dialog, size_t(strLength(dialog)));
  crc = ~crcUpdate(crc, text, size_t(strLength(text)));
  for (int i = CATALOG_KEY_LENGTH - 1; i >= 0; --i, crc >>= 4) key[i] = "0123456789abcdef"[crc & 15];
  key[CATALOG_KEY_LENGTH] = 0;
}

int unescapeCatalogBlock(char* block) {
  static const char ESCAPED[] = "nrt\"\\";
  static const char MEANT[] = "\n\r\t\"\\";
  char* out = block;
  for (const char* p = block; *p != 0; ++p) {
    char c = *p;
    const char* const escape = c == '\\' && p[1] != 0 ? strFindChar(ESCAPED, p[1]) : nullptr;
    if (escape != nullptr) {
      c = MEANT[escape - ESCAPED];
      ++p;
    } else if (c == '\r' || c == '\n') {
      c = '\f';  // a line break ends an entry; escaped ones stay inside texts
    }
    *out++ = c;
  }
  *out = 0;
  return int(out - block);
}

int findCatalogMarker(const uint8_t* data, int count) {
  for (int j = 0; j <= count - SCAN_OVERLAP; ++j) {
    const uint8_t* const p = data + j;
    if (p[0] == '*' && p[1] == '*' && memEqual(p + 2, BLOCK_MARKER_TAIL, BLOCK_MARKER_TAIL_COMPARED)) return j;
    if (p[0] == 'T' && p[1] == 'u' && memEqual(p + 2, ARCHIVE_MARKER_TAIL, sizeof(ARCHIVE_MARKER_TAIL) - 1)) return -2;
  }
  return -1;
}

void loadCatalog(MessageCatalog* catalog, const char* fileName) {
  const OsHandle file = osOpenFile(fileName, nullptr, false, true);
  if (file == OS_INVALID_HANDLE) return;
  // What the scan looks at and the longest block after it, read at once: the file's start
  // is read anyway, and one read spares the overlapping pieces their bookkeeping.
  char* const start = static_cast<char*>(memAlloc(SCAN_LIMIT + CATALOG_BLOCK_LIMIT + 1));
  const int32_t count = start == nullptr ? -1 : osReadFile(file, start, SCAN_LIMIT + CATALOG_BLOCK_LIMIT);
  osCloseHandle(file);
  const int at = count < 0 ? -1 : findCatalogMarker(reinterpret_cast<uint8_t*>(start), count < SCAN_LIMIT ? count : SCAN_LIMIT);
  if (at < 0) {
    memFree(start);
    return;
  }
  // The block ends at the limit, at the end of the file or at a NUL, whichever comes first.
  const int32_t length = count - at < CATALOG_BLOCK_LIMIT ? count - at : CATALOG_BLOCK_LIMIT;
  memMove(start, start + at, size_t(length));
  start[length] = 0;
  catalog->entriesLength = unescapeCatalogBlock(start);
  catalog->entries = static_cast<char*>(memRealloc(start, size_t(catalog->entriesLength) + 1));
}

// Copies the text of the entry with key into out. False when there is no such entry, or
// its closing quote is missing within the line and the buffer (a cut-off block).
static bool findEntry(const char* entries, const char* key, char* out, int capacity) {
  for (const char* p = entries; *p != 0;) {
    int same = 0;
    while (same < CATALOG_KEY_LENGTH && p[same] == key[same]) ++same;
    if (same == CATALOG_KEY_LENGTH && p[same] == '=' && p[same + 1] == '"') {
      const char* const text = p + same + 2;
      int closing = -1;
      for (int i = 0; i < capacity - 1 && text[i] != 0 && text[i] != '\f'; ++i) {
        if (text[i] == '"') closing = i;
      }
      if (closing < 0) return false;
      memCopy(out, text, size_t(closing));
      out[closing] = 0;
      return true;
    }
    while (*p != 0 && *p != '\f') ++p;
    while (*p == '\f') ++p;
  }
  return false;
}

void translate(const MessageCatalog* catalog, const char* english, char* out, int capacity,
               const char* dialog, char seed) {
  if (capacity <= 0) return;
  if (catalog->entries != nullptr) {
    char key[CATALOG_KEY_LENGTH + 1];
    catalogKey(seed, dialog, english, key);
    if (findEntry(catalog->entries, key, out, capacity)) return;
  }
  if (out != english) copyUpTo(out, english, capacity);
}

void catalogScale(const MessageCatalog* catalog, const char* dialog, int* horizontal, int* vertical) {
  char text[SHORT_TEXT_CAPACITY];
  translate(catalog, "", text, SHORT_TEXT_CAPACITY, dialog, CATALOG_KIND_DIALOG);
  const char* const star = strFindChar(text, '*');
  *horizontal = star == nullptr ? 100 : int(parseDecimal(text));
  *vertical = star == nullptr ? 100 : int(parseDecimal(star + 1));
}

bool catalogAsksRightToLeft(const MessageCatalog* catalog) {
  char text[SHORT_TEXT_CAPACITY];
  translate(catalog, "LTR", text, SHORT_TEXT_CAPACITY, "LTR", CATALOG_KIND_DIALOG);
  return strEqual(text, "RTL");
}
