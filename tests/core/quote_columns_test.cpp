/*
 * Checks the loading of the quote table's columns from a configuration file, where each accepted
 * line yields a column definition and a table line at the same index, and of the big-order column
 * list from a second file. The fixture writes both files into a temporary folder, loads them and
 * frees the global arrays afterwards. The loader returns the position of the line that stopped it,
 * or -1 if none did, which is also its answer for a missing file.
 */
#include "core/quote_columns.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/table_line.h"
#include "tests/support/temp_dir.h"

namespace {

class QuoteColumns : public ::testing::Test {
 protected:
  void TearDown() override { FreeQuoteColumns(); }
  void Write(const char* name, const std::string& text) {
    // Binary mode keeps the \r\n endings as written, and the temporary stream closes at the end of
    // the statement, so the file is complete before it is loaded.
    std::ofstream(dir_.File(name), std::ios::binary) << text;
  }
  // Rewrites both files on each call, so a test can load several times without leftovers from the
  // previous text.
  int Load(const std::string& lines, const std::string& setup = "") {
    Write("TblCol.cfg", "[报价表列]\r\n" + lines);
    Write("viDadevi.cfg", "[Setup]\r\n" + setup);
    return LoadQuoteColumns(dir_.File("TblCol.cfg").c_str(), dir_.File("viDadevi.cfg").c_str());
  }
  const ST_TableLine& Line(int i) const { return *static_cast<const ST_TableLine*>(g_quoteColumns[i]); }

  TempDir dir_{"quote_columns_"};
};

// n lines numbered 0..n-1, each showing the last price.
std::string NumberedLines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "列" + std::to_string(i) + "=" + std::to_string(i) + " 8 11 0 1 2 0\r\n";
  return s;
}

}  // namespace

TEST_F(QuoteColumns, EachLineGivesADefinitionAndATableLine) {
  // After the title come position, field code, scale, market, type with flags, alignment and
  // colour. Scale, market, type and colour are hexadecimal: 803 splits into type 3 in the low byte
  // and flags 0x08 in the high byte.
  ASSERT_EQ(Load("最新=0 8 11 0 1 2 0\r\n"
                 "现手=1 4 40 81 803 2 1A\r\n"
                 "名称=2 255 0 0 200 0 16\r\n"
                 "很长很长很长很长很长很长很长很长的标题=3 -5 0 0 0 1 0\r\n"),
            -1);
  ASSERT_EQ(g_colDefs.GetSize(), 4);
  ASSERT_EQ(g_quoteColumns.GetSize(), 4);

  const ST_ColumnDef& last = g_colDefs[0];
  // The unary plus hands gtest a temporary value, so its reference parameters do not bind to the
  // struct member itself.
  EXPECT_EQ(+last.nField, 8);
  EXPECT_EQ(last.byScale, 0x11);
  EXPECT_EQ(last.byType, 1);
  EXPECT_EQ(+last.crValue, -1) << "colour 0 is no colour";
  EXPECT_EQ(Line(0).flags, 0x4000 | QUOTE_COLUMN_FORMAT);
  EXPECT_EQ(Line(0).fieldId, 0);
  EXPECT_EQ(Line(0).titleColor, 5);
  EXPECT_STREQ(Line(0).title, "最新");

  const ST_ColumnDef& hand = g_colDefs[1];
  EXPECT_EQ(hand.byMarket, 0x81);
  EXPECT_EQ(hand.byType, 3);
  EXPECT_EQ(hand.byFlags, 0x08);
  EXPECT_EQ(+hand.crValue, 0x1A);
  EXPECT_EQ(Line(1).flags, 0x9A80) << "type 3 with flag 0x08 adds the arrow";
  EXPECT_EQ(Line(1).colFlags, 0x08);
  EXPECT_EQ(Line(1).valueColor, 0x1A);
  EXPECT_EQ(Line(1).align, 2);

  EXPECT_EQ(Line(2).colFlags, 0x02);
  EXPECT_EQ(+g_colDefs[3].nField, -5);
  // At two bytes a character, 15 characters fill the 30 bytes exactly.
  EXPECT_EQ(std::string(Line(3).title), "很长很长很长很长很长很长很长很") << "cut at 30 bytes, whole characters";
}

TEST_F(QuoteColumns, DisplayTypesGiveTheirFormatFlags) {
  const struct {
    uint8_t type;
    uint16_t flags;
  } cases[] = {{0, 0}, {1, 0x4000}, {2, 0x6000}, {3, 0x8000}, {4, 0x5000}, {5, 0}, {0xFF, 0}};
  // Types 5 and 0xFF have no format and give no flags. The cast prints the type as a number
  // instead of a character.
  for (const auto& c : cases) EXPECT_EQ(ColumnTypeFlags(c.type), c.flags) << int(c.type);
}

