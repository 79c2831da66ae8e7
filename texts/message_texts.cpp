// The built-in English texts, for tul and the tests; the module reads the same lines from
// its string table.
#include "texts/message_texts.h"

struct MessageText {
  uint32_t id;
  const char* text;
};

static const MessageText messageTexts[] = {
#define MESSAGE_TEXT(id, text) {id, text},
#include "texts/message_texts.inc"
#undef MESSAGE_TEXT
};

const char* defaultMessageText(uint32_t id) {
  for (const MessageText& entry : messageTexts) {
    if (entry.id == id) return entry.text;
  }
  return "";
}

// The dialogs' texts, then each dialog's scale entry, then the direction switch.
static const CatalogText dialogTexts[] = {
#define DIALOG_TEXT(dialog, text) {CATALOG_KIND_DIALOG, dialog, text},
#include "texts/dialog_texts.inc"
#undef DIALOG_TEXT
    {CATALOG_KIND_DIALOG, "STARTDLG", ""},     {CATALOG_KIND_DIALOG, "LICENSEDLG", ""},
    {CATALOG_KIND_DIALOG, "GETPASSWORD1", ""}, {CATALOG_KIND_DIALOG, "ASKNEXTVOL", ""},
    {CATALOG_KIND_DIALOG, "REPLACEFILEDLG", ""}, {CATALOG_KIND_DIALOG, "RENAMEDLG", ""},
    {CATALOG_KIND_DIALOG, "LTR", "LTR"},
};

const CatalogText* moduleCatalogTexts(int* count) {
  const int stringCount = int(sizeof(messageTexts) / sizeof(messageTexts[0]));
  const int dialogCount = int(sizeof(dialogTexts) / sizeof(dialogTexts[0]));
  static CatalogText texts[sizeof(messageTexts) / sizeof(messageTexts[0]) + sizeof(dialogTexts) / sizeof(dialogTexts[0])];
  for (int i = 0; i < stringCount; ++i) texts[i] = {CATALOG_KIND_STRING, nullptr, messageTexts[i].text};
  for (int i = 0; i < dialogCount; ++i) texts[stringCount + i] = dialogTexts[i];
  *count = stringCount + dialogCount;
  return texts;
}
