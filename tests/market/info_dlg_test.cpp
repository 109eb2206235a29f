/*
 * Checks how news and company information become HTML, print lines and captions, and how an item
 * reply is accepted. The literals are in a double-byte character set, so a Chinese character
 * counts as two bytes wherever lengths and offsets appear. Tables of input and expected output
 * drive many of the checks, and the tests share no state. The banner test writes its own files to
 * a temporary directory, while the template test reads the pages under dist in the source tree.
 */
#include "market/info_dlg.h"
#include "market/info_dlg_print.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/afx/bytes.h"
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
    // The size argument runs opposite to the font size: 3 gives size 4 here and 5 gives size 2
    // below, as 7 minus the argument would.
    EXPECT_EQ(NewsPlainTextToHtml(c.text, 3), CString("<p><font size=4>") + c.html + "</font></p>") << c.what;
  }
  EXPECT_EQ(NewsPlainTextToHtml("x", 5), "<p><font size=2>x<br></font></p>");
}

TEST(NewsArticleHtml, HeadingKindsAndBanners) {
  // The time (11 characters), then the title, whose first 12 bytes the heading skips.
  const CString caption = "12-18 09:10浦发银行(600000): 第三季度报告";
  // The cut at 23 is 11 bytes of time plus 12 of title: eight for the four-character name and four
  // for "(600". The heading therefore starts at "000):", and no double-byte character is split.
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
  // The heading level takes the size argument directly, 3 as h3 and 6 as h6, unlike the font size,
  // which falls as the argument grows.
  EXPECT_NE(BuildNewsArticleHtml(caption, "x", 0, "", "", 6).Find("<h6>"), -1);
}

TEST(NewsArticleHtml, ActiveElementsAreLeftOutAndBannersInlined) {
  EXPECT_EQ(StripActiveHtml("a<SCRIPT src=x>alert(1)</Script >b<style>p{}</style>c"), "abc");
  // A script element without its end tag takes the rest of the text with it, so no script source
  // is left over as visible text.
  EXPECT_EQ(StripActiveHtml("a<script>never closed"), "a");
  TempDir dir("banner-");
  std::ofstream(dir.File("head00.htm")) << "<html><head><title>t</title></head><BODY bgcolor=1>模拟广告</body></html>";
  std::ofstream(dir.File("plain.htm")) << "只有文字";
  EXPECT_EQ(ReadBannerBody(dir.File("head00.htm").c_str()), "模拟广告");
  // A file without a body tag is used whole, and a missing file gives an empty banner instead of
  // an error.
  EXPECT_EQ(ReadBannerBody(dir.File("plain.htm").c_str()), "只有文字");
  EXPECT_EQ(ReadBannerBody(dir.File("none.htm").c_str()), "");
}

}  // namespace

TEST(InfoPrint, LinesWrapWithoutSplittingACharacterOrBreakOnlyAtLineEnds) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  const CString text = "中文字符测试\r\nab\r\n\r\nlast";
  // Measuring the width on the same DC keeps the expected wrapping independent of the font that
  // happens to be selected.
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
    // The loop has no step of its own because NextPrintLine moves pos. Even at width 1, narrower
    // than any character, it must take one character per call, or the loop would not end.
    for (int pos = 0; NextPrintLine(&dc, text, &pos, c.width, c.wrap, &line);) got.push_back(line);
    EXPECT_EQ(got, c.lines) << c.wrap << " " << c.width;
  }
}

