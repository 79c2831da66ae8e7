// What the script's passes need from the system, as a record of function pointers: the
// module fills it with the Windows calls, tests with fakes. Everything else the passes
// decide themselves, and what they want done is returned as plain records (script_actions.h).
#pragma once

struct ScriptSystem {
  // Expands %NAME% references to environment variables in src into dst (capacity bytes,
  // always terminated); unknown names stay as written.
  void (*expandEnvironment)(const char* src, char* dst, int capacity);
  // The program files folder into folder (capacity bytes); false when it is unknown.
  bool (*readProgramFilesFolder)(char* folder, int capacity);
  // The destination remembered under valueName into path (capacity bytes); false when none.
  bool (*readRememberedPath)(const char* valueName, char* path, int capacity);
  // The user's temporary folder into folder (capacity bytes); false when it is unknown.
  bool (*readTempFolder)(char* folder, int capacity);
  // Creates the folder path; false when it existed already or could not be made, so a
  // true answer means nobody else prepared it.
  bool (*createNewFolder)(const char* path);
  // A file or folder of this name exists.
  bool (*pathExists)(const char* path);
  // Asks question with Yes and No under title; true for Yes.
  bool (*askYesNo)(const char* question, const char* title);
};
