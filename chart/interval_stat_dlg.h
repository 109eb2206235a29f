// CIntervalStatDlg (区间统计): the figures of a range of bars marked on a K-line chart, with date
// pickers for day and longer periods and 区间放大, which asks the chart to zoom to the range.
#pragma once

#include <cstdint>

#include "chart/bar_records.h"
#include "core/market_records.h"
#include "platform/afx/ctime.h"
#include "platform/ui/dialog.h"

struct NMHDR;

constexpr int INTERVAL_INTRADAY = 16;
constexpr int INTERVAL_DAYS = 1;

// What the figures depend on besides the bars.
struct IntervalContext {
  int displayMode = INTERVAL_DAYS;
  bool openInterest = false;   // futures with contract flag 0x02: the last line is the change of it
  bool stock = false;
  int32_t divisor = 1;
  int16_t decimals = 0;
  bool hasShares = false;      // a share-capital record
  double shares = 0;           // its circulating shares
  int32_t volumeUnit = 100;    // shares in a unit of a stock's bar volume
  int32_t timeOffset = 0;
};

// The texts of the value controls.
struct IntervalTexts {
  CString from, to;  // intraday: the first and last bar times
  CString count, open, high, low, close, volume, amount, average, change, amplitude, last;
};

// The figures of bars first..last (clamped to the bars); false when the range holds no bar.
bool ComputeInterval(const ST_KLine* bars, int count, int first, int last, const IntervalContext& c, IntervalTexts* out);
// The bar a picker's date selects: the last bar after them all, else the bar at the insertion point
// or the one before it on the same day; -1 when the date cannot be placed.
int IntervalBarOfDate(const ST_KLine* bars, int count, int64_t chosen, int32_t timeOffset);

class CIntervalStatDlg : public CDialog {
 public:
  // The bars are read through the holders while the dialog runs: pushes may move them.
  CIntervalStatDlg(int displayMode, const ST_ContractKey* key, int first, int last, const ST_KLine* const* bars,
                   const int* count, CWnd* parent);

  BOOL OnInitDialog() override;
  // Shows the figures of the range; an empty range closes the dialog.
  bool Compute(int first, int last);
  // The chart is going away: the dialog closes and reads nothing more.
  void ChartGone();
  bool ChartWentAway() const { return m_ppBars == nullptr; }

  BYTE m_bZoom = 0;
  int m_nFirst = 0, m_nLast = 0;
  IntervalContext m_context;
  IntervalTexts m_texts;

 protected:
  void OnZoom();
  void OnFromChanged(NMHDR* nm, LRESULT* result);
  void OnToChanged(NMHDR* nm, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  void DateChanged(UINT picker, int* index);
  void ShowTexts();

  const ST_KLine* const* m_ppBars;
  const int* m_pCount;
};
