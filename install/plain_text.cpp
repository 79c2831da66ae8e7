// The plain form of the HTML view's texts, and what recognises HTML.
#include "install/plain_text.h"

#include "base/strings.h"

// A closing tag is recognised up to this many characters from its "<".
static const int LONGEST_CLOSING_TAG = 19;
// An entity is looked for up to this many characters after its "&".
static const int LONGEST_ENTITY = 19;
// The entities the escaping of plain text writes, read back into their characters: each is
// its name, ';' and the character (rows rather than pointers, which the module would relocate).
static const char KNOWN_ENTITIES[][sizeof "quot;\""] = {"amp;&", "lt;<", "gt;>", "quot;\"", "nbsp; "};

void putBounded(const char* text, char* out, int* used, int capacity) {
  for (; *text != 0 && *used < capacity - 1; ++text) out[(*used)++] = *text;
  out[*used] = 0;
}

static void putChar(char c, char* out, int* used, int capacity) {
  const char single[2] = {c, 0};
  putBounded(single, out, used, capacity);
}

bool startsWithTag(const char* text, const char* tag) {
  for (; *tag != 0; ++text, ++tag) {
    const char c = *text >= 'A' && *text <= 'Z' ? char(*text + 'a' - 'A') : *text;
    if (c != *tag) return false;
  }
  return true;
}

bool looksLikeHtml(const char* text) {
  for (const char* p = text; *p != 0; ++p) {
    if (p[0] != '<' || p[1] != '/') continue;
    for (int k = 2; k <= LONGEST_CLOSING_TAG && p[k] != 0; ++k) {
      if (p[k] == '>') return true;
    }
  }
  return false;
}

// Past the tag at p: a style element whole, any other tag up to its ">"; null at the end.
static const char* skipTag(const char* p) {
  if (startsWithTag(p, "<style>")) {
    for (; *p != 0; ++p) {
      if (startsWithTag(p, "</style>")) return p + 8;
    }
    return nullptr;
  }
  const char* const end = strFindChar(p, '>');
  return end == nullptr ? nullptr : end + 1;
}

// Past the entity at p with its character put out (unknown ones are dropped); p itself
// when there is no ";" near enough.
static const char* readEntity(const char* p, char* out, int* used, int capacity) {
  int length = 1;
  while (length <= LONGEST_ENTITY && p[length] != 0 && p[length] != ';') ++length;
  if (p[length] != ';') return p;
  for (const char* entity : KNOWN_ENTITIES) {
    if (strEqualN(p + 1, entity, length) && entity[length] != 0) putChar(entity[length], out, used, capacity);
  }
  return p + length + 1;
}

// Text that is not HTML is shown as it is written: its line breaks are the author's, and
// the <br> that joins the script's Text lines is a line break as well. HTML
// loses its tags, its line breaks become blanks and runs of blanks one, and only </p> and
// <br> break lines.
void htmlToPlainText(const char* text, char* out, int capacity) {
  if (capacity <= 0) return;
  const bool isHtml = looksLikeHtml(text);
  int used = 0;
  out[0] = 0;
  for (const char* p = text; p != nullptr && *p != 0;) {
    const bool blankBefore = used > 0 && out[used - 1] == ' ';
    if (!isHtml) {
      const bool joint = startsWithTag(p, "<br>");
      if (joint) putBounded("\r\n", out, &used, capacity);
      if (!joint) putChar(*p, out, &used, capacity);
      p += joint ? 4 : 1;
      continue;
    }
    if (*p == '<') {
      if (startsWithTag(p, "</p>")) putBounded("\r\n\r\n", out, &used, capacity);
      if (startsWithTag(p, "<br>")) putBounded("\r\n", out, &used, capacity);
      p = skipTag(p);
      continue;
    }
    const char* const next = *p == '&' ? readEntity(p, out, &used, capacity) : p;
    if (next != p) {
      p = next;
      continue;
    }
    const bool lineBreak = *p == '\r' || *p == '\n';
    if (lineBreak && used > 0 && !blankBefore) putChar(' ', out, &used, capacity);
    if (!lineBreak && !(*p == ' ' && blankBefore)) putChar(*p, out, &used, capacity);
    ++p;
  }
}