namespace {

TEST(InfoItems, LinesCaptionsAndTextsOfItems) {
  ST_InfoItem item{};
  item.date = 20260105;
  item.time = 90500;
  std::memcpy(item.title, "一二三四", 8);
  EXPECT_EQ(FormatInfoListLine(item), "26-01-05 09:05  一二三四");
  EXPECT_EQ(FormatCompanyItemCaption(item, "600000", "浦发银行"), "01-05 09:05【公司资讯】600000 浦发银行 - 一二三四");
  std::memset(item.title, 'x', sizeof item.title);
  // 16 is the date, a blank, the time and two blanks (8 + 1 + 5 + 2); 64 is the whole title field.
  EXPECT_EQ(FormatInfoListLine(item).GetLength(), 16 + 64) << "a title without its zero stops at its field";
  const std::string block = "0123456789";
  struct Case {
    int32_t offset, length;
    const char* text;
  } cases[] = {{-1, 0, "0123456789"}, {2, 3, "234"}, {10, 0, ""}, {8, 3, ""}, {11, 0, ""}, {-2, 1, ""}, {0, -1, ""}, {INT32_MAX, INT32_MAX, ""}};
  // Offset -1 with length 0 selects the whole block. Other ranges must lie inside its 10 bytes: 8
  // + 3 = 11 is one too many and gives an empty text. The INT32_MAX pair would overflow if offset
  // and length were added in 32 bits.
  for (const Case& c : cases) {
    item.offset = c.offset;
    item.length = c.length;
    EXPECT_EQ(CompanyItemText(item, block), c.text) << c.offset << " " << c.length;
  }
}

TEST(InfoItems, AnItemReplyIsTakenOnlyWholeWithItsTagAndStock) {
  ST_WireKey key{};
  key.market = 0x11;
  std::memcpy(key.code, "600000", 6);
  std::vector<uint8_t> reply(INFO_ITEM_REPLY_HEAD + 5, 0);
  StoreLE<int16_t>(reply.data() + 8, INFO_ITEM_TAG);
  std::memcpy(reply.data() + 10, &key, sizeof key);
  StoreLE<int32_t>(reply.data() + 17, 5);
  std::memcpy(reply.data() + 21, "ab\0cd", 5);
  std::string text;
  ASSERT_TRUE(ParseInfoItemReply(reply.data(), reply.size(), key, &text));
  EXPECT_EQ(text, "ab") << "the text ends at its zero";
  // Each shorter prefix is tried, so a reply cut inside the head is refused just like one cut
  // inside the text.
  for (size_t n = 0; n < reply.size(); ++n) EXPECT_FALSE(ParseInfoItemReply(reply.data(), n, key, &text)) << n;
  for (int32_t length : {-1, 6, INT32_MAX}) {
    std::vector<uint8_t> bad = reply;
    StoreLE<int32_t>(bad.data() + 17, length);
    EXPECT_FALSE(ParseInfoItemReply(bad.data(), bad.size(), key, &text)) << length;
  }
  std::vector<uint8_t> other = reply;
  StoreLE<int16_t>(other.data() + 8, 1);
  EXPECT_FALSE(ParseInfoItemReply(other.data(), other.size(), key, &text));
  other = reply;
  // Byte 16 is the last digit of the code, as the key starts at 10 with its market byte. The reply
  // now names 600001.
  other[16] = '1';
  EXPECT_FALSE(ParseInfoItemReply(other.data(), other.size(), key, &text)) << "another stock";
}

}  // namespace

namespace {

TEST(InfoTemplate, ArticlesGoIntoTheBodyAndTheShippedPagesShareOneHead) {
  EXPECT_EQ(PutIntoBody("<HTML><head></head><Body x=1>old</BODY></HTML>", "new"), "<HTML><head></head><Body x=1>new</BODY></HTML>");
  EXPECT_EQ(PutIntoBody("", "new"), "new") << "no template page";
  EXPECT_EQ(PutIntoBody("<body never closed", "new"), "new");
  EXPECT_EQ(HtmlHeadElement("<html><HEAD><title>t</title></HEAD><body></body>"), "<HEAD><title>t</title></HEAD>");
  EXPECT_EQ(HtmlHeadElement("<html><head>"), "");
  CString first;
  for (const char* name : {"tesu1.htm", "tesu2.htm", "tesu3.htm"}) {
    // A page that can't be opened reads as empty, so its head is empty too and the assertion below
    // stops the test with the file's name.
    std::ifstream in(std::string(SHUOHE_SOURCE_DIR "/dist/") + name, std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), {});
    const CString head = HtmlHeadElement(page.c_str());
    ASSERT_FALSE(head.IsEmpty()) << name;
    if (first.IsEmpty()) first = head;
    EXPECT_EQ(head, first) << name;
    // Equal positions mean the closing body tag follows the article directly. Had the page no
    // usable body, PutIntoBody would return the article alone and the two searches would give -1
    // and 0.
    EXPECT_EQ(PutIntoBody(page.c_str(), "<p>x</p>").Find("<p>x</p></body>"), PutIntoBody(page.c_str(), "<p>x</p>").Find("<p>x</p>")) << name;
  }
}

}  // namespace
