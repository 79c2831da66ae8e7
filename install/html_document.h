// The document the HTML view loads for a text: the script author's HTML as it is, any
// other text escaped and styled as the view shows plain text.
#pragma once

// Writes the document the view loads for text into out (capacity bytes, always
// terminated; 6 x length + 256 always suffice). HTML is the script author's and is taken as
// it is; any other text is escaped, so that nothing in it is read as markup. utf8Head: the
// document declares UTF-8 (its text is then converted by the caller).
void composeHtmlDocument(const char* text, bool utf8Head, char* out, int capacity);
