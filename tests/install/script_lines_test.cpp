// Reading script lines, splitting values into fields and collecting text blocks.
#include "install/script_fields.h"
#include "install/script_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory.h"

namespace {

// One line as read back from readScriptLine's buffers and its info.
struct Line {
  std::string name;
  std::string value;
  bool hasEquals;
};

// readScriptLine returns where the next line starts and nullptr once no line remains. Its result
// must be fed back in as the next start.
std::vector<Line> readAll(const char* text) {
  std::vector<Line> lines;
  char name[SCRIPT_LINE_CAPACITY];
  char value[SCRIPT_LINE_CAPACITY];
  ScriptLineInfo info;
  while ((text = readScriptLine(text, name, value, SCRIPT_LINE_CAPACITY, &info)) != nullptr) {
    lines.push_back({name, value, info.hasEquals});
  }
  return lines;
}

TEST(ScriptLines, NameAndValueSplitAtTheFirstEqualsWithLineEndsOfEveryKind) {
  struct Case {
    const char* text;
    std::vector<Line> lines;
  };
  // Blanks around = stay on both sides, and a line without = goes wholly into the name. CR, LF and
  // CRLF each end a line. A line end in the middle, as in "\n\n", yields an empty line, while a
  // trailing one adds none.
  const Case cases[] = {
      {"", {}},
      {"Path=Demo", {{"Path", "Demo", true}}},
      {"Path = Demo\r\n", {{"Path ", " Demo", true}}},
      {" Silent", {{" Silent", "", false}}},
      {"Title=a=b", {{"Title", "a=b", true}}},
      {"Text=\n\nx", {{"Text", "", true}, {"", "", false}, {"x", "", false}}},
      {"a\r\nb\rc\nd\r", {{"a", "", false}, {"b", "", false}, {"c", "", false}, {"d", "", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<Line> got = readAll(c.text);
    ASSERT_EQ(got.size(), c.lines.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, c.lines[i].name);
      EXPECT_EQ(got[i].value, c.lines[i].value);
      EXPECT_EQ(got[i].hasEquals, c.lines[i].hasEquals);
    }
  }
}

// SCRIPT_LINE_CAPACITY - 1 letters fill the buffer up to its terminator. The next read resumes at
// "bc" and reports no overflow, then "d" is read without a line end, and the fourth call returns
// nullptr. value may be nullptr when only the name is wanted.
TEST(ScriptLines, AnOverlongLineContinuesAsTheNextLine) {
  const std::string text = std::string(SCRIPT_LINE_CAPACITY - 1, 'a') + "bc\nd";
  char name[SCRIPT_LINE_CAPACITY];
  ScriptLineInfo info;
  const char* p = readScriptLine(text.c_str(), name, nullptr, SCRIPT_LINE_CAPACITY, &info);
  EXPECT_TRUE(info.overlong);
  EXPECT_EQ(std::string(name), std::string(SCRIPT_LINE_CAPACITY - 1, 'a'));
  p = readScriptLine(p, name, nullptr, SCRIPT_LINE_CAPACITY, &info);
  EXPECT_FALSE(info.overlong);
  EXPECT_STREQ(name, "bc");
  p = readScriptLine(p, name, nullptr, SCRIPT_LINE_CAPACITY, &info);
  EXPECT_STREQ(name, "d");
  EXPECT_EQ(readScriptLine(p, name, nullptr, SCRIPT_LINE_CAPACITY, &info), nullptr);
}

// Always asks for SCRIPT_FIELD_COUNT fields, even past the end of the value. Calling splitField
// again with the nullptr it returned gives an empty field.
std::vector<std::string> splitAll(const char* value) {
  std::vector<std::string> fields;
  char field[SCRIPT_LINE_CAPACITY];
  const char* p = value;
  for (int i = 0; i < SCRIPT_FIELD_COUNT; ++i) {
    p = splitField(p, field, sizeof(field));
    fields.push_back(field);
  }
  return fields;
}

TEST(ScriptFields, QuotesCommasAndBlanks) {
  struct Case {
    const char* value;
    std::vector<std::string> fields;
  };
  // The first field keeps its leading blanks, and later fields lose them but keep trailing blanks
  // and tabs. A quoted part may sit inside a field (x"a,b"y gives xa,by). A doubled quote stands
  // for one quote, while a field that is just "" is empty. An unmatched quote is kept as a
  // character and does not protect the comma after it. A seventh field is dropped.
  const Case cases[] = {
      {"", {"", "", "", "", "", ""}},
      {"D,app.exe,,My App,My App", {"D", "app.exe", "", "My App", "My App", ""}},
      {" a ,  b\t, c", {" a ", "b\t", "c", "", "", ""}},
      {"\"a,b\",c", {"a,b", "c", "", "", "", ""}},
      {"x\"a,b\"y,c", {"xa,by", "c", "", "", "", ""}},
      {"\"\",b", {"", "b", "", "", "", ""}},
      {"a\"\"b,\"\"", {"a\"b", "", "", "", "", ""}},
      {"\"\"\"C:\\My App\\a.exe\"\" -x\"", {"\"C:\\My App\\a.exe\" -x", "", "", "", "", ""}},
      {"say \"hi,there", {"say \"hi", "there", "", "", "", ""}},
      {"1,2,3,4,5,6,7", {"1", "2", "3", "4", "5", "6"}},
      {"a,", {"a", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(splitAll(c.value), c.fields);
  }
}

// The 4-byte buffer takes three characters. The call returns nullptr, since no comma follows in
// the value.
TEST(ScriptFields, AFieldIsCutToItsBuffer) {
  char field[4];
  EXPECT_EQ(splitField("abcdef", field, sizeof(field)), nullptr);
  EXPECT_STREQ(field, "abc");
}

// readTextBlock returns an allocated string that the caller frees with memFree, so it is copied
// before being freed.
std::string block(const std::string& text) {
  char* const collected = readTextBlock(text.c_str());
  const std::string result = collected;
  memFree(collected);
  return result;
}

TEST(ScriptTextBlock, BracesBlanksAndTheEnd) {
  struct Case {
    const char* text;
    const char* collected;
  };
  // Both leading { lines are skipped, while the { after x is kept as text. A line starting with }
  // ends the block, even with text after it. Trailing blanks and tabs are cut. Without a brace,
  // every line to the end is collected. Empty text or a lone } collects nothing.
  const Case cases[] = {
      {"{\r\nline 1\r\nline 2   \r\n}\r\nafter", "line 1\r\nline 2\r\n"},
      {"{\n{\nx\n{\n} rest\ny", "x\r\n{\r\n"},
      {"a=b \t\nc", "a=b\r\nc\r\n"},
      {"", ""},
      {"}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(block(c.text), c.collected);
  }
}

// Twenty lines of 4000 letters are offered. Sixteen fit with their CRLF, giving 16 x 4002 = 64032
// bytes, and the seventeenth is left out whole rather than cut.
TEST(ScriptTextBlock, StopsBeforeALineThatWouldOverflow) {
  const std::string line(4000, 'x');
  std::string text;
  for (int i = 0; i < 20; ++i) text += line + "\n";
  const std::string collected = block(text);
  EXPECT_EQ(collected.size(), size_t(16 * (4000 + 2)));
  // An overlong piece joins the next piece without a break.
  const std::string longLine(SCRIPT_LINE_CAPACITY + 10, 'y');
  EXPECT_EQ(block(longLine), longLine + "\r\n");
}

}  // namespace
