#include <gtest/gtest.h>

#include "core/code_search_rows.h"

namespace {

ST_CodeSearchRow RowOf(int32_t key, const char* code) {
  ST_CodeSearchRow r{};
  r.key = key;
  SetRowText(r.text[0], code, 6);
  return r;
}

// The key index follows every change of the list: appends keep the first of equal keys, a row
// rewritten under another key moves both lookups, removal renumbers the rows after it.
TEST(CodeSearchRows, FindKeyFollowsAppendsRewritesAndRemovals) {
  CCodeSearchRows rows;
  rows.Append(RowOf(0x10000, "600000"));
  rows.Append(RowOf(0x20000, "IF0906"));
  rows.Append(RowOf(0x20001, "IF0909"));
  rows.Append(RowOf(0x20000, "dup"));
  rows.Append(RowOf(0x10001000, "cmd"));
  EXPECT_EQ(rows.FindKey(0x20000), 1);
  EXPECT_EQ(rows.FindKey(0x20002), -1);

  rows.SetRow(1, RowOf(0x20002, "IF0912"));
  EXPECT_EQ(rows.FindKey(0x20002), 1);
  EXPECT_EQ(rows.FindKey(0x20000), 3);
  rows.SetRow(2, RowOf(0x20001, "IF0910"));
  EXPECT_STREQ(rows.Row(rows.FindKey(0x20001)).text[0], "IF0910");

  rows.RemoveKeys(0x20000, 0x2FFFF);
  ASSERT_EQ(rows.Rows().size(), 2u);
  EXPECT_EQ(rows.FindKey(0x20001), -1);
  EXPECT_EQ(rows.FindKey(0x10001000), 1);
  EXPECT_EQ(rows.FindKey(0x10000), 0);

  rows.Clear();
  EXPECT_EQ(rows.FindKey(0x10000), -1);
}

}  // namespace
