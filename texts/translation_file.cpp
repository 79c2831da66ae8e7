// Checking translation files and writing their templates.
#include "texts/translation_file.h"

#include "base/memory.h"
#include "base/strings.h"
#include "texts/message_catalog.h"

// A dialog may be scaled within these percentages: beyond them it leaves the screen or
// its controls overlap.
static const uint32_t MIN_SCALE = 50;
static const uint32_t MAX_SCALE = 400;
// Room for a label or a template line: a dialog name, escaped English text and a key.
static const int LINE_CAPACITY = 1200;
// Its length without the terminator, sizeof minus one, is the prefix length that checkLine
// compares.
static const char CODE_PAGE_PREFIX[] = "codepage=";

// Indexed by TranslationFinding, so the order here must match the enum's.
static const char* const FINDING_TEXTS[] = {
    "malformed line (not key=\"text\", a comment or codepage=N)",
    "unknown key",
    "key given twice (only the first one counts)",
    "size must be width*height in percent, each from 50 to 400",
    "not translated (stays English)",
};

const char* translationFindingText(TranslationFinding finding) { return FINDING_TEXTS[finding]; }

void escapeCatalogText(const char* text, char* out, int capacity) {
  static const char MEANT[] = "\n\r\t\\";
  static const char ESCAPED[] = "nrt\\";
  int used = 0;
  // Stopping while used < capacity - 2 leaves room for a two-byte escape and the terminator; with
  // capacity 5, a step at used 2 writes at most two bytes and the NUL goes at 4.
  for (; *text != 0 && used < capacity - 2; ++text) {
    const char* const special = strFindChar(MEANT, *text);
    if (special != nullptr) {
      out[used++] = '\\';
      out[used++] = ESCAPED[special - MEANT];
    } else {
      out[used++] = *text;
    }
  }
  // With capacity 0 nothing is written, not even the terminator.
  if (capacity > 0) out[used < capacity ? used : capacity - 1] = 0;
}

// Lower case only, as catalogKey writes its digits.
static bool isKeyDigit(char c) { return isDigit(uint8_t(c)) || (c >= 'a' && c <= 'f'); }

// The length of an entry's text (between its first and its last quote, without trailing
// blanks after that), or -1 when the line is no entry.
static int entryTextLength(const char* line, int length) {
  while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t')) --length;
  // The shortest entry is eight digits, '=' and two quotes, 11 bytes, whose text is empty.
  if (length < CATALOG_KEY_LENGTH + 3 || line[CATALOG_KEY_LENGTH] != '=' || line[CATALOG_KEY_LENGTH + 1] != '"' ||
      line[length - 1] != '"') {
    return -1;
  }
  for (int i = 0; i < CATALOG_KEY_LENGTH; ++i) {
    if (!isKeyDigit(line[i])) return -1;
  }
  // Subtracts key, '=' and both quotes: a 14-byte line such as 0123abcd="abc" gives 3.
  return length - CATALOG_KEY_LENGTH - 3;
}

// An empty entry ("") counts as not filled: it leaves the text English.
bool isFilledEntry(const char* line, int length) { return entryTextLength(line, length) > 0; }

static bool isScale(const char* text, int length) {
  int star = 0;
  while (star < length && isDigit(uint8_t(text[star]))) ++star;
  int end = star + 1;
  while (end < length && isDigit(uint8_t(text[end]))) ++end;
  // Rejects no digits before the star, no star, anything after the second number, and no digits
  // after the star.
  if (star == 0 || star >= length || text[star] != '*' || end != length || end == star + 1) return false;
  const uint32_t width = parseDecimal(text), height = parseDecimal(text + star + 1);
  // At most three digits on each side (end - star counts the star), so "120*110" passes and
  // "0120*110" fails even though its value is in range.
  return star < 4 && end - star < 5 && width >= MIN_SCALE && width <= MAX_SCALE && height >= MIN_SCALE &&
         height <= MAX_SCALE;
}

// How a template and the missing-key report name a text.
static void labelText(const CatalogText& text, char* out) {
  // out must hold LINE_CAPACITY: the dialog name is capped at a quarter and the escaped text at
  // half of it.
  out[0] = 0;
  if (text.dialog != nullptr) {
    copyUpTo(out, text.dialog, LINE_CAPACITY / 4);
    strAppend(out, ": ");
  }
  // An empty English text marks a dialog's scale entry.
  if (text.english[0] == 0) {
    strAppend(out, "size in percent, width*height (such as 120*110)");
  } else if (text.dialog != nullptr && strEqual(text.dialog, "LTR")) {
    // Copies over out from its start, so the "LTR: " prefix written above is replaced.
    copyUpTo(out, "RTL mirrors every dialog (right-to-left languages)", LINE_CAPACITY);
  } else {
    char* const end = out + strLength(out);
    escapeCatalogText(text.english, end, LINE_CAPACITY / 2);
  }
}

