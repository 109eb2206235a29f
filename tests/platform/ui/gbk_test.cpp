/*
 * Checks the conversion between GBK bytes and QString in both directions over one table of cases,
 * with damaged, empty and null input included.
 */
#include "platform/ui/gbk_p.h"

#include <gtest/gtest.h>

namespace {

TEST(GbkTest, RoundTripsAndMarksBadBytes) {
  struct Case {
    const char* name;
    CString gbk;
    QString text;
  } cases[] = {
      {"ascii", "IF2412 +1.5", QStringLiteral("IF2412 +1.5")},
      {"chinese", "浦发银行", QString::fromUtf16(u"浦发银行")},
      {"mixed", "价格:3900", QString::fromUtf16(u"价格:3900")},
      {"truncated lead byte", CString("A\xD6", 2), QString::fromUtf16(u"A\uFFFD")},
      {"lead byte before a space", CString("\x81 ", 2), QString::fromUtf16(u"\uFFFD ")},
      {"empty", "", QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GbkToQString(c.gbk), c.text) << c.name;
  }
  for (const Case& c : cases) {
    // The replacement character no longer tells which byte it came from, so these cases cannot be
    // converted back.
    if (c.text.contains(QChar(0xFFFD))) continue;
    EXPECT_EQ(QStringToGbk(c.text), c.gbk) << c.name;
  }
  EXPECT_EQ(GbkToQString("中文", 2), QString::fromUtf16(u"中")) << "a length counts bytes";
  EXPECT_EQ(GbkToQString(nullptr), QString());
}

}  // namespace
