// The message log: the start dialog's text area once the first line has been logged. Error
// lines are bold dark red, normal lines plain. Every line also goes to the run log; lines
// logged while there is no start dialog are kept until one shows them.
#pragma once

// Appends one line to the log of the start dialog, or keeps it for the dialog to come.
void appendLogLine(bool isError, const char* text);
// Shows the lines kept so far in the start dialog, which now exists.
void showKeptLogLines();
