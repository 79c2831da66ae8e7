// Splitting a script value into fields.
#include "install/script_fields.h"

#include "base/strings.h"

static bool isBlank(char c) { return c == ' ' || c == '\t'; }

// "" at the start of a field and directly before its end: an empty quoted field, not a quote.
static bool isEmptyQuotedField(const char* p) {
  return p[0] == '"' && p[1] == '"' && (p[2] == ',' || p[2] == 0);
}

const char* splitField(const char* position, char* field, int capacity) {
  int used = 0;
  field[0] = 0;
  if (position == nullptr || *position == 0) return nullptr;
  const char* p = position;
  if (isEmptyQuotedField(p)) p += 2;
  bool quoted = false;
  for (; *p != 0; ++p) {
    char c = *p;
    if (c == '"' && p[1] == '"') {
      ++p;  // a doubled quote stands for one
    } else if (c == '"' && (quoted || strFindChar(p + 1, '"') != nullptr)) {
      quoted = !quoted;
      continue;
    } else if (c == ',' && !quoted) {
      break;
    }
    if (used < capacity - 1) field[used++] = c;
  }
  field[used] = 0;
  if (*p == 0) return nullptr;
  ++p;
  while (isBlank(*p)) ++p;
  return p;
}
