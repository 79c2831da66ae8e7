// Translations carried in the module's own file: a text block before the archive whose
// lines map a key (the CRC-32 of a kind seed, a dialog name and the English text) to the
// translated text. The module looks every text up here; tul writes and checks such blocks.
#pragma once

#include "base/types.h"

// The kinds of text, as the seed character their keys start with.
const char CATALOG_KIND_STRING = 's';
const char CATALOG_KIND_DIALOG = '$';

// The block is read up to this many bytes from its marker.
const int CATALOG_BLOCK_LIMIT = 65536;
// A key is eight lower-case hexadecimal digits.
const int CATALOG_KEY_LENGTH = 8;
// The marker that opens a block, with its terminator. It is put together at run time: the
// module's own data must never hold it whole, or the module would find its own bytes.
const int CATALOG_MARKER_LENGTH = 13;
void writeCatalogMarker(char marker[CATALOG_MARKER_LENGTH + 1]);

struct MessageCatalog {
  char* entries;  // the processed block, NUL-terminated; null without a block
  int entriesLength;
  bool rightToLeft;
};

// The module's catalog: zero (no block, English, left to right) until loadCatalog.
extern MessageCatalog messageCatalog;

// Writes the key of text (kind seed, dialog name or null) as 8 hex digits and a NUL.
void catalogKey(char seed, const char* dialog, const char* text, char key[CATALOG_KEY_LENGTH + 1]);

// Turns escapes into their characters and every literal CR or LF into a form feed, in
// place, up to the first NUL. Returns the new length.
int unescapeCatalogBlock(char* block);

// Where in data (count bytes) a block marker starts: its offset; -1 when there is none;
// -2 when the archive marker comes first (a block after it belongs to the archive).
// Only offsets that leave 16 bytes to compare are tested, as the scan overlaps its reads.
int findCatalogMarker(const uint8_t* data, int count);

// Finds and loads the block of the file fileName into catalog; leaves it empty when there
// is none or anything fails.
void loadCatalog(MessageCatalog* catalog, const char* fileName);

// Writes the translation of english into out (capacity bytes with the terminator; out may
// be english itself), or english when the catalog has none or the entry is cut off.
void translate(const MessageCatalog* catalog, const char* english, char* out, int capacity,
               const char* dialog, char seed);

// The dialog's scale in percent from its "H*V" entry; both 100 without one.
void catalogScale(const MessageCatalog* catalog, const char* dialog, int* horizontal, int* vertical);

// True when the catalog's "LTR" switch reads "RTL".
bool catalogAsksRightToLeft(const MessageCatalog* catalog);