TEST_F(QuoteColumns, ABadLineStopsTheLoadAtItsPosition) {
  const struct {
    const char* line;
    const char* why;
  } cases[] = {
      {"坏=2 8 11 0 1 2 0\r\n", "numbered other than its position"},
      {"坏=1 8 11 0 1 2\r\n", "six numbers"},
      {"坏=\r\n", "no numbers"},
      {"坏=1 8 11 0 1 2 zz\r\n", "a word where the colour belongs"},
      {"坏=1 8 11 0 1 2 -\r\n", "a sign without digits"},
      {"坏=1 99999999999 11 0 1 2 0\r\n", "a field code past 32 bits"},
      {"坏=1 8 1FFFFFFFF 0 1 2 0\r\n", "a scale past 32 bits"},
      {"坏=1 8 11 0 1 --2 0\r\n", "two signs"},
      {"坏=1 8 11 0 1 - 2 0\r\n", "a sign apart from its digits"},
  };
  for (const auto& c : cases) {
    // The bad line stands at position 1, so the result is 1 and the line before it is kept. The
    // line after it is well formed but never reached. The second file names column 0, which
    // exists, so an empty big-order list proves that file was not used.
    EXPECT_EQ(Load("最新=0 8 11 0 1 2 0\r\n" + std::string(c.line) + "最高=2 6 11 0 1 2 0\r\n", "大单抬头=0\r\n"), 1)
        << c.why;
    EXPECT_EQ(g_colDefs.GetSize(), 1) << c.why;
    EXPECT_EQ(g_quoteColumns.GetSize(), 1) << c.why;
    EXPECT_EQ(g_dadanColumns.GetSize(), 0) << c.why << ": the big-order columns are not read";
  }
}

TEST_F(QuoteColumns, HexadecimalNumbersTakePrefixesAndSignsAsScanfDoes) {
  // The seventh number ends the parse, so the words after it do no harm.
  ASSERT_EQ(Load("a=0 8 0x11 +0 0X803 -1 -1 trailing words\r\n"), -1);
  EXPECT_EQ(g_colDefs[0].byScale, 0x11);
  EXPECT_EQ(g_colDefs[0].byType, 3);
  EXPECT_EQ(+g_colDefs[0].crValue, -1) << "-1 as %x is 0xFFFFFFFF";
  EXPECT_EQ(Line(0).align, -1);
}

TEST_F(QuoteColumns, MissingFileOrSectionGivesNoColumns) {
  // The result equals that of a successful load, so the array sizes are what tell the two apart.
  EXPECT_EQ(LoadQuoteColumns(dir_.File("none.cfg").c_str(), dir_.File("none.cfg").c_str()), -1);
  EXPECT_EQ(g_colDefs.GetSize(), 0);
  Write("Other.cfg", "[其他]\r\na=0 8 11 0 1 2 0\r\n");
  EXPECT_EQ(LoadQuoteColumns(dir_.File("Other.cfg").c_str(), dir_.File("none.cfg").c_str()), -1);
  EXPECT_EQ(g_quoteColumns.GetSize(), 0);
}

TEST_F(QuoteColumns, BigOrderColumnsKeepOnlyNumbersInsideTheList) {
  // Blanks, tabs and commas all separate, and the empty item between two commas is skipped. With
  // 80 columns, 500 lies outside and is dropped, leaving 70, 71, 0 and 3.
  ASSERT_EQ(Load(NumberedLines(80), "大单抬头=70, 71 500\t65536,,3\r\n"), -1);
  ASSERT_EQ(g_dadanColumns.GetSize(), 4);
  EXPECT_EQ(g_dadanColumns[0], 70);
  EXPECT_EQ(g_dadanColumns[1], 71);
  EXPECT_EQ(g_dadanColumns[2], 0) << "65536 is 0 as 16 bits, inside the list";
  EXPECT_EQ(g_dadanColumns[3], 3);
  ASSERT_EQ(Load(NumberedLines(80), "大单抬头=70 71 500 3\r\n"), -1);
  EXPECT_EQ(g_dadanColumns.GetSize(), 3) << "a reload starts again";
}

TEST_F(QuoteColumns, TheShippedFileLoadsWithTheNameAndCodeColumnsWhereTheTablesExpectThem) {
  std::string dist = std::string(SHUOHE_SOURCE_DIR) + "/dist/TblCol.cfg";
  ASSERT_EQ(LoadQuoteColumns(dist.c_str(), dir_.File("none.cfg").c_str()), -1);
  // A missing file would also have returned -1, so this shows the file was really read, and it
  // makes index 64 valid.
  ASSERT_GT(g_colDefs.GetSize(), 64);
  EXPECT_EQ(+g_colDefs[FIELD_NAME].nField, 255);
  EXPECT_EQ(+g_colDefs[64].nField, 199);
}
