// Passwords in tul: asked without echo on a terminal (or read as one line of standard
// input), turned into the narrow form the core's key derivation takes, and wiped once used.
#pragma once

#include <string>

#include "crypt/key_derivation.h"

// A password as the core takes it: narrow text in the ANSI code page (UTF-8 on POSIX), at
// most PASSWORD_CAPACITY - 1 bytes, terminated. Its bytes are wiped when it goes.
struct CorePassword {
  char text[PASSWORD_CAPACITY] = {};
  CorePassword() = default;
  CorePassword(const CorePassword&) = delete;
  CorePassword& operator=(const CorePassword&) = delete;
  ~CorePassword();
};

enum class PasswordProblem { NONE, EMPTY, NOT_UTF8, TOO_LONG, NOT_IN_CODE_PAGE };

// Converts a typed (UTF-8) password into the core's form. With exact set, as for a new
// archive, whose password must be exactly the one typed, an empty password, one longer than
// the core keeps and one the ANSI code page cannot hold unchanged are refused; otherwise, as
// for reading, such a password is cut to the core's length and unmappable characters become
// '?', just as an archive written from that form would have used.
PasswordProblem toCorePassword(const std::string& utf8, bool exact, CorePassword* out);
// The password of an archive to read, in the core's form, into target (PASSWORD_CAPACITY
// bytes): toCorePassword without exact.
void copyReadingPassword(const std::string& utf8, char* target);
// A message for a problem other than NONE.
std::string describePasswordProblem(PasswordProblem problem);

// Reads a password: on a terminal it is asked without echo, and asked again when confirm is
// set (both must match); otherwise it is the first line of standard input. False with
// *error set at the end of input or when the two differ.
bool readPassword(bool confirm, std::string* password, std::string* error);

// Overwrites the characters of text, then empties it.
void wipeText(std::string* text);
