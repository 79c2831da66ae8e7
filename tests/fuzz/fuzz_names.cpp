// Fuzz target for the name functions an archive's names reach: the safe-path reduction
// (checked to never leave the destination), name checks and repairs, wildcard and mask
// matching, the code-page conversions and the name walks, in single- and double-byte mode.
//
// Input: a control byte, then a NUL-separated mask and name, then raw bytes read as a
// UTF-16 name (low byte first) and as chunk sizes for the CRC and name-list checks.
#include <string>

#include "base/char_sets.h"
#include "base/crc32.h"
#include "base/name_list.h"
#include "base/path_names.h"
#include "base/safe_path.h"
#include "base/strings.h"
#include "base/wildcards.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// Inputs beyond this are cut: names are at most 1023 characters, and longer texts only
// make each run slower without reaching new code.
const size_t MAX_INPUT = 4096;
// The wildcard matcher backtracks once per '*': its work grows like the name length to
// the power of the stars, so matching inputs are kept small.
const size_t MAX_PATTERN = 24;
const size_t MAX_MATCH_NAME = 96;
const int MAX_STARS = 3;

template <typename Char>
bool isSeparatorUnit(Char c) {
  return c == '\\' || c == '/';
}

// The property that matters: walking the result's elements from the destination never
// climbs above it, and the result is relative (no leading separator, no drive prefix).
template <typename Char>
void checkStaysInside(const Char* path) {
  FUZZ_CHECK(!isSeparatorUnit(path[0]));
  FUZZ_CHECK(path[0] == 0 || path[1] != ':');
  int depth = 0;
  const Char* element = path;
  for (const Char* p = path;; ++p) {
    if (*p != 0 && !isSeparatorUnit(*p)) continue;
    const size_t length = size_t(p - element);
    if (length == 2 && element[0] == '.' && element[1] == '.') {
      --depth;
      FUZZ_CHECK(depth >= 0);
    } else if (length > 0 && !(length == 1 && element[0] == '.')) {
      ++depth;
    }
    if (*p == 0) break;
    element = p + 1;
  }
}

