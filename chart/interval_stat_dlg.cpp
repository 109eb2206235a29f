/*
 * Works out the figures for a range of K-line bars and shows them in a dialog. The constructor
 * turns the contract into an IntervalContext, ComputeInterval turns bars and context into texts,
 * and ShowTexts puts them in the controls. Changing a picker maps its date to a bar index and runs
 * Compute again. The bars belong to the chart and are fetched through the two holder pointers on
 * each pass, until ChartGone clears them.
 */
#include "chart/interval_stat_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chart/bar_calendar.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/init_data.h"
#include "pages/formatters.h"
#include "platform/ui/date_time_ctrl.h"
#include "platform/ui/window_macros.h"
#include "platform/ui/wm.h"
#include "res/chart_ids.h"

BEGIN_MESSAGE_MAP(CIntervalStatDlg, CDialog)
  ON_COMMAND(IDC_INTERVAL_ZOOM, OnZoom)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_INTERVAL_FROM, OnFromChanged)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_INTERVAL_TO, OnToChanged)
END_MESSAGE_MAP()

namespace {

CString Value(int value, int divisor, int16_t decimals) {
  char text[48];
  FormatValue(value, divisor, decimals, text, sizeof text);
  return CString(text);
}

CString Amount(double value, int16_t decimals) {
  char text[48];
  FormatAmount(value, decimals, text, sizeof text, FALSE);
  return CString(text);
}

}  // namespace

bool ComputeInterval(const ST_KLine* bars, int count, int first, int last, const IntervalContext& c, IntervalTexts* out) {
  if (bars == nullptr || count <= 0) return false;
  first = std::clamp(first, 0, count - 1);
  // Only the upper end is limited, so a last that is negative or lies before first gives n <= 0
  // and is refused below.
  last = std::min(last, count - 1);
  const int n = last - first + 1;
  if (n <= 0) return false;
  const ST_KLine& a = bars[first];
  const ST_KLine& z = bars[last];
  if (c.displayMode == INTERVAL_INTRADAY) {
    out->from = CTime(a.time).Format("%y/%m/%d %H:%M");
    out->to = CTime(z.time).Format("%y/%m/%d %H:%M");
  }
  int32_t high = a.high, low = a.low;
  double volume = 0, amount = 0, typical = 0;
  // One stock bar with extra below 1 makes the whole sum unknown, and the amount is then given as
  // 0. For futures it is unknown from the start.
  bool amountKnown = c.stock;
  for (int i = first; i <= last; ++i) {
    const ST_KLine& b = bars[i];
    high = std::max(high, b.high);
    low = std::min(low, b.low);
    volume += b.volume;
    amount += b.extra;
    if (b.extra < 1) amountKnown = false;
    // Each bar's mean price is weighted by its volume: open 10, high 12, low 8 and close 10 count
    // as 10 times the volume.
    typical += (double(b.open) + b.high + b.low + b.close) / 4 * b.volume;
  }
  amount = amountKnown ? amount * 10000 : 0;
  double average = 0;
  if (volume > 1) {
    if (amountKnown && amount > 0) {
      // An amount of 1,000,000 over a volume of 1,000 gives an average of 10.
      average = amount / volume * 0.01;
    } else {
      average = typical / volume;
      // The typical price comes from the raw integer prices, so it still has to be scaled down;
      // the branch above already yields a real price.
      if (c.divisor > 1) average /= c.divisor;
    }
  }
  const int16_t d = c.decimals;
  out->count = Value(n, 1, 0);
  out->open = Value(a.open, c.divisor, d);
  out->high = Value(high, c.divisor, d);
  out->low = Value(low, c.divisor, d);
  out->close = Value(z.close, c.divisor, d);
  out->volume = Amount(volume, 0);
  out->amount = Amount(amount, 0);
  out->average = Amount(average, d);
  const double open = a.open;
  const double move = double(z.close) - open;
  // Contracts whose prices may be zero: a range opening at 0 has no ratio.
  out->change = Amount(move / std::max(c.divisor, 1), d) + " " + (open != 0 ? Amount(100 * move / open, 2) + "%" : CString(kEmptyValueText));
  out->amplitude = open != 0 ? Amount(100 * (double(high) - low) / open, 2) + "%" : CString(kEmptyValueText);
  if (c.openInterest) {
    // For futures, extra holds open interest, so this is the last bar's value less the first
    // bar's.
    out->last = Value(z.extra - a.extra, 1, 0);
  } else {
    double turnover = 0;
    // Volume 5,000 in units of 100 shares against 10,000,000 shares gives 5 percent. Without a
    // share record the figure stays 0; a record with no positive share count yields -1.
    if (c.hasShares) turnover = c.shares > 0 ? volume * c.volumeUnit / c.shares * 100 : -1;
    out->last = Amount(turnover, 2) + "%";
  }
  return true;
}

