// Translation files: the checker's findings from a table of lines, the template (every key
// once, filled in it reads back as the English texts), and the list of dialog texts against
// the dialogs of the resource script.
#include "texts/translation_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/memory.h"
#include "texts/message_texts.h"

namespace {

// One finding as reported through the callback, with the subject copied out of the callback's
// pointer.
struct Finding {
  TranslationFinding what;
  int line;
  std::string subject;
};

std::vector<Finding> check(const std::string& text, int* codePage, int* counted) {
  std::vector<Finding> findings;
  int count = 0;
  // The texts and their count come from the module, and the same list drives the missing-key
  // findings.
  const CatalogText* const texts = moduleCatalogTexts(&count);
  *counted = checkTranslation(
      text.c_str(), texts, count, codePage,
      [](TranslationFinding what, int line, const char* subject, void* context) {
        static_cast<std::vector<Finding>*>(context)->push_back({what, line, subject});
      },
      &findings);
  return findings;
}

TEST(TranslationFile, ReportsWhatTheModuleWouldNotRead) {
  struct Case {
    const char* line;
    // In this table, TRANSLATION_MISSING_KEY means that no finding is expected.
    TranslationFinding what;  // TRANSLATION_MISSING_KEY: nothing to report
  };
  const Case cases[] = {
      {"28968711=\"Schlie\xC3\x9F" "en\"", TRANSLATION_MISSING_KEY},
      {"28968711=\"say \"hi\"\"  ", TRANSLATION_MISSING_KEY},
      {"  # a comment", TRANSLATION_MISSING_KEY},
      {"", TRANSLATION_MISSING_KEY},
      {"3478d231=\"120*110\"", TRANSLATION_MISSING_KEY},
      {"3478d231=\"\"", TRANSLATION_MISSING_KEY},
      {"28968711=\"no end", TRANSLATION_MALFORMED_LINE},
      {"28968711 = \"spaced\"", TRANSLATION_MALFORMED_LINE},
      {"2896871A=\"upper case key\"", TRANSLATION_MALFORMED_LINE},
      {"Close=\"Zu\"", TRANSLATION_MALFORMED_LINE},
      {"codepage=", TRANSLATION_MALFORMED_LINE},
      {"00000000=\"nobody asks\"", TRANSLATION_UNKNOWN_KEY},
      {"3478d231=\"120\"", TRANSLATION_BAD_SCALE},
      {"3478d231=\"120*10\"", TRANSLATION_BAD_SCALE},
      {"3478d231=\"120*110 \"", TRANSLATION_BAD_SCALE},
      {"3478d231=\"4000000000*120\"", TRANSLATION_BAD_SCALE},
  };
  for (const Case& c : cases) {
    int codePage = -1, counted = -1;
    const std::vector<Finding> findings = check(std::string("codepage=1252\r\n") + c.line + "\n", &codePage, &counted);
    EXPECT_EQ(codePage, 1252) << c.line;
    std::vector<Finding> reported;
    for (const Finding& f : findings) {
      // Missing-key findings are left out because a one-line file lacks nearly every key.
      if (f.what != TRANSLATION_MISSING_KEY) reported.push_back(f);
    }
    if (c.what == TRANSLATION_MISSING_KEY) {
      EXPECT_TRUE(reported.empty()) << c.line;
      // The returned count leaves out missing keys: a valid line counts 0, and one faulty line
      // counts 1.
      EXPECT_EQ(counted, 0) << c.line;
    } else {
      ASSERT_EQ(reported.size(), 1u) << c.line;
      EXPECT_EQ(reported[0].what, c.what) << c.line;
      EXPECT_EQ(reported[0].line, 2) << c.line;
      EXPECT_EQ(counted, 1) << c.line;
    }
  }
}

TEST(TranslationFile, ReportsRepeatedAndMissingKeys) {
  int codePage = 0, counted = 0;
  const std::vector<Finding> findings = check("28968711=\"Zu\"\n28968711=\"Schliessen\"\n", &codePage, &counted);
  // There is no codepage line here, so codePage stays at the 0 it started with.
  EXPECT_EQ(codePage, 0);
  EXPECT_EQ(counted, 1);
  int count = 0;
  moduleCatalogTexts(&count);
  // The findings are one duplicate plus every module key except the one entry present.
  ASSERT_EQ(int(findings.size()), 1 + count - 1);
  EXPECT_EQ(findings[0].what, TRANSLATION_DUPLICATE_KEY);
  EXPECT_EQ(findings[0].line, 2);
  std::set<std::string> missing;
  for (size_t i = 1; i < findings.size(); ++i) {
    EXPECT_EQ(findings[i].what, TRANSLATION_MISSING_KEY);
    missing.insert(findings[i].subject);
  }
  EXPECT_EQ(missing.count("Close"), 0u);
  EXPECT_EQ(missing.count("STARTDLG: Install"), 1u);
  // A missing string text is named by its escaped English, and a dialog text as "DIALOG: text".
  EXPECT_EQ(missing.count("Errors encountered while performing the operation\\nLook at the information window for more details"), 1u);
}

// The template with every entry filled with its English text, as a translator would.
TEST(TranslationFile, TheTemplateHoldsEveryKeyOnce) {
  int count = 0;
  const CatalogText* const texts = moduleCatalogTexts(&count);
  std::string text;
  writeTranslationTemplate(
      texts, count, [](const char* line, void* context) { *static_cast<std::string*>(context) += std::string(line) + "\n"; },
      &text);
  std::set<std::string> keys;
  std::istringstream lines(text);
  std::string filled;
  for (std::string line; std::getline(lines, line);) {
    // An empty entry is its 8-character key followed by ="". Inserting at 10 puts an x between the
    // quotes, so every entry is filled with "x".
    if (line.size() > 8 && line.compare(8, 3, "=\"\"") == 0) {
      // insert() reports false for a key already seen, so a repeated key fails the check.
      EXPECT_TRUE(keys.insert(line.substr(0, 8)).second) << line;
      line.insert(10, "x");
    }
    filled += line + "\n";
  }
  EXPECT_EQ(int(keys.size()), count);
  char key[CATALOG_KEY_LENGTH + 1];
  catalogKey(CATALOG_KIND_DIALOG, "STARTDLG", "Install", key);
  EXPECT_EQ(keys.count(key), 1u);
  int codePage = 0, counted = 0;
  const std::vector<Finding> findings = check(filled, &codePage, &counted);
  // The template itself carries a codepage 1252 line.
  EXPECT_EQ(codePage, 1252);
  // Only the size entries, which want numbers, are reported.
  EXPECT_EQ(counted, 6);
  for (const Finding& f : findings) EXPECT_EQ(f.what, TRANSLATION_BAD_SCALE) << f.subject;
}

TEST(TranslationFile, EscapesAreTheBlocksOwn) {
  const std::string text = "a\nb\rc\td\\e\"f";
  char escaped[64];
  escapeCatalogText(text.c_str(), escaped, sizeof(escaped));
  // The backslash and control characters are escaped, but the quote is not. Unescaping then
  // restores the text exactly.
  EXPECT_STREQ(escaped, "a\\nb\\rc\\td\\\\e\"f");
  char buffer[64];
  std::strcpy(buffer, escaped);
  unescapeCatalogBlock(buffer);
  EXPECT_EQ(std::string(buffer), text);
  char small[4];
  // The 4-byte buffer holds one two-character escape and a terminator, so the second escape is
  // dropped rather than split.
  escapeCatalogText("\n\n\n", small, sizeof(small));
  EXPECT_STREQ(small, "\\n");
}

// Every caption and control text of the resource script is in the list tul writes
// templates from, and nothing else is.
TEST(TranslationFile, DialogTextsAreThoseOfTheResourceScript) {
  std::string root = TEST_DATA_DIR;
  // The project root is everything before the last "/tests/" of the data directory.
  root.erase(root.rfind("/tests/"));
  std::ifstream script(root + "/res/module.rc");
  ASSERT_TRUE(script.good());
  std::set<std::string> fromScript, fromList;
  // The last dialog header names the captions and controls that follow it. A control text may
  // contain doubled quotes, and these are reduced to single ones below.
  const std::regex dialog("^(\\w+) DIALOG "), caption("^CAPTION \"(.*)\"$"), control("^\\s+CONTROL \"((?:[^\"]|\"\")+)\",");
  std::string name;
  for (std::string line; std::getline(script, line);) {
    std::smatch match;
    if (std::regex_search(line, match, dialog)) name = match[1];
    if (std::regex_search(line, match, caption) || std::regex_search(line, match, control)) {
      fromScript.insert(name + ":" + std::regex_replace(match[1].str(), std::regex("\"\""), "\""));
    }
  }
  int count = 0;
  const CatalogText* const texts = moduleCatalogTexts(&count);
  for (int i = 0; i < count; ++i) {
    // Entries with no dialog (strings), empty texts (the size entries) and the LTR entry are not
    // resource script texts.
    if (texts[i].dialog != nullptr && texts[i].english[0] != 0 && std::string(texts[i].dialog) != "LTR") {
      fromList.insert(std::string(texts[i].dialog) + ":" + texts[i].english);
    }
  }
  EXPECT_EQ(fromScript, fromList);
}

}  // namespace
