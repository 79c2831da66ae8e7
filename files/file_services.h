// Services that work on file and folder names: existence and attribute tests, attribute
// changes, deletion, folder creation (one level or a whole path) and the times of folders.
// Every name-taking service gets a narrow name (ANSI, at most 1023 bytes) and a wide name
// that may be null or empty; the wide one is used when the system takes wide names.
#pragma once

#include "base/time_record.h"
#include "base/types.h"

// Results of createDirectory.
const int DIRECTORY_CREATED = 0;
const int DIRECTORY_NOT_CREATED = 1;  // exists already, or another failure
const int DIRECTORY_PARENT_MISSING = 2;  // the system said file or path not found

// Whether the name exists (file or folder).
bool fileExists(const char* name, const WideChar* wideName);
// The attribute bits (OS_ATTRIBUTE_*), or OS_INVALID_ATTRIBUTES when the name does not exist.
uint32_t getAttributes(const char* name, const WideChar* wideName);
// Valid attributes with the folder bit.
bool isDirectoryAttributes(uint32_t attributes);
bool setAttributes(const char* name, const WideChar* wideName, uint32_t attributes);
// setAttributes with 0: makes a read-only file writable again.
bool clearAttributes(const char* name, const WideChar* wideName);
bool deleteFile(const char* name, const WideChar* wideName);
// Creates one folder and gives it the attributes. DIRECTORY_CREATED, or on failure
// DIRECTORY_PARENT_MISSING when the system reported a missing file or path, else
// DIRECTORY_NOT_CREATED (an existing folder included). Reports nothing.
int createDirectory(const char* name, const WideChar* wideName, uint32_t attributes);
// Creates every folder along a path, parent first, splitting only at backslashes: each
// prefix before one, and the whole path unless skipLast or it ends in a separator. True
// only when every folder was newly created; an existing one (or a drive prefix such as
// "C:") makes it false, so callers that need the folder test for it afterwards.
bool createFolderPath(const char* name, const WideChar* wideName, bool skipLast);
// Sets the present times (non-null, year set) of a file or folder by its names (wideName
// may be null or empty), lifting a read-only attribute for the moment. Does nothing on
// systems without wide file functions (the 95 family), where folder times cannot be set.
void setFileTimeByName(const char* name, const WideChar* wideName, const TimeRecord* mtime, const TimeRecord* ctime,
                       const TimeRecord* atime);
