// The self-close window's cells, formatted from a record when a row is drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "trade/ui/option_commands.h"

namespace {

// The cancel time is left unset, which is why column 7 is expected to be empty.
ST_SelfCloseRec Record() {
  ST_SelfCloseRec r;
  std::strcpy(r.instrument, "m2609-C-3000");
  r.hands = 12;
  r.hedgeFlag = '1';
  r.selfCloseFlag = '1';
  r.submitStatus = '0';
  r.execResult = 'n';
  std::strcpy(r.insertTime, "10:01:02");
  return r;
}

// The buffer is filled with x first, so a missing terminator or an unwritten cell shows up in the
// result. The size passed on may be smaller than the real buffer.
std::string Cell(const ST_SelfCloseRec& r, int col, size_t size = 64) {
  char text[64];
  std::memset(text, 'x', sizeof text);
  SelfCloseCellText(r, col, text, size);
  return text;
}

TEST(SelfCloseCells, EachColumnShowsItsFieldAndOthersAreEmpty) {
  const ST_SelfCloseRec r = Record();
  const struct {
    int col;
    std::string text;
  } kCases[] = {{0, "m2609-C-3000"}, {1, "12"}, {2, SelfCloseHedgeText('1')}, {3, SelfCloseFlagText('1')},
                {4, SelfCloseSubmitText('0')}, {5, ExecResultListText('n')}, {6, "10:01:02"}, {7, ""},
                {8, ""}, {-1, ""}};
  for (const auto& c : kCases) EXPECT_EQ(Cell(r, c.col), c.text) << c.col;
}

TEST(SelfCloseCells, FieldsWithoutTheirNulAndSmallCellsAreCut) {
  ST_SelfCloseRec r = Record();
  // The fields are filled to their last byte without a NUL, so copying has to stop at the field's
  // size.
  std::memset(r.instrument, 'A', sizeof r.instrument);
  std::memset(r.insertTime, '9', sizeof r.insertTime);
  std::memset(r.cancelTime, '8', sizeof r.cancelTime);
  EXPECT_EQ(Cell(r, 0), std::string(sizeof r.instrument, 'A'));
  EXPECT_EQ(Cell(r, 6), std::string(sizeof r.insertTime, '9'));
  EXPECT_EQ(Cell(r, 7), std::string(sizeof r.cancelTime, '8'));
  // A cell of 4 bytes holds three characters and the NUL, a cell of 1 just the NUL, and a size of
  // 0 writes nothing at all.
  EXPECT_EQ(Cell(r, 0, 4), "AAA");
  EXPECT_EQ(Cell(r, 1, 1), "");
  char untouched = 'x';
  SelfCloseCellText(r, 0, &untouched, 0);
  EXPECT_EQ(untouched, 'x');
}

}  // namespace
