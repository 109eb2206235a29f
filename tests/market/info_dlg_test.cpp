#include "market/info_dlg.h"
#include "market/info_dlg_print.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/ui/dc.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(NewsArticleHtml, PlainTextLinesWordsAndMarkup) {
  struct Case {
    const char* what;
    const char* text;
    const char* html;
  } cases[] = {
      {"three words", "one  two three", "one\xA1\xA1two&nbsp;three<br>"},
      {"leading breaks to the last line feed, trailing blanks", " \r\n\r\n  a  \r\n\r\nb", "\xA1\xA1" "a<br><br>b<br>"},
      {"a leading run without a line feed stays", "  a", "\xA1\xA1" "a<br>"},
      {"markup is text", "<script>x</script> & <b>", "&lt;script&gt;x&lt;/script&gt;&nbsp;&amp;&nbsp;&lt;b&gt;<br>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NewsPlainTextToHtml(c.text, 3), CString("<p><font size=4>") + c.html + "</font></p>") << c.what;
  }
  EXPECT_EQ(NewsPlainTextToHtml("x", 5), "<p><font size=2>x<br></font></p>");
}

TEST(NewsArticleHtml, HeadingKindsAndBanners) {
  // The time (11 characters), then the title, whose first 12 bytes the heading skips.
  const CString caption = "12-18 09:10浦发银行(600000): 第三季度报告";
  const CString heading = caption.Mid(23);
  struct Case {
    const char* what;
    CString text;
    BYTE kind;
    CString body;
  } cases[] = {
      {"plain, heading not repeated", "\r\n " + heading + "\r\nline", 0, "<p><font size=4>line<br></font></p>"},
      {"preformatted", "a  b<c>", NEWS_KIND_PREFORMATTED, "<pre><font size=4>a  b&lt;c&gt;</font></pre>"},
      {"HTML unchanged, heading and all", heading + "<p>x</p>", NEWS_KIND_HTML, heading + "<p>x</p>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildNewsArticleHtml(caption, c.text, c.kind, "H", "T", 3),
              "<center>H</center><hr size=1><p><h3><center>" + heading + "</center></h3></p>" + c.body +
                  "<hr size=1><center>T</center>")
        << c.what;
  }
  EXPECT_NE(BuildNewsArticleHtml(caption, "x", 0, "", "", 6).Find("<h6>"), -1);
}

TEST(NewsArticleHtml, ActiveElementsAreLeftOutAndBannersInlined) {
  EXPECT_EQ(StripActiveHtml("a<SCRIPT src=x>alert(1)</Script >b<style>p{}</style>c"), "abc");
  EXPECT_EQ(StripActiveHtml("a<script>never closed"), "a");
  TempDir dir("banner-");
  std::ofstream(dir.File("head00.htm")) << "<html><head><title>t</title></head><BODY bgcolor=1>模拟广告</body></html>";
  std::ofstream(dir.File("plain.htm")) << "只有文字";
  EXPECT_EQ(ReadBannerBody(dir.File("head00.htm").c_str()), "模拟广告");
  EXPECT_EQ(ReadBannerBody(dir.File("plain.htm").c_str()), "只有文字");
  EXPECT_EQ(ReadBannerBody(dir.File("none.htm").c_str()), "");
}

}  // namespace

TEST(InfoPrint, LinesWrapWithoutSplittingACharacterOrBreakOnlyAtLineEnds) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  const CString text = "中文字符测试\r\nab\r\n\r\nlast";
  const int twoCharacters = dc.GetTextExtent("中文", 4).cx;
  struct Case {
    bool wrap;
    int width;
    std::vector<CString> lines;
  } const cases[] = {
      {true, twoCharacters, {"中文", "字符", "测试", "ab", "", "last"}},
      {true, 1, {"中", "文", "字", "符", "测", "试", "a", "b", "", "l", "a", "s", "t"}},
      {false, 1, {"中文字符测试", "ab", "", "last"}},
  };
  for (const Case& c : cases) {
    std::vector<CString> got;
    CString line;
    for (int pos = 0; NextPrintLine(&dc, text, &pos, c.width, c.wrap, &line);) got.push_back(line);
    EXPECT_EQ(got, c.lines) << c.wrap << " " << c.width;
  }
}
