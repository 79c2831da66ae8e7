// The comma-separated fields of a script value (TempMode and Shortcut use them), with double
// quotes that group commas and blanks into one field.
#pragma once

// Fields a script value is split into; later ones are not read.
const int SCRIPT_FIELD_COUNT = 6;

// Copies the field at position into field (capacity bytes, always terminated): quotes that
// open and close a quoted part are dropped, "" gives one quote ("" alone as a field gives an
// empty one), a quote without a partner is kept, a comma outside quotes ends the field and
// the blanks after it are skipped. Returns where the next field starts, or null when the
// value ended with this field (field is empty when position was null or at the end).
const char* splitField(const char* position, char* field, int capacity);
