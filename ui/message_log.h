// The message log: the start dialog's text area once the first line has been logged. Error
// lines are bold dark red, normal lines plain.
#pragma once

// Appends one line to the log of the start dialog (nothing when there is none).
void appendLogLine(bool isError, const char* text);
