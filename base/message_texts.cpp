// The built-in English texts, for tul and the tests; the module reads the same lines from
// its string table.
#include "base/messages.h"

struct MessageText {
  uint32_t id;
  const char* text;
};

static const MessageText messageTexts[] = {
#define MESSAGE_TEXT(id, text) {id, text},
#include "base/message_texts.inc"
#undef MESSAGE_TEXT
};

const char* defaultMessageText(uint32_t id) {
  for (const MessageText& entry : messageTexts) {
    if (entry.id == id) return entry.text;
  }
  return "";
}
