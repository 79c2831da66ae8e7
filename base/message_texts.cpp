// The built-in English texts, shared by tul, the tests and the module's string table.
#include "base/messages.h"

struct MessageText {
  uint32_t id;
  const char* text;
};

static const MessageText messageTexts[] = {
    {MSG_SELECT_FOLDER, "Select destination folder"},
    {MSG_EXTRACTING, "Extracting %s"},
    {MSG_SKIPPING, "Skipping %s"},
    {MSG_UNEXPECTED_END, "Unexpected end of archive"},
    {MSG_HEADER_CORRUPT, "The file \"%s\" header is corrupt"},
    {MSG_CRC_FAILED, "CRC failed in %s"},
    {MSG_UNKNOWN_METHOD, "Unknown method in %s"},
    {MSG_OUT_OF_MEMORY, "Not enough memory"},
    {MSG_WRONG_PASSWORD, "Wrong password for %s"},
    {MSG_CANNOT_OPEN, "Cannot open %s"},
    {MSG_CANNOT_CREATE, "Cannot create %s"},
    {MSG_CANNOT_CREATE_FOLDER, "Cannot create folder %s"},
    {MSG_CRC_FAILED_ENCRYPTED, "CRC failed in the encrypted file %s (wrong password ?)"},
    {MSG_PACKED_CRC_FAILED, "Packed data CRC failed in %s"},
    {MSG_VOLUME_ABSENT, "The required volume is absent"},
    {MSG_WRITE_ERROR, "Write error in the file %s. Probably the disk is full"},
    {MSG_READ_ERROR, "Read error in the file %s"},
    {MSG_CLOSE_ERROR, "File close error"},
    {MSG_NOT_AN_ARCHIVE, "The archive is either in unknown format or damaged"},
    {MSG_EXTRACTING_FROM, "Extracting from %s"},
    {MSG_ARCHIVE_HEADER_CORRUPT, "The archive header is corrupt"},
    {MSG_CLOSE, "Close"},
    {MSG_BYTES, "bytes"},
    {MSG_MODIFIED_ON, "modified on"},
    {MSG_ERROR_CAPTION, "Error"},
    {MSG_ERRORS_SUMMARY,
     "Errors encountered while performing the operation\nLook at the information window for more "
     "details"},
    {MSG_FOLDER_NOT_ACCESSIBLE, "folder is not accessible"},
    {MSG_CREATE_ERRORS_SUMMARY,
     "Some files could not be created.\nPlease close all applications, reboot Windows and restart "
     "this installation"},
    {MSG_CORRUPT_SUMMARY,
     "Some installation files are corrupt.\nPlease download a fresh copy and retry the "
     "installation"},
    {150, "<ul><li>Press <b>Install</b> button to start extraction.</li><br><br>"},
    {151, "<li>Use <b>Browse</b> button to select the destination"},
    {152, "folder from the folders tree. It can be also entered"},
    {153, "manually.</lI><br><br>"},
    {154, "<lI>If the destination folder does not exist, it will be"},
    {155, "created automatically before extraction.</lI></ul>"},
};

const char* defaultMessageText(uint32_t id) {
  for (const MessageText& entry : messageTexts) {
    if (entry.id == id) return entry.text;
  }
  return "";
}
