// Texts meant for the HTML view: whether a text is HTML, the document the view loads, and
// the plain form shown where no browser control can be used (tags dropped, paragraph ends
// and <br> as line breaks, line breaks of HTML source as blanks).
#pragma once

// True when text holds a closing tag: "</" with a ">" two to nineteen characters after
// the "<".
bool looksLikeHtml(const char* text);

// Writes the plain form of text into out (capacity bytes, always terminated) with Windows
// line ends. Text that is not HTML is first read as the view would show it: a run of blank
// lines is one line break, a single line break is a blank.
void htmlToPlainText(const char* text, char* out, int capacity);

// Writes the document the view loads for text into out (capacity bytes, always
// terminated; 6 x length + 256 always suffice). HTML is the script author's and is taken as
// it is; any other text is escaped, so that nothing in it is read as markup. utf8Head: the
// document declares UTF-8 (its text is then converted by the caller).
void composeHtmlDocument(const char* text, bool utf8Head, char* out, int capacity);
