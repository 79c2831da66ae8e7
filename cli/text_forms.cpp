// Text conversions for tul, through the core's character-set functions, so names are formed
// exactly as the extraction code forms them.
#include "cli/text_forms.h"

#include "base/char_sets.h"
#include "base/strings.h"
#include "pack/archive_writer.h"

bool utf8ToUtf16(const std::string& text, std::u16string* out) {
  // UTF-8 never has fewer bytes than the UTF-16 units it encodes.
  std::vector<WideChar> wide(text.size() + 1);
  const bool whole = utf8ToWide(text.c_str(), wide.data(), int(wide.size()));
  if (!whole) return false;
  out->assign(wide.begin(), wide.begin() + wstrLength(wide.data()));
  return true;
}

bool coreNameOf(const std::string& utf8, CoreName* name) {
  std::u16string wide;
  if (!utf8ToUtf16(utf8, &wide) || wide.size() >= size_t(NAME_CAPACITY)) return false;
  name->wide.assign(wide.begin(), wide.end());
  name->wide.push_back(0);
  char narrow[NAME_CAPACITY];
  if (!toNarrow(name->wide.data(), narrow, NAME_CAPACITY)) return false;
  name->narrow = narrow;
  return true;
}

std::string wideToUtf8(const WideChar* wide) {
  std::u16string text;
  for (; *wide != 0; ++wide) text += char16_t(*wide);
  return utf16ToUtf8(text);
}

std::string ansiToUtf8(const char* ansi) {
  const int length = strLength(ansi);
  std::vector<WideChar> wide(size_t(length) + 1);
  if (!toWide(ansi, wide.data(), int(wide.size()))) return ansi;
  return wideToUtf8(wide.data());
}
