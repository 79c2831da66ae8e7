// Numbers of the texts the program shows. Each front end loads a text by number through
// loadText (the module from its string table and catalog, tul and the tests from the
// built-in English table of texts/message_texts.h). Numbers the table does not hold give an
// empty text, which the log routines then show as nothing.
#pragma once

#include "base/types.h"

enum MessageId : uint32_t {
  MSG_SELECT_FOLDER = 100,
  MSG_EXTRACTING = 101,
  MSG_SKIPPING = 102,
  MSG_UNEXPECTED_END = 103,
  MSG_HEADER_CORRUPT = 104,
  MSG_CRC_FAILED = 105,
  MSG_UNKNOWN_METHOD = 106,
  MSG_OUT_OF_MEMORY = 107,
  MSG_WRONG_PASSWORD = 108,
  MSG_CANNOT_OPEN = 109,
  MSG_CANNOT_CREATE = 110,
  MSG_CANNOT_CREATE_FOLDER = 111,
  MSG_CRC_FAILED_ENCRYPTED = 112,
  MSG_PACKED_CRC_FAILED = 113,
  MSG_VOLUME_ABSENT = 114,
  MSG_WRITE_ERROR = 116,
  MSG_READ_ERROR = 117,
  MSG_CLOSE_ERROR = 118,
  MSG_NOT_AN_ARCHIVE = 120,
  MSG_EXTRACTING_FROM = 121,
  MSG_NEXT_VOLUME = 123,
  MSG_ARCHIVE_HEADER_CORRUPT = 124,
  MSG_CLOSE = 125,
  MSG_BYTES = 128,
  MSG_MODIFIED_ON = 129,
  MSG_ERROR_CAPTION = 126,
  MSG_ERRORS_SUMMARY = 127,
  MSG_FOLDER_NOT_ACCESSIBLE = 130,
  MSG_CREATE_ERRORS_SUMMARY = 131,
  MSG_CORRUPT_SUMMARY = 132,
  MSG_ALL_FILES = 133,
  // The default text of the start dialog (HTML), in six pieces joined with blanks.
  MSG_HELP_FIRST = 150,
  MSG_HELP_LAST = 155,
  // Numbers the string table deliberately leaves empty: those cases are silent.
  MSG_SEEK_ERROR = 516,
  MSG_NO_FILES = 835,
  MSG_SERVICE_HEADER_CORRUPT = 1135,
  MSG_SERVICE_UNSUPPORTED = 1136,
  MSG_SERVICE_CRC_FAILED = 1137,
};
