// Names Windows treats specially: the tidy form of output names, device names, trailing dots
// and spaces, the decision extraction makes per system family, and tul's warnings.
#include "base/windows_names.h"

#include <gtest/gtest.h>

#include <string>

#include "base/char_sets.h"
#include "tests/base/wide_text.h"

namespace {

// Copies the name into a buffer, where snprintf cuts overlong input and always terminates it. It
// then tidies the buffer in place and returns the text, dropping the colon flag.
std::string tidy(const char* name) {
  char buffer[NAME_CAPACITY];
  snprintf(buffer, sizeof(buffer), "%s", name);
  tidyOutputName(buffer);
  return buffer;
}

// The cases show the rules. "/" becomes "\", and ".", ".." and empty components are dropped, so
// "a\\.." gives "a" and a lone "." gives "". "..." is kept as a real component. Trailing dots or
// spaces are left for the repair function. The flag is true only when a colon became "_".
TEST(WindowsNamesTest, TidyNamesHaveBackslashesOnlyRealComponentsAndNoColon) {
  struct Case {
    const char* name;
    const char* tidy;
    bool colonReplaced;
  };
  const Case cases[] = {
      {"ok.txt", "ok.txt", false},
      {"a/b\\c", "a\\b\\c", false},
      {"a\\.\\b", "a\\b", false},
      {"a\\..", "a", false},
      {"a\\\\b\\", "a\\b", false},
      {".", "", false},
      {"a\\...\\b", "a\\...\\b", false},
      {"trail. ", "trail. ", false},
      {".hidden", ".hidden", false},
      {"x.txt:stream", "x.txt_stream", true},
      {":x", "_x", true},
      {"sub/d:e\\f", "sub\\d_e\\f", true},
  };
  for (const Case& c : cases) {
    char buffer[NAME_CAPACITY];
    snprintf(buffer, sizeof(buffer), "%s", c.name);
    EXPECT_EQ(tidyOutputName(buffer), c.colonReplaced) << c.name;
    EXPECT_EQ(std::string(buffer), c.tidy) << c.name;
    // The wide form gets the same treatment.
    std::u16string wideName(c.name, c.name + strlen(c.name));
    WideChar wideBuffer[NAME_CAPACITY];
    // The loop runs to i == size so the terminator is copied as well.
    for (size_t i = 0; i <= wideName.size(); ++i) wideBuffer[i] = WideChar(wideName.c_str()[i]);
    EXPECT_EQ(tidyOutputNameW(wideBuffer), c.colonReplaced) << c.name;
    EXPECT_EQ(wideString(wideBuffer), std::u16string(c.tidy, c.tidy + strlen(c.tidy))) << c.name;
  }
}

// A component is a device when its stem before the first dot, with trailing spaces ignored, is a
// device name in any case. So "CON .txt" counts, but "x.con" and ".nul" do not. COM and LPT take
// exactly one digit, so "COM10" and a bare "COM" are plain. Components split at both "/" and "\".
TEST(WindowsNamesTest, DeviceNamesInAnyComponentCaseAndExtension) {
  struct Case {
    const char* name;
    bool device;
  };
  const Case cases[] = {
      {"CON", true},          {"con", true},          {"nul.txt", true},       {"AUX.c", true},
      {"COM1.txt", true},     {"lpt1", true},         {"sub\\CON.log", true},  {"PRN\\x.txt", true},
      {"a/b/Nul", true},      {"CON .txt", true},     {"com9.tar.gz", true},   {"LPT0", true},
      {"COM\xC2\xB9.txt", true}, {"con.", true},
      {"ok.txt", false},      {"CONSOLE", false},     {"icon", false},         {"COM10", false},
      {"COM", false},         {"aux_c", false},       {"sub\\notcon.log", false}, {"x.con", false},
      {"LPTX", false},        {"COM\xC2\xB4", false}, {"", false},            {".nul", false},
  };
  for (const Case& c : cases) EXPECT_EQ(hasDeviceComponent(c.name), c.device) << c.name;
}

// Only the last character of each component is replaced, so "x.." gives "x._", and "." and ".."
// components stay. The result is true exactly when the text changed, which the expectation below
// derives by comparing input and output.
TEST(WindowsNamesTest, TrailingDotsAndSpacesAreRepairedPerComponent) {
  struct Case {
    const char* name;
    const char* repaired;
  };
  const Case cases[] = {
      {"trail. ", "trail._"},      {"dir.\\file", "dir_\\file"}, {"a \\b .", "a_\\b _"},
      {"plain.txt", "plain.txt"},  {"a\\..\\b", "a\\..\\b"},     {"x..", "x._"},
  };
  for (const Case& c : cases) {
    char buffer[NAME_CAPACITY];
    snprintf(buffer, sizeof(buffer), "%s", c.name);
    EXPECT_EQ(repairTrailingDotsAndSpaces(buffer), strcmp(c.name, c.repaired) != 0) << c.name;
    EXPECT_EQ(std::string(buffer), c.repaired) << c.name;
  }
}

// With 0x81..0x9F as lead bytes, 0x95 0x5C is one character. Only the real doubled separator
// collapses, "CON" stays inside that component, and the dot after the character is still last and
// gets repaired.
TEST(WindowsNamesTest, DoubleByteTrailBytesAreNotSeparators) {
  // 0x95 0x5C is one character of a double-byte code page whose trail byte equals '\'.
  setLeadByteRangeForTest(0x81, 0x9F);
  EXPECT_EQ(tidy("\x95\x5C\\\\x"), "\x95\x5C\\x");
  EXPECT_FALSE(hasDeviceComponent("\x95\x5C" "CON"));
  char name[] = "\x95\x5C.";
  EXPECT_TRUE(repairTrailingDotsAndSpaces(name));
  EXPECT_EQ(std::string(name), "\x95\x5C_");
  // Refills the lead byte table so the test range does not reach later tests.
  fillLeadByteTable();
}

// Without plainCallsOnly only a colon is repaired, and device names and trailing dots are kept.
// With it, a device component refuses the entry and trailing dots or spaces are repaired too.
// Either way "/" becomes "\" in the name.
TEST(WindowsNamesTest, EachFamilyDecidesWhatItCanCreate) {
  struct Case {
    const char* stored;
    bool plainCallsOnly;
    EntryNameDecision decision;
    const char* name;
  };
  const Case cases[] = {
      {"ok.txt", false, ENTRY_NAME_KEPT, "ok.txt"},
      {"CON", false, ENTRY_NAME_KEPT, "CON"},
      {"sub/CON.log", false, ENTRY_NAME_KEPT, "sub\\CON.log"},
      {"trail. ", false, ENTRY_NAME_KEPT, "trail. "},
      {"x.txt:stream", false, ENTRY_NAME_REPAIRED, "x.txt_stream"},
      {"ok.txt", true, ENTRY_NAME_KEPT, "ok.txt"},
      {"CON", true, ENTRY_NAME_REFUSED, "CON"},
      {"nul.txt", true, ENTRY_NAME_REFUSED, "nul.txt"},
      {"sub\\CON.log", true, ENTRY_NAME_REFUSED, "sub\\CON.log"},
      {"trail. ", true, ENTRY_NAME_REPAIRED, "trail._"},
      {"x.txt:stream", true, ENTRY_NAME_REPAIRED, "x.txt_stream"},
  };
  for (const Case& c : cases) {
    char name[NAME_CAPACITY];
    snprintf(name, sizeof(name), "%s", c.stored);
    WideChar wideName[NAME_CAPACITY] = {0};
    EXPECT_EQ(decideEntryName(name, wideName, c.plainCallsOnly), c.decision) << c.stored;
    EXPECT_EQ(std::string(name), c.name) << c.stored;
  }
}

// A device wins over a trailing dot, as "nul. " shows. CONIN$ and CONOUT$ count only without an
// extension, unlike CON. A leading dot or non-ASCII bytes stay plain.
TEST(WindowsNamesTest, ProblemsTulWarnsAbout) {
  struct Case {
    const char* name;
    WindowsNameProblem problem;
  };
  const Case cases[] = {
      {"ok.txt", WINDOWS_NAME_PLAIN},
      {"dir\\.hidden", WINDOWS_NAME_PLAIN},
      {"n\xC3\xA4me.txt", WINDOWS_NAME_PLAIN},
      {"CON", WINDOWS_NAME_DEVICE},
      {"sub\\CON.log", WINDOWS_NAME_DEVICE},
      {"x.txt:stream", WINDOWS_NAME_CHARACTERS},
      {"a<b", WINDOWS_NAME_CHARACTERS},
      {"q?", WINDOWS_NAME_CHARACTERS},
      {"tab\there", WINDOWS_NAME_CHARACTERS},
      {"say \"hi\"", WINDOWS_NAME_CHARACTERS},
      {"trail. ", WINDOWS_NAME_TRAILING_DOT_OR_SPACE},
      {"dir.\\file", WINDOWS_NAME_TRAILING_DOT_OR_SPACE},
      {"nul. ", WINDOWS_NAME_DEVICE},
      {"CONIN$", WINDOWS_NAME_DEVICE},
      {"sub\\conout$", WINDOWS_NAME_DEVICE},
      {"conout$.x", WINDOWS_NAME_PLAIN},
  };
  for (const Case& c : cases) EXPECT_EQ(windowsNameProblem(c.name), c.problem) << c.name;
}

}  // namespace
