#include "platform/afx/afx.h"

#include <gtest/gtest.h>

// The umbrella header alone is enough for code written against the MFC basics.
TEST(Afx, UmbrellaHeaderServesTypicalCode) {
  CStringArray rows;
  CRect cell(0, 0, 60, 12);
  for (int i = 0; i < 3; ++i) {
    CString row;
    row.Format("%d:%d", i, cell.Width());
    rows.Add(row);
    cell.OffsetRect(0, cell.Height());
  }
  EXPECT_TRUE(rows[2] == "2:60");
  EXPECT_EQ(cell.top, 36);
}
