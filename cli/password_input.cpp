// Passwords for tul: the conversion into the core's narrow form with the checks a new
// archive needs, the hidden prompt, and wiping of every buffer that held one.
#include "cli/password_input.h"

#include <vector>

#include "base/char_sets.h"
#include "base/strings.h"
#include "cli/platform.h"
#include "crypt/crypt_common.h"

namespace {

// An ANSI (or, on POSIX, UTF-8) character takes at most this many bytes per UTF-16 unit.
const size_t NARROW_BYTES_PER_UNIT = 3;

void wipeUnits(std::vector<WideChar>* units) { wipeSecret(units->data(), units->size() * sizeof(WideChar)); }

void wipeBytes(std::vector<char>* bytes) { wipeSecret(bytes->data(), bytes->size()); }

// Whether narrow converts back to exactly the units of wide.
bool convertsBack(const char* narrow, const std::vector<WideChar>& wide) {
  std::vector<WideChar> back(wide.size());
  const bool same = toWide(narrow, back.data(), int(back.size())) && back == wide;
  wipeUnits(&back);
  return same;
}

PasswordProblem convert(const std::string& utf8, bool exact, CorePassword* out) {
  std::vector<WideChar> wide(utf8.size() + 1);
  if (!utf8ToWide(utf8.c_str(), wide.data(), int(wide.size()))) {
    wipeUnits(&wide);
    // What is not UTF-8 is taken as it is: the system's own narrow text.
    if (exact) return PasswordProblem::NOT_UTF8;
    copyUpTo(out->text, utf8.c_str(), PASSWORD_CAPACITY);
    return PasswordProblem::NONE;
  }
  wide.resize(size_t(wstrLength(wide.data())) + 1);
  std::vector<char> narrow(wide.size() * NARROW_BYTES_PER_UNIT + 1);
  PasswordProblem problem = PasswordProblem::NONE;
  if (!toNarrow(wide.data(), narrow.data(), int(narrow.size()))) {
    problem = PasswordProblem::NOT_IN_CODE_PAGE;
  } else if (exact && strLength(narrow.data()) >= PASSWORD_CAPACITY) {
    problem = PasswordProblem::TOO_LONG;
  } else if (exact && !convertsBack(narrow.data(), wide)) {
    problem = PasswordProblem::NOT_IN_CODE_PAGE;
  } else {
    copyUpTo(out->text, narrow.data(), PASSWORD_CAPACITY);
  }
  wipeUnits(&wide);
  wipeBytes(&narrow);
  // Reading takes what cannot be converted as it is, like text that is not UTF-8.
  if (problem == PasswordProblem::NOT_IN_CODE_PAGE && !exact) {
    copyUpTo(out->text, utf8.c_str(), PASSWORD_CAPACITY);
    problem = PasswordProblem::NONE;
  }
  return problem;
}

bool askTwice(std::string* password, std::string* error) {
  writeText(STREAM_ERROR, "Password: ");
  if (!readTerminalLine(password, true)) {
    *error = "no password was typed";
    return false;
  }
  std::string again;
  again.reserve(TYPED_LINE_RESERVE);
  writeText(STREAM_ERROR, "Password again: ");
  const bool same = readTerminalLine(&again, true) && again == *password;
  wipeText(&again);
  if (!same) {
    wipeText(password);
    *error = "the two passwords differ";
  }
  return same;
}

}  // namespace

CorePassword::~CorePassword() { wipeSecret(text, sizeof(text)); }

PasswordProblem toCorePassword(const std::string& utf8, bool exact, CorePassword* out) {
  wipeSecret(out->text, sizeof(out->text));
  if (utf8.empty()) return exact ? PasswordProblem::EMPTY : PasswordProblem::NONE;
  return convert(utf8, exact, out);
}

void copyReadingPassword(const std::string& utf8, char* target) {
  CorePassword password;
  toCorePassword(utf8, false, &password);
  copyUpTo(target, password.text, PASSWORD_CAPACITY);
}

std::string describePasswordProblem(PasswordProblem problem) {
  switch (problem) {
    case PasswordProblem::EMPTY:
      return "the password is empty";
    case PasswordProblem::NOT_UTF8:
      return "the password is not UTF-8 text";
    case PasswordProblem::TOO_LONG:
      return "the password is longer than 127 bytes";
    case PasswordProblem::NOT_IN_CODE_PAGE:
      return "the password has characters that the system's code page cannot hold";
    case PasswordProblem::NONE:
      break;
  }
  return "";
}

bool readPassword(bool confirm, std::string* password, std::string* error) {
  wipeText(password);
  password->reserve(TYPED_LINE_RESERVE);
  if (isTerminal(STREAM_INPUT)) {
    if (confirm) return askTwice(password, error);
    writeText(STREAM_ERROR, "Password: ");
    if (readTerminalLine(password, true)) return true;
    *error = "no password was typed";
    return false;
  }
  if (readInputLine(password)) return true;
  *error = "no password on standard input";
  return false;
}

void wipeText(std::string* text) {
  // Everything the string owns, also what an earlier, longer content left behind.
  text->resize(text->capacity());
  if (!text->empty()) wipeSecret(&(*text)[0], text->size());
  text->clear();
}