int IntervalBarOfDate(const ST_KLine* bars, int count, int64_t chosen, int32_t timeOffset) {
  if (bars == nullptr || count <= 0) return -1;
  // Takes the picker's local time back to the time base of the bars, which must be in ascending
  // order for the search below.
  const int64_t t = chosen - timeOffset;
  if (t > bars[count - 1].time) return count - 1;
  const ST_KLine* it = std::lower_bound(bars, bars + count, t, [](const ST_KLine& b, int64_t v) { return b.time < v; });
  const int i = static_cast<int>(it - bars);
  // A picker may carry a time of day later than the bar's. For a bar stamped the 5th at 00:00 and
  // a choice of the 5th at 14:00, the search lands on the next bar, and this steps back to the
  // 5th.
  if (i > 0 && LocalBarDay(bars[i - 1].time + int64_t{timeOffset}).day == LocalBarDay(chosen).day) return i - 1;
  return i;
}

CIntervalStatDlg::CIntervalStatDlg(int displayMode, const ST_ContractKey* key, int first, int last,
                                   const ST_KLine* const* bars, const int* count, CWnd* parent)
    : CDialog(IDD_INTERVAL_STAT, parent), m_nFirst(first), m_nLast(last), m_ppBars(bars), m_pCount(count) {
  m_context.displayMode = displayMode;
  if (key == nullptr) return;
  // The lookup gets a copy because the caller's key is const; the index is read from that copy
  // afterwards.
  ST_ContractKey k = *key;
  const ST_CodeRec* rec = FindCodeRec(&k, true);
  if (IsQhMarket(key->market)) {
    const int index = rec != nullptr ? k.index : -1;
    // Without a matching contract, prices get 0 decimals and the open-interest line is not used.
    const ST_QhContract* contract = g_pQhContracts != nullptr && index >= 0 && index < g_nQhCodes ? &g_pQhContracts[index] : nullptr;
    m_context.decimals = contract != nullptr ? contract->decimals : 0;
    // Kept at 1 or more because prices are divided by it.
    m_context.divisor = std::max<int32_t>(GetPriceDivisor(m_context.decimals), 1);
    m_context.openInterest = contract != nullptr && (contract->varietyFlags & 0x02);
  } else {
    m_context.stock = true;
    m_context.divisor = std::max(GetZqPriceUnit(key->market), 1);
    m_context.decimals = static_cast<int16_t>(GetZqDecimals(key));
    m_context.volumeUnit = rec != nullptr && rec->attr > 0 ? rec->attr : 100;
    if (const ST_ZqFinance* finance = FindZqFinance(rec)) {
      m_context.hasShares = true;
      m_context.shares = DecodeZqFinance(*finance).f1 * 10000;
    }
  }
}

BOOL CIntervalStatDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const bool intraday = m_context.displayMode == INTERVAL_INTRADAY;
  for (UINT id : {IDC_INTERVAL_FROM, IDC_INTERVAL_TO})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(intraday ? SW_HIDE : SW_SHOW);
  for (UINT id : {IDC_INTERVAL_FROM_TEXT, IDC_INTERVAL_TO_TEXT})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(intraday ? SW_SHOW : SW_HIDE);
  if (m_context.openInterest) SetDlgItemText(IDC_INTERVAL_TURNOVER_LABEL, "持仓变化");
  Compute(m_nFirst, m_nLast);
  return TRUE;
}

