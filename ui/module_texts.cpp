// The module's texts come from its string table, translated through the message catalog. Callers often hold several texts at once
// (a caption and a message, a format and its argument), so each call fills the next of
// eight buffers: a text stays valid until eight further calls.
#include <windows.h>

#include "base/front_end.h"
#include "texts/message_catalog.h"

const int TEXT_BUFFER_COUNT = 8;
const int TEXT_BUFFER_CAPACITY = 256;

static char textBuffers[TEXT_BUFFER_COUNT][TEXT_BUFFER_CAPACITY];
static int lastTextBuffer = 0;

const char* loadText(uint32_t id) {
  lastTextBuffer = (lastTextBuffer + 1) % TEXT_BUFFER_COUNT;
  char* const text = textBuffers[lastTextBuffer];
  // A number the table does not hold gives an empty text.
  if (LoadStringA(GetModuleHandleA(nullptr), id, text, TEXT_BUFFER_CAPACITY) <= 0) text[0] = 0;
  translate(&messageCatalog, text, text, TEXT_BUFFER_CAPACITY, nullptr, CATALOG_KIND_STRING);
  return text;
}
