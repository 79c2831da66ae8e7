// Translation files: what a translator fills in for a translated module. Such a file is a
// message block in the making: entry lines (key="text") as the module reads them, comment
// lines starting with '#', and one "codepage=N" line naming the Windows code page the
// texts are to be converted to. A template lists every key the module looks up, each with
// its English text in a comment above an empty entry.
#pragma once

#include "texts/message_catalog.h"

// One text the module looks up: its kind seed, its dialog (null for string table texts)
// and its English text ("" for a dialog's scale entry).
struct CatalogText {
  char seed;
  const char* dialog;
  const char* english;
};

// Writes text with its line breaks, tabs and backslashes escaped (out holds capacity bytes
// with the terminator, at most 2 x length + 1 needed); the inverse of the block's escapes.
void escapeCatalogText(const char* text, char* out, int capacity);

enum TranslationFinding {
  TRANSLATION_MALFORMED_LINE,  // neither comment, blank, code page nor a closed entry
  TRANSLATION_UNKNOWN_KEY,     // a key the module never looks up
  TRANSLATION_DUPLICATE_KEY,   // the module would only ever see the first one
  TRANSLATION_BAD_SCALE,       // a dialog's size entry that is not "width*height" in percent
  TRANSLATION_MISSING_KEY,     // a text left English (not an error)
};
const char* translationFindingText(TranslationFinding finding);

// Called per finding: the line (0 for missing keys) and what it is about (the line's key,
// or the English text of a missing one).
typedef void (*TranslationReport)(TranslationFinding finding, int lineNumber, const char* subject, void* context);

// Checks a translation file's text (NUL-terminated, lines ending in LF or CR LF) against
// the module's texts and reports each finding. *codePage gets the file's code page (0 when
// none is named). Returns the number of findings other than missing keys.
int checkTranslation(const char* text, const CatalogText* texts, int textCount, int* codePage,
                     TranslationReport report, void* context);

// True when line (without its line end) is an entry with a non-empty text: the line to
// copy into a block. *key gets its start.
bool isFilledEntry(const char* line, int length);

// Calls write once per line of a template for texts (no line ends).
void writeTranslationTemplate(const CatalogText* texts, int textCount, void (*write)(const char* line, void* context),
                              void* context);
