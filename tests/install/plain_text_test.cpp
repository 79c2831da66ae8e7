// The HTML view's texts: recognising HTML, the generated document, and the plain form.
#include "install/html_document.h"
#include "install/plain_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The HTML rows all hold a closing tag such as </b>, which is what makes the text count as HTML.
// The rows without one keep their blanks, tags and entities as written, but <br> in any case still
// becomes CRLF. In HTML, a line end becomes one blank, a leading line end is dropped, and runs of
// blanks collapse. A paragraph end gives two CRLFs, and a style block's content is dropped. An
// unknown entity such as &copy; disappears, and & through the next ; is taken as one entity ("an &
// up to ;" leaves "an"). An unfinished tag at the end is dropped.
TEST(PlainText, TagsGoParagraphsAndBreaksStay) {
  struct Case {
    const char* html;
    const char* plain;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"<b>Install</b> now", "Install now"},
      {"a<br>b<BR>c</b>", "a\r\nb\r\nc"},
      {"<ul><li>one</li><lI>two</lI></ul>", "onetwo"},
      {"<p>one</P>two</b>", "one\r\n\r\ntwo"},
      {"line\r\nnext\nlast</b>", "line next last"},
      {"\r\nstart</b>", "start"},
      {"a  b</b>", "a b"},
      {"<style>p{x:1}</style>shown</b>", "shown"},
      {"x &amp; y &lt;z&gt; &copy;&nbsp;w</b>", "x & y <z>  w"},
      {"an & up to ; is an entity </b>", "an is an entity "},
      {"no & entity</b>", "no & entity"},
      {"cut <b>x</b> <i", "cut x "},
      {"cut <b", "cut <b"},
      {"", ""},
      // Plain text stays as it is written, with nothing taken as markup.
      {"Line 1\r\nLine 2\r\n\r\nLine 3", "Line 1\r\nLine 2\r\n\r\nLine 3"},
      {"Text=line<br>block line\r\nnext<BR>", "Text=line\r\nblock line\r\nnext\r\n"},
      {"two  blanks", "two  blanks"},
      {"1 < 2 & <b>x</b", "1 < 2 & <b>x</b"},
      {"&lt; stays", "&lt; stays"},
  };
  for (const Case& c : cases) {
    char out[128];
    htmlToPlainText(c.html, out, sizeof(out));
    EXPECT_STREQ(out, c.plain) << c.html;
  }
  // Four bytes take three characters and the terminator, so the output is cut rather than refused.
  char small[4];
  htmlToPlainText("abcdef", small, sizeof(small));
  EXPECT_STREQ(small, "abc");
}

// A closing tag is </, a name of at most 17 characters, and >. The empty name </> also counts,
// while an opening tag alone never does.
TEST(PlainText, ClosingTagsMakeHtml) {
  struct Case {
    const char* text;
    bool html;
  };
  const Case cases[] = {{"a </b> b", true},          {"</x>", true},
                        {"</>", true},              {"<b>bold", false},
                        {"</abcdefghijklmnopq>", true},  // 17 characters of name
                        {"</abcdefghijklmnopqr>", false}, {"plain / text", false}};
  for (const Case& c : cases) EXPECT_EQ(looksLikeHtml(c.text), c.html) << c.text;
}

// Text that counts as HTML is wrapped unescaped, and its own leading <HTML> gives way to the
// generated <html>. Plain text gets the style block first. &, <, > and " are escaped, but <br> is
// kept as it is. A blank line, as in CRLF CRLF, becomes <br>, while a single CRLF stays. Each
// blank after the first in a run becomes &nbsp;. The utf8 flag adds the charset head right after
// <html>.
TEST(PlainText, TheDocumentTakesHtmlAsItIsAndEscapesPlainText) {
  const std::string style = "<style>body{font-family:\"Arial\";font-size:12;}</style>";
  const std::string head = "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"></head>";
  struct Case {
    const char* text;
    bool utf8;
    std::string document;
  };
  const Case cases[] = {
      {"<b>Hi</b>", false, "<html><b>Hi</b></html>"},
      {"<b>Hi</b>", true, "<html>" + head + "<b>Hi</b></html>"},
      {"  <HTML><body>x</body></html>", false, "<html><body>x</body></html>"},
      {"Line 1\r\nLine 2\r\n\r\nLine 3", false, style + "<html>Line 1\r\nLine 2<br>Line 3</html>"},
      {"a  b   c", true, style + "<html>" + head + "a &nbsp;b &nbsp;&nbsp;c</html>"},
      {"<script>alert(1)</script", false, style + "<html>&lt;script&gt;alert(1)&lt;/script</html>"},
      {"Tom & \"Jerry\" > 1", false, style + "<html>Tom &amp; &quot;Jerry&quot; &gt; 1</html>"},
      {"joined<br>lines <b>", false, style + "<html>joined<br>lines &lt;b&gt;</html>"},
  };
  for (const Case& c : cases) {
    // Filling with '#' checks that the output is terminated: std::string(out.c_str()) stops at the
    // first zero, and no '#' may show before it.
    const int capacity = 6 * int(std::string(c.text).size()) + 256;
    std::string out(size_t(capacity), '#');
    composeHtmlDocument(c.text, c.utf8, &out[0], capacity);
    EXPECT_EQ(std::string(out.c_str()), c.document) << c.text;
  }
  // The worst case fits in 6 x length + 256.
  const std::string blanks(100, ' ');
  // 100 blanks in UTF-8 mode are the worst case. The first stays a blank and each of the other 99
  // becomes six-character &nbsp;, which is where the six bytes per input character come from.
  std::string out(6 * blanks.size() + 256, '#');
  composeHtmlDocument(blanks.c_str(), true, &out[0], int(out.size()));
  // The lambda builds 99 copies of &nbsp;, which replace the 594 placeholder blanks.
  EXPECT_EQ(std::string(out.c_str()), style + "<html>" + head + " " + std::string(99 * 6, ' ').replace(0, 99 * 6, [] {
              std::string nbsp;
              for (int i = 0; i < 99; ++i) nbsp += "&nbsp;";
              return nbsp;
            }()) + "</html>");
}

}  // namespace
