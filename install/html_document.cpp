// Composing the HTML view's document.
#include "install/html_document.h"

#include "base/strings.h"
#include "install/plain_text.h"

// Plain text gets this style, as the view shows it. The texts are only copied byte by byte,
// so they need no boundary of their own, which the compiler would otherwise give them.
alignas(char) static const char PLAIN_STYLE[] = "<style>body{font-family:\"Arial\";font-size:12;}</style>";
alignas(char) static const char UTF8_HEAD[] = "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"></head>";

// The body of plain text as HTML: markup characters escaped, except the <br> that joins the
// script's Text lines; a run of n blank-line separators (n + 1 line breaks) as n <br>, a
// blank after a blank as &nbsp;.
static void putPlainAsHtml(const char* text, char* out, int* used, int capacity) {
  for (const char* p = text; *p != 0; ++p) {
    if (startsWithTag(p, "\r\n\r\n")) {
      for (p += 2; startsWithTag(p, "\r\n"); p += 2) putBounded("<br>", out, used, capacity);
      --p;
    } else if (startsWithTag(p, "<br>")) {
      putBounded("<br>", out, used, capacity);
      p += 3;
    } else if (*p == ' ' && p > text && p[-1] == ' ') {
      putBounded("&nbsp;", out, used, capacity);
    } else if (*p == '&' || *p == '<' || *p == '>' || *p == '"') {
      putBounded("&amp;\0&lt;\0\0&gt;\0\0&quot;" + 6 * int(strFindChar("&<>\"", *p) - "&<>\""), out, used, capacity);
    } else {
      const char single[2] = {*p, 0};
      putBounded(single, out, used, capacity);
    }
  }
}

void composeHtmlDocument(const char* text, bool utf8Head, char* out, int capacity) {
  int used = 0;
  out[0] = 0;
  const bool isHtml = looksLikeHtml(text);
  if (!isHtml) putBounded(PLAIN_STYLE, out, &used, capacity);
  putBounded("<html>", out, &used, capacity);
  if (utf8Head) putBounded(UTF8_HEAD, out, &used, capacity);
  if (!isHtml) {
    putPlainAsHtml(text, out, &used, capacity);
    putBounded("</html>", out, &used, capacity);
    return;
  }
  const char* start = text;
  while (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n') ++start;
  if (startsWithTag(start, "<html>")) {
    putBounded(start + 6, out, &used, capacity);
  } else {
    putBounded(text, out, &used, capacity);
    putBounded("</html>", out, &used, capacity);
  }
}

