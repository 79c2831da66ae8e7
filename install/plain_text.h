// Texts meant for the HTML view: whether a text is HTML, and the plain form shown where no
// browser control can be used (tags dropped, paragraph ends and <br> as line breaks, line
// breaks of HTML source as blanks).
#pragma once

// True when text holds a closing tag: "</" with a ">" two to nineteen characters after
// the "<".
bool looksLikeHtml(const char* text);

// Writes the plain form of text into out (capacity bytes, always terminated) with Windows
// line ends. Text that is not HTML is copied as it is.
void htmlToPlainText(const char* text, char* out, int capacity);

// Appends text to out at *used, keeping the terminator inside capacity.
void putBounded(const char* text, char* out, int* used, int capacity);
// Whether text starts with tag, letters in any case (tag is in lower case).
bool startsWithTag(const char* text, const char* tag);