template <typename Char>
size_t textLength(const Char* text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

void checkSafePath(const std::vector<char>& name) {
  ExactText<char> text(name);
  char out[NAME_CAPACITY];
  const char* const inside = safePath(text.get(), nullptr);
  FUZZ_CHECK(inside >= text.get() && inside <= text.get() + text.length());
  FUZZ_CHECK(safePath(text.get(), out) == out);
  FUZZ_CHECK(strncmp(out, inside, NAME_CAPACITY - 1) == 0);
  checkStaysInside(out);
  if (text.length() < size_t(NAME_CAPACITY)) {
    // In place: the same result in the name's own buffer.
    safePath(text.get(), text.get());
    FUZZ_CHECK(strcmp(text.get(), out) == 0);
  }
}

void checkSafePathW(const std::vector<WideChar>& name) {
  ExactText<WideChar> text(name);
  WideChar out[NAME_CAPACITY];
  const WideChar* const inside = safePathW(text.get(), nullptr);
  FUZZ_CHECK(inside >= text.get() && inside <= text.get() + text.length());
  FUZZ_CHECK(safePathW(text.get(), out) == out);
  checkStaysInside(out);
  FUZZ_CHECK(textLength(out) <= size_t(NAME_CAPACITY - 1));
}

void checkRepairs(const std::vector<char>& name, bool strict, bool singleByte) {
  ExactText<char> text(name);
  const bool wasValid = isValidName(text.get());
  replaceInvalidChars(text.get(), strict);
  FUZZ_CHECK(textLength(text.get()) == text.length());
  // Strict repair leaves nothing isValidName objects to, except emptiness; with double-byte
  // characters a trail byte may still look like an invalid character to its byte-wise search.
  if (strict && singleByte) FUZZ_CHECK(isValidName(text.get()) == (text.length() > 0));
  if (wasValid) FUZZ_CHECK(isValidName(text.get()));
}

bool fitsTheMatcher(const std::vector<char>& pattern, const std::vector<char>& name) {
  int stars = 0;
  for (char c : pattern) stars += c == '*' ? 1 : 0;
  return pattern.size() <= MAX_PATTERN && name.size() <= MAX_MATCH_NAME && stars <= MAX_STARS;
}

void checkMatching(const std::vector<char>& pattern, const std::vector<char>& name, uint8_t control) {
  if (!fitsTheMatcher(pattern, name)) return;
  ExactText<char> mask(pattern);
  ExactText<char> text(name);
  const bool caseSensitive = (control & 0x80) != 0;
  const bool matches = matchWildcards(mask.get(), text.get(), caseSensitive);
  if (caseSensitive && matches) FUZZ_CHECK(matchWildcards(mask.get(), text.get(), false));
  FUZZ_CHECK(matchWildcards("*", text.get(), caseSensitive));
  const uint32_t mode = uint32_t(control % 5) | (caseSensitive ? MATCH_CASE_SENSITIVE : 0);
  matchMask(mask.get(), text.get(), mode);
}

void checkUtf8(const std::vector<char>& name, uint8_t control) {
  ExactText<char> text(name);
  const int size = 1 + control % 40;
  ExactText<WideChar> wide(std::vector<WideChar>(size_t(size), WideChar('#')));
  utf8ToWide(text.get(), wide.get(), size);
  FUZZ_CHECK(textLength(wide.get()) < size_t(size));
  WideChar full[NAME_CAPACITY + 1];
  if (utf8ToWide(text.get(), full, NAME_CAPACITY + 1)) FUZZ_CHECK(textLength(full) <= text.length());
}

void checkConversions(const std::vector<char>& name, uint8_t control) {
  ExactText<char> text(name);
  const int size = 1 + control % 16;
  ExactText<WideChar> wide(std::vector<WideChar>(size_t(size), WideChar('#')));
  toWide(text.get(), wide.get(), size);
  ExactText<char> narrow(std::vector<char>(size_t(size), '#'));
  toNarrow(wide.get(), narrow.get(), size);
  // In place, in the name's own exact buffer: the result must stay within it.
  ExactText<char> oem(name);
  oemToAnsi(oem.get(), oem.get(), int(oem.length() + 1));
  ansiToOem(oem.get(), oem.get(), int(oem.length() + 1));
  oemToAnsiStatic(text.get());
  compareNoCase(text.get(), oem.get());
  compareNoCaseN(text.get(), "__tul_", 6);
}

void checkNameParts(const std::vector<char>& name) {
  ExactText<char> text(name);
  const char* const part = namePart(text.get());
  FUZZ_CHECK(part >= text.get() && part <= text.get() + text.length());
  extensionOf(text.get());
  lastCharOf(text.get());
  hasExtension(text.get(), "inf");
  char buffer[NAME_CAPACITY];
  getFolderPart(text.get(), buffer, NAME_CAPACITY);
  getPathRoot(text.get(), buffer, NAME_CAPACITY);
  ExactText<char> copy(name);
  slashesToBackslashes(copy.get(), nullptr, 0);
  removeName(copy.get());
  findChar(text.get(), '\\');
  findLastChar(text.get(), '.');
  isDriveLetter(text.get());
}

// Pieces of uneven sizes, taken from the chunk bytes, must give the one-piece CRC.
void checkCrcChunks(const std::vector<char>& data, const uint8_t* chunks, size_t chunkCount) {
  const uint32_t whole = crcUpdate(CRC32_START, data.data(), data.size());
  uint32_t pieces = CRC32_START;
  size_t offset = 0;
  for (size_t i = 0; offset < data.size(); ++i) {
    size_t length = i < chunkCount ? chunks[i] % 17 : data.size() - offset;
    if (length > data.size() - offset) length = data.size() - offset;
    pieces = crcUpdate(pieces, data.data() + offset, length);
    offset += length;
  }
  FUZZ_CHECK(pieces == whole);
}

// The names between separators go into a NameList (every other one with a wide form) and
// must come back in order, paired correctly.
void checkNameList(const std::vector<char>& name, const std::vector<WideChar>& wideName) {
  std::vector<std::string> names;
  std::string current;
  for (char c : name) {
    if (c == '\\') {
      names.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  names.push_back(current);
  ExactText<WideChar> wide(wideName);
  NameList list;
  list.init();
  for (size_t i = 0; i < names.size(); ++i) list.add(names[i].c_str(), i % 2 == 1 ? wide.get() : nullptr);
  const char* entry;
  const WideChar* entryWide;
  for (size_t i = 0; i < names.size(); ++i) {
    FUZZ_CHECK(list.next(&entry, &entryWide));
    FUZZ_CHECK(names[i] == entry);
    const bool hasWide = i % 2 == 1 && wide.length() > 0;
    FUZZ_CHECK((entryWide != nullptr) == hasWide);
    if (hasWide) FUZZ_CHECK(textLength(entryWide) == wide.length());
  }
  FUZZ_CHECK(!list.next(&entry, &entryWide));
  list.release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > MAX_INPUT) size = MAX_INPUT;
  FuzzInput input(data, size);
  const uint8_t control = input.takeByte();
  const std::vector<char> mask = input.takeField(NAME_CAPACITY - 1);
  const std::vector<char> name = input.takeField(2 * NAME_CAPACITY);  // longer than a name may be
  const uint8_t* const rest = input.rest();
  const size_t restSize = input.restSize();
  std::vector<WideChar> wideName;
  for (size_t i = 0; i + 1 < restSize && wideName.size() < 2 * NAME_CAPACITY; i += 2) {
    const WideChar unit = WideChar(rest[i] | rest[i + 1] << 8);
    if (unit == 0) break;
    wideName.push_back(unit);
  }

  const bool singleByte = (control & 0x40) == 0;
  if (singleByte) {
    fillLeadByteTable();
  } else {
    setLeadByteRangeForTest(0x81, 0x9F);
  }
  checkSafePath(name);
  checkSafePath(mask);
  checkSafePathW(wideName);
  checkRepairs(name, (control & 0x20) != 0, singleByte);
  checkMatching(mask, name, control);
  checkUtf8(name, control);
  checkConversions(name, control);
  checkNameParts(name);
  checkCrcChunks(name, rest, restSize);
  checkNameList(name, wideName);
  return 0;
}
