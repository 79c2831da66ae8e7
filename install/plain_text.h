// Texts meant for the HTML view shown as plain text, until the view comes: tags are
// dropped, line breaks and list items start new lines.
#pragma once

// Writes the plain form of html into out (capacity bytes, always terminated) with Windows
// line ends.
void htmlToPlainText(const char* html, char* out, int capacity);
