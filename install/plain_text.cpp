// A minimal HTML-to-text conversion for the start dialog's text.
#include "install/plain_text.h"

#include "base/char_sets.h"
#include "base/strings.h"

// Appends text to out at *used, keeping the terminator inside capacity.
static void put(const char* text, char* out, int* used, int capacity) {
  for (; *text != 0 && *used < capacity - 1; ++text) out[(*used)++] = *text;
  out[*used] = 0;
}

// What a tag becomes: a line break for <br> and the end of a list item, a bullet for <li>.
static const char* replacementOf(const char* tag, int length) {
  char name[4] = {0, 0, 0, 0};
  for (int i = 0; i < length && i < 3; ++i) name[i] = upperChar(tag[i]);
  if (strEqual(name, "BR")) return "\r\n";
  if (strEqual(name, "LI")) return "- ";
  if (strEqual(name, "/LI")) return "\r\n";
  return "";
}

void htmlToPlainText(const char* html, char* out, int capacity) {
  if (capacity <= 0) return;
  int used = 0;
  out[0] = 0;
  for (const char* p = html; *p != 0;) {
    if (*p != '<') {
      const char single[2] = {*p++, 0};
      put(single, out, &used, capacity);
      continue;
    }
    const char* const end = strFindChar(p, '>');
    if (end == nullptr) break;
    put(replacementOf(p + 1, int(end - p - 1)), out, &used, capacity);
    p = end + 1;
  }
}
