// The start dialog's HTML texts as plain text.
#include "install/plain_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PlainText, TagsGoLineBreaksAndListItemsStay) {
  struct Case {
    const char* html;
    const char* plain;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"<b>Install</b> now", "Install now"},
      {"a<br>b<BR>c", "a\r\nb\r\nc"},
      {"<ul><li>one</li><lI>two</lI></ul>", "- one\r\n- two\r\n"},
      {"cut <b", "cut "},
      {"", ""},
  };
  for (const Case& c : cases) {
    char out[64];
    htmlToPlainText(c.html, out, sizeof(out));
    EXPECT_STREQ(out, c.plain) << c.html;
  }
  char small[4];
  htmlToPlainText("abcdef", small, sizeof(small));
  EXPECT_STREQ(small, "abc");
}

}  // namespace
