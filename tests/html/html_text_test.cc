#include "html/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace wrenbic {
namespace {

TEST(HtmlTextTest, EscapesMarkupAndDecodesCodePage437) {
  struct Case {
    std::string in, html, ascii, js;
  };
  const std::vector<Case> cases = {
      {"<script>alert('x & \"y\"')</script>",
       "&lt;script&gt;alert(&#39;x &amp; &quot;y&quot;&#39;)&lt;/script&gt;",
       "&lt;script&gt;alert(&#39;x &amp; &quot;y&quot;&#39;)&lt;/script&gt;",
       "\\u003Cscript>alert('x & \\\"y\\\"')\\u003C/script>"},
      // Box drawing, a shade and letters beyond ASCII.
      {"\xDA\xC4\xBF\xB3\xB0\x81\xE1", "┌─┐│░üß", "&#9484;&#9472;&#9488;&#9474;&#9617;&#252;&#223;",
       "\\u250C\\u2500\\u2510\\u2502\\u2591\\u00FC\\u00DF"},
      // Control bytes as the code page's glyphs, the tab kept, NUL a space, CR and LF gone.
      {std::string("a\x01\x1F\x7F\tb\0c\r\nd", 11),
       "a☺▼⌂\tb c"
       "d",
       "a&#9786;&#9660;&#8962;\tb cd", "a\\u263A\\u25BC\\u2302\\u0009b cd"},
      {"\\path", "\\path", "\\path", "\\\\path"},
  };
  for (const Case& c : cases) {
    std::string html, ascii, js;
    AppendHtml(&html, c.in);
    AppendAsciiHtml(&ascii, c.in);
    AppendJsString(&js, c.in);
    EXPECT_EQ(html, c.html) << c.in;
    EXPECT_EQ(ascii, c.ascii) << c.in;
    EXPECT_EQ(js, c.js) << c.in;
  }
}

TEST(HtmlTextTest, EveryByteGivesValidUtf8WithoutMarkup) {
  for (int c = 0; c < 256; ++c) {
    std::string html;
    AppendHtml(&html, std::string(1, static_cast<char>(c)));
    EXPECT_EQ(html.find_first_of("<>\"'"), std::string::npos) << c;
    if (html.find('&') != std::string::npos) {
      EXPECT_EQ(html.back(), ';') << c;
    }
    // No control character but the tab reaches a page.
    for (const char ch : html)
      EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 || ch == '\t') << c;
    std::string ascii;
    AppendAsciiHtml(&ascii, std::string(1, static_cast<char>(c)));
    for (const char ch : ascii) EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << c;
  }
}

}  // namespace
}  // namespace wrenbic
