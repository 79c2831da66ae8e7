// The built-in English texts: the string table's by message number (texts/message_texts.inc)
// and the dialogs' (texts/dialog_texts.inc). tul and the tests show them; the module has
// the same lines in its resources and leaves this table out.
#pragma once

#include "base/messages.h"
#include "texts/translation_file.h"

// The built-in English text of a message, or "" when the table holds none.
const char* defaultMessageText(uint32_t id);

// Every text of the module; count is set to their number. (Built from the string table's
// and the dialogs' lists; tul only.)
const CatalogText* moduleCatalogTexts(int* count);
