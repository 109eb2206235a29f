// CCursorInfoTable: the value box of a chart, the values of the bar or point under the cursor as
// title and value rows, one row set per chart kind.
#pragma once

#include <cstdint>
#include <vector>

#include "pages/draw_table.h"

// Row sets.
constexpr int CURSOR_ROWS_INDEX = 0;
constexpr int CURSOR_ROWS_TREND = 1;
constexpr int CURSOR_ROWS_KLINE = 2;
constexpr int CURSOR_ROWS_TICK = 3;
constexpr int CURSOR_ROWS_COMPARISON = 4;
constexpr int CURSOR_ROWS_LEAD = 5;
constexpr int CURSOR_ROWS_INDEX_TREND = 6;

// m_byFlags: the contract's quote kind.
constexpr BYTE CURSOR_QUOTE_OPEN_INTEREST = 2;  // the whole byte
constexpr BYTE CURSOR_QUOTE_BID_ASK = 0x04;

#pragma pack(push, 1)
// The record under the cursor; what each field holds depends on the row set (see FillFromBar).
struct ST_CursorBar {
  int32_t v[15];
};
static_assert(sizeof(ST_CursorBar) == 60);

// The intraday point under the cursor of a trend chart.
struct ST_CursorPoint {
  int32_t time;
  double price;
  double average;
  double reference;
  int32_t volume;
  int32_t openInterest;
};
static_assert(sizeof(ST_CursorPoint) == 36);
#pragma pack(pop)

class CCursorInfoTable : public CDrawTable {
  DECLARE_DYNAMIC(CCursorInfoTable)

 public:
  explicit CCursorInfoTable(const RECT& position);

  BOOL IsVisible() override { return m_bVisible; }
  void SetVisible(BOOL visible, CBasePageView* view);
  void Draw(CDC* pDC, const RECT* clip) override;
  // The value column takes its space inside the frame: the box is as wide as what it writes.
  BOOL FitToSize(SIZE* inOut) override;

  // The rows of the set, for the contract kind in m_byFlags.
  void BuildRows(CBasePageView* view, int kind);
  // With a DC the box is drawn into it at once; otherwise it is invalidated.
  void FillFromBar(const ST_CursorBar& bar, CBasePageView* view, CDC* dc);
  void FillFromTick(const ST_CursorPoint& point, CBasePageView* view, CDC* dc, BOOL withOIChange);
  // A moment without data (a trend slot past the last minute): the time, every other value empty.
  void FillWithoutData(int32_t time, CBasePageView* view, CDC* dc);
  // The price scale and reference of the box's contract.
  void SetContract(const ST_ContractKey* key);

  int m_nKind = 0;
  BOOL m_bVisible = FALSE;
  int32_t m_nDivisors[3] = {1000, 1000, 1000};
  int16_t m_nDecimalCodes[3] = {2, 2, 2};
  int m_nBaseOI = 0;
  ST_ContractKey m_key{};

 private:
  bool Futures() const { return m_byFlags == CURSOR_QUOTE_OPEN_INTEREST; }
  bool BidAsk() const { return (m_byFlags & CURSOR_QUOTE_BID_ASK) != 0; }
  // The texts go into the value rows in order; the box is then drawn or invalidated.
  void Show(const std::vector<CString>& values, CBasePageView* view, CDC* dc);

  std::vector<int> m_valueRows;
};