struct KnownKeys {
  // keys and seen share one allocation: seen starts right after the last key.
  char (*keys)[CATALOG_KEY_LENGTH + 1];
  bool* seen;
};

// Checks one line; the number of findings that count.
static int checkLine(const char* line, int length, int lineNumber, const CatalogText* texts, int textCount,
                     KnownKeys* known, int* codePage, TranslationReport report, void* context) {
  int start = 0;
  while (start < length && (line[start] == ' ' || line[start] == '\t')) ++start;
  // Leading blanks only decide blank and comment lines; an entry must still start at the line's
  // first column.
  if (start == length || line[start] == '#') return 0;
  char key[CATALOG_KEY_LENGTH + 1];
  // The key is taken from the line's first eight bytes even when the line turns out malformed, so
  // the report names what stood there.
  copyUpTo(key, line, length < CATALOG_KEY_LENGTH ? length + 1 : CATALOG_KEY_LENGTH + 1);
  const int textLength = entryTextLength(line, length);
  if (textLength < 0) {
    const int prefix = int(sizeof(CODE_PAGE_PREFIX)) - 1;
    // A digit must follow the prefix; a later codepage line overrides an earlier one.
    if (length > prefix && strEqualN(line, CODE_PAGE_PREFIX, prefix) && isDigit(uint8_t(line[prefix]))) {
      *codePage = int(parseDecimal(line + prefix));
      return 0;
    }
    report(TRANSLATION_MALFORMED_LINE, lineNumber, key, context);
    return 1;
  }
  int index = 0;
  while (index < textCount && !strEqual(known->keys[index], key)) ++index;
  // MISSING_KEY stands here for no finding at all.
  TranslationFinding finding = TRANSLATION_MISSING_KEY;
  if (index == textCount) {
    finding = TRANSLATION_UNKNOWN_KEY;
  } else if (known->seen[index]) {
    finding = TRANSLATION_DUPLICATE_KEY;
  } else if (texts[index].english[0] == 0 && textLength > 0 && !isScale(line + CATALOG_KEY_LENGTH + 2, textLength)) {
    finding = TRANSLATION_BAD_SCALE;
  }
  // Only a filled entry marks its key seen, so an empty entry before a filled one is no duplicate,
  // while any entry after a filled one is.
  if (index < textCount && textLength > 0) known->seen[index] = true;
  if (finding == TRANSLATION_MISSING_KEY) return 0;
  report(finding, lineNumber, key, context);
  return 1;
}

int checkTranslation(const char* text, const CatalogText* texts, int textCount, int* codePage,
                     TranslationReport report, void* context) {
  KnownKeys known;
  // Each text takes nine bytes for its key and one for its seen flag.
  known.keys = static_cast<char(*)[CATALOG_KEY_LENGTH + 1]>(memAlloc(size_t(textCount) * (CATALOG_KEY_LENGTH + 2)));
  known.seen = reinterpret_cast<bool*>(known.keys + textCount);
  for (int i = 0; i < textCount; ++i) {
    catalogKey(texts[i].seed, texts[i].dialog, texts[i].english, known.keys[i]);
    known.seen[i] = false;
  }
  *codePage = 0;
  int findings = 0;
  int lineNumber = 1;
  for (const char* line = text; *line != 0; ++lineNumber) {
    const char* end = strFindChar(line, '\n');
    if (end == nullptr) end = line + strLength(line);
    // A CR before the LF is left out of the length, so CR LF and LF lines parse alike.
    const int length = int(end - line) - (end > line && end[-1] == '\r' ? 1 : 0);
    findings += checkLine(line, length, lineNumber, texts, textCount, &known, codePage, report, context);
    line = *end == 0 ? end : end + 1;
  }
  char label[LINE_CAPACITY];
  for (int i = 0; i < textCount; ++i) {
    if (known.seen[i]) continue;
    labelText(texts[i], label);
    report(TRANSLATION_MISSING_KEY, 0, label, context);
  }
  memFree(known.keys);
  return findings;
}

void writeTranslationTemplate(const CatalogText* texts, int textCount, void (*write)(const char* line, void* context),
                              void* context) {
  write("# A translation of the Pakmor SFX module, for \"tul translate\". Put each text between the", context);
  write("# quotes of its line; a text left empty stays English. Escapes: \\n line break, \\t tab,", context);
  write("# \\\\ backslash. The texts are converted from UTF-8 to this Windows code page:", context);
  write("codepage=1252", context);
  // Two bytes more than a label, for the "# " before it.
  char line[LINE_CAPACITY + 2];
  for (int i = 0; i < textCount; ++i) {
    write("", context);
    strCopy(line, "# ");
    labelText(texts[i], line + 2);
    write(line, context);
    // The key overwrites the comment line, then gets an empty entry appended.
    catalogKey(texts[i].seed, texts[i].dialog, texts[i].english, line);
    strAppend(line, "=\"\"");
    write(line, context);
  }
}