bool CIntervalStatDlg::Compute(int first, int last) {
  // Read afresh on each call, since the chart may have moved its array or changed its length.
  const ST_KLine* bars = m_ppBars != nullptr ? *m_ppBars : nullptr;
  const int count = m_pCount != nullptr ? *m_pCount : 0;
  if (!ComputeInterval(bars, count, first, last, m_context, &m_texts)) {
    if (GetSafeHwnd() != 0) EndDialog(IDCANCEL);
    return false;
  }
  // The same limits as in ComputeInterval, so the stored range matches the figures shown.
  m_nFirst = std::clamp(first, 0, count - 1);
  m_nLast = std::min(last, count - 1);
  // Puts the pickers on the bars really used: on a day chart, a Sunday picked as the start moves
  // to Monday's bar.
  if (m_context.displayMode != INTERVAL_INTRADAY) {
    if (auto* from = dynamic_cast<CDateTimeCtrl*>(GetDlgItem(IDC_INTERVAL_FROM)))
      from->SetTime(CTime(int64_t{bars[m_nFirst].time} + m_context.timeOffset));
    if (auto* to = dynamic_cast<CDateTimeCtrl*>(GetDlgItem(IDC_INTERVAL_TO)))
      to->SetTime(CTime(int64_t{bars[m_nLast].time} + m_context.timeOffset));
  }
  ShowTexts();
  return true;
}

void CIntervalStatDlg::ShowTexts() {
  // Before the window exists, the results simply wait in m_texts.
  if (GetSafeHwnd() == 0) return;
  const IntervalTexts& t = m_texts;
  SetDlgItemText(IDC_INTERVAL_FROM_TEXT, t.from);
  SetDlgItemText(IDC_INTERVAL_TO_TEXT, t.to);
  SetDlgItemText(IDC_INTERVAL_COUNT, t.count);
  SetDlgItemText(IDC_INTERVAL_OPEN, t.open);
  SetDlgItemText(IDC_INTERVAL_HIGH, t.high);
  SetDlgItemText(IDC_INTERVAL_LOW, t.low);
  SetDlgItemText(IDC_INTERVAL_CLOSE, t.close);
  SetDlgItemText(IDC_INTERVAL_VOLUME, t.volume);
  SetDlgItemText(IDC_INTERVAL_AMOUNT, t.amount);
  SetDlgItemText(IDC_INTERVAL_AVERAGE, t.average);
  SetDlgItemText(IDC_INTERVAL_CHANGE, t.change);
  SetDlgItemText(IDC_INTERVAL_AMPLITUDE, t.amplitude);
  SetDlgItemText(IDC_INTERVAL_TURNOVER, t.last);
}

void CIntervalStatDlg::ChartGone() {
  // Cleared before the dialog ends, so a picker message that still arrives finds no bars and
  // returns.
  m_ppBars = nullptr;
  m_pCount = nullptr;
  if (GetSafeHwnd() != 0) EndDialog(IDCANCEL);
}

void CIntervalStatDlg::OnZoom() {
  m_bZoom = 1;
  EndDialog(IDOK);
}

void CIntervalStatDlg::DateChanged(UINT picker, int* index) {
  auto* control = dynamic_cast<CDateTimeCtrl*>(GetDlgItem(picker));
  const ST_KLine* bars = m_ppBars != nullptr ? *m_ppBars : nullptr;
  const int count = m_pCount != nullptr ? *m_pCount : 0;
  CTime chosen;
  if (control == nullptr || control->GetTime(chosen) != GDT_VALID) return;
  const int bar = IntervalBarOfDate(bars, count, chosen.GetTime(), m_context.timeOffset);
  if (bar < 0) return;
  *index = bar;
  // index points at m_nFirst or m_nLast, so the new end is already in the range passed here. A
  // start moved past the end makes the range empty and closes the dialog.
  Compute(m_nFirst, m_nLast);
}

void CIntervalStatDlg::OnFromChanged(NMHDR*, LRESULT* result) {
  *result = 0;
  DateChanged(IDC_INTERVAL_FROM, &m_nFirst);
}

void CIntervalStatDlg::OnToChanged(NMHDR*, LRESULT* result) {
  *result = 0;
  DateChanged(IDC_INTERVAL_TO, &m_nLast);
}
