/*
 * Shows the values under the chart cursor in a one-column box. BuildRows lays out title and value
 * rows for a kind of chart and notes in m_valueRows where the values go. The Fill methods then
 * format a bar, a point or a bare time into a list of texts, which Show writes into those rows in
 * order and paints. Since texts and rows are matched by position alone, RowsOfKind and the Fill
 * methods must agree on order and count. SetContract supplies the divisors and decimals used for
 * the prices.
 */
#include "pages/cursor_info_table.h"

#include <algorithm>
#include <cstdio>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/sys_control.h"
#include "pages/base_page_view.h"
#include "pages/formatters.h"
#include "pages/measure_dc_p.h"

IMPLEMENT_DYNAMIC(CCursorInfoTable, CDrawTable)

namespace {

constexpr uint16_t kBoxStyle = 0x9F42;
constexpr uint16_t kTitleRowFlags = 0x0800;
constexpr int kTitleColour = 33;
constexpr int kFramePenColour = 34;
constexpr int kFontKey = 23;
// Given to rows whose colour is not fixed by the table here.
constexpr int kNoColour = -1;

// One shown value: a title row above its value row, or a value row alone when title is null.
struct ST_BoxRow {
  const char* title;
  uint16_t flags;
  int colour;
};

void AddRows(std::vector<ST_BoxRow>& out, std::initializer_list<ST_BoxRow> rows) { out.insert(out.end(), rows); }

// The order here is the order in which the Fill methods must push their texts, the time being
// first for every kind. A futures trend, for example, has seven values: time, price, change,
// average, volume, open interest and its change. A row without a title continues the one above it.
std::vector<ST_BoxRow> RowsOfKind(int kind, bool futures, bool bidAsk) {
  std::vector<ST_BoxRow> rows{{"时　　间 ", 0x8A00, 20}};
  const ST_BoxRow openInterest{"持 仓 量", 0x4A00, 66};
  const ST_BoxRow untitledChange{nullptr, 0xCA00, kNoColour};
  switch (kind) {
    case CURSOR_ROWS_TREND:
      AddRows(rows, {{"最 新 价", 0x4A00, kNoColour}, {"涨　　跌", 0x6A00, kNoColour}, {"均　　价", 0x4A00, kNoColour},
                     {"成 交 量", 0x0A00, 9}});
      if (futures) AddRows(rows, {openInterest, untitledChange});
      break;
    case CURSOR_ROWS_KLINE:
      AddRows(rows, {{"开　　盘", 0x4A00, kNoColour}, {"最　　高", 0x4A00, kNoColour}, {"最　　低", 0x4A00, kNoColour},
                     {"收　　盘", 0x4A00, kNoColour}, {"成 交 量", 0x0A00, 9}});
      if (futures) {
        AddRows(rows, {openInterest, untitledChange});
      } else {
        AddRows(rows, {{"成交金额", 0x0A00, 9}, {"换 手 ％", 0x0A00, 9}});
      }
      AddRows(rows, {{"涨 幅 ％", 0xCA00, kNoColour}, {"震 幅 ％", 0xCA00, 9}});
      break;
    case CURSOR_ROWS_TICK:
      if (bidAsk) {
        AddRows(rows, {{"叫 买 价", 0x4A00, 50}, {"中 间 价", 0x4A00, 51}, {"叫 卖 价", 0x4A00, 49}});
        break;
      }
      AddRows(rows, {{"最 新 价", 0x4A00, 49}});
      if (futures) AddRows(rows, {{"增    仓", 0xCA00, kNoColour}, {"单笔增仓", 0xCA00, kNoColour}});
      AddRows(rows, {{"总 成 交", 0x4A00, 8}, {"成 交 量", 0x1A00, 9}});
      if (futures) AddRows(rows, {openInterest});
      break;
    // Each of the four prices has three value rows under one title, one per compared series, and
    // the volume has two. With the time that makes 15 values.
    case CURSOR_ROWS_COMPARISON:
      for (const char* title : {"开　　盘", "最　　高", "最　　低", "收　　盘"})
        AddRows(rows, {{title, 0xCA00, 9}, {nullptr, 0xCA00, 9}, {nullptr, 0xCA00, 9}});
      AddRows(rows, {{"成 交 量", 0x8A00, 9}, {nullptr, 0x8A00, 9}});
      break;
    case CURSOR_ROWS_INDEX_TREND:
      AddRows(rows, {{"价　　位", 0x4A00, kNoColour}, {nullptr, 0x6A00, kNoColour}, {nullptr, 0xCA00, kNoColour},
                     {"均　　价", 0x4A00, kNoColour}, {"成 交 量", 0x0A00, 67}});
      if (futures) AddRows(rows, {openInterest, untitledChange});
      break;
    // The lead kind is the default layout with one more row before it, hence the fall through.
    case CURSOR_ROWS_LEAD:
      AddRows(rows, {{"领    先", 0x4A00, kNoColour}});
      [[fallthrough]];
    default:
      AddRows(rows, {{"指　　数", 0x4A00, kNoColour}, {"涨　　跌", 0x6A00, kNoColour}, {"成 交 量", 0x0A00, 9}});
      break;
  }
  return rows;
}

CString Text(const char* s) { return CString(s); }

// Goes through the box's own FormatValue, unlike the global one called with :: elsewhere.
CString PriceText(const CDrawObj& box, int value, int reference, int divisor, short decimals) {
  char out[FORMAT_TEXT_SIZE];
  box.FormatValue(value, reference, divisor, decimals, out, sizeof out);
  return out;
}

CString MarkText(int value, int reference, int divisor, short decimals) {
  char out[FORMAT_TEXT_SIZE];
  FormatPriceMark(value, reference, divisor, decimals, out, sizeof out);
  return out;
}

// Counts use the mark formatter with reference 0, divisor 1 and no decimals, so the number is
// written unscaled.
CString CountText(int value) { return MarkText(value, 0, 1, 0); }

CString AmountText(double value) {
  char out[FORMAT_TEXT_SIZE];
  FormatAmount(value, 2, out, sizeof out, FALSE);
  return out;
}

}  // namespace

CCursorInfoTable::CCursorInfoTable(const RECT& position) : CDrawTable(position) {
  m_wStyle = kBoxStyle;
  m_bNoRefresh = 1;
}

// Repaints on a change only, so callers may set the same state at every cursor step without cost.
void CCursorInfoTable::SetVisible(BOOL visible, CBasePageView* view) {
  if (m_bVisible == visible) return;
  m_bVisible = visible;
  Invalidate(view);
}

void CCursorInfoTable::Draw(CDC* pDC, const RECT* clip) {
  // A cursor step repaints pieces of the chart beside the box: those leave it as it is.
  CRect meets;
  if (m_bVisible && (clip == nullptr || meets.IntersectRect(&m_position, clip))) CDrawTable::Draw(pDC, clip);
}

// All three series get this contract's unit. A unit of 0 or less becomes 1, because the divisors
// are used for scaling and FillFromTick divides by them.
void CCursorInfoTable::SetContract(const ST_ContractKey* key) {
  m_key = *key;
  int16_t decimals = 2;
  uint8_t flag = 0;
  const int32_t divisor = IsQhMarket(m_key.market) ? GetPriceUnitCached(&m_key, &decimals, &flag) : GetPriceUnit(&m_key, &decimals, &flag);
  for (int i = 0; i < 3; ++i) {
    m_nDivisors[i] = divisor > 0 ? divisor : 1;
    m_nDecimalCodes[i] = decimals;
  }
}

// Must run before a Fill method, which otherwise finds no value rows. The layout depends on
// Futures() and BidAsk(), which FillFromBar asks again, so the rows have to be built anew when
// either answer changes.
void CCursorInfoTable::BuildRows(CBasePageView* view, int kind) {
  m_nKind = kind;
  CTableLineArray cols, rows;
  auto* col = new ST_TableLine;
  col->InitTitled(0, "", TLF_FILL, static_cast<int16_t>(DT_CENTER), kNoColour, kTitleColour);
  cols.Add(col);
  m_valueRows.clear();
  for (const ST_BoxRow& r : RowsOfKind(kind, Futures(), BidAsk())) {
    if (r.title != nullptr) {
      auto* title = new ST_TableLine;
      title->InitTitled(0, r.title, kTitleRowFlags, static_cast<int16_t>(DT_RIGHT), kNoColour, kTitleColour);
      rows.Add(title);
    }
    auto* value = new ST_TableLine;
    value->InitTitled(0, "", r.flags, static_cast<int16_t>(DT_RIGHT), r.colour, kTitleColour);
    // Noted before the row is added, so the current size is the new row's index. With the time and
    // a titled price the value rows are 1 and 3; an untitled row takes the next index directly.
    m_valueRows.push_back(rows.GetSize());
    rows.Add(value);
  }
  ST_TableSetup s{0, 1, rows.GetSize(), 1, GetSchemeFont(kFontKey), PS_INSIDEFRAME, 1, 1, kFramePenColour, &cols, &rows, view};
  Setup(&s);
  m_nRowsUsed = rows.GetSize();
  // A title row's cell holds only a mark, so that it is drawn blank and not as a missing value.
  for (int i = 0; i < m_nRowsUsed; ++i)
    if (std::find(m_valueRows.begin(), m_valueRows.end(), i) == m_valueRows.end()) m_cells[ColRowToCell(0, i)] = " ";
}

BOOL CCursorInfoTable::FitToSize(SIZE* inOut) {
  const BOOL fitted = CDrawTable::FitToSize(inOut);
  // The column fills the layout's width and its values are written there, though a column without
  // the shown flag adds nothing to a table's width.
  if (m_cols.GetSize() > 0) inOut->cx = std::max<LONG>(inOut->cx, static_cast<const ST_TableLine*>(m_cols[0])->size);
  return fitted;
}

// Writes text i into row m_valueRows[i] and stops at the shorter of the two lists, so rows without
// a new text keep their old one. Given a DC and a visible box it draws at once; otherwise the
// whole box is marked invalid and the view, if there is one, is asked to repaint it.
void CCursorInfoTable::Show(const std::vector<CString>& values, CBasePageView* view, CDC* dc) {
  bool widened = false;
  {
    // The inner block ends the measuring DC before the box is resized or drawn.
    MeasureDC measure(view, m_hFont);
    for (size_t i = 0; i < values.size() && i < m_valueRows.size(); ++i)
      if (SetCellText(0, m_valueRows[i], values[i], measure.Get(), 1)) widened = true;
  }
  // The layout is redone only when a text needed more room, which spares the work at most cursor
  // steps.
  if (widened) Resize(&m_rcLayout);
  if (dc != nullptr && m_bVisible) {
    Draw(dc, &m_position);
    return;
  }
  m_rcInvalid = m_position;
  if (view != nullptr) view->InvalObj(this);
}

// The meaning of the fields of bar.v depends on the kind: f[7] is the open interest of a futures
// bar, but the bid in a bid/ask tick. Time in f[0] is common to all. The branches follow the rows
// of RowsOfKind; a change in one needs the same change in the other.
void CCursorInfoTable::FillFromBar(const ST_CursorBar& bar, CBasePageView* view, CDC* dc) {
  const int32_t* f = bar.v;
  const int divisor = m_nDivisors[0];
  const short decimals = m_nDecimalCodes[0];
  const bool futures = Futures();
  // Bars of the K-line kind and the futures trend bring their own reference in f[8]; the other
  // kinds take the contract's price base.
  int reference = f[8];
  if (m_nKind != CURSOR_ROWS_KLINE && !(m_nKind == CURSOR_ROWS_TREND && futures)) reference = GetPriceBase(&m_key);
  char out[FORMAT_TEXT_SIZE];
  // Filled at every cursor step: the list keeps its room from one to the next.
  thread_local std::vector<CString> values;
  values.clear();
  ::FormatValue(f[0], 1, -8, out, sizeof out);
  values.emplace_back(out);
  if (m_nKind == CURSOR_ROWS_TICK) {
    if (BidAsk()) {
      // Fields in the order of the rows: bid, middle, ask.
      for (int field : {7, 1, 3}) {
        FormatChangeMark(f[field], 0, divisor, decimals, out, sizeof out);
        values.emplace_back(out);
      }
    } else {
      values.push_back(MarkText(f[1], reference, divisor, decimals));
      if (futures) {
        values.push_back(CountText(f[3]));
        values.push_back(CountText(f[4]));
      }
      values.push_back(CountText(f[6]));
      CString volume = CountText(f[2]);
      const char side = static_cast<char>(f[5] & 0xFF);
      // The low byte of f[5] tells the side, so 0x142 counts as 'B' (0x42). Its sign replaces the
      // first character of the text, and any other side leaves a blank there. The test for an
      // empty text keeps SetAt within the string.
      if (!volume.IsEmpty()) volume.SetAt(0, side == 'B' ? '-' : side == 'S' ? '+' : ' ');
      values.push_back(volume);
      if (futures) values.push_back(CountText(f[7]));
    }
  } else if (m_nKind == CURSOR_ROWS_COMPARISON) {
    for (int field = 1; field <= 12; ++field) {
      // The fields run through the three series for each price in turn, and each series has its
      // own divisor and decimals: field 5 is the second series' high and takes slot 1.
      const int series = (field - 1) % 3;
      ::FormatValue(f[field], m_nDivisors[series], m_nDecimalCodes[series], out, sizeof out);
      values.emplace_back(out);
    }
    for (int field : {13, 14}) {
      ::FormatValue(f[field], 1, 0, out, sizeof out);
      values.emplace_back(out);
    }
  } else {
    if (m_nKind == CURSOR_ROWS_LEAD) values.push_back(PriceText(*this, f[3], reference, divisor, decimals));
    values.push_back(PriceText(*this, f[1], reference, divisor, decimals));
    if (m_nKind == CURSOR_ROWS_KLINE) {
      for (int field : {2, 3, 4}) values.push_back(PriceText(*this, f[field], reference, divisor, decimals));
    } else {
      // The change is formatted as a value of its own against reference 0. A price of 0 or less
      // has no change, and the empty mark holds its place so that the later values stay in their
      // rows.
      values.push_back(f[1] > 0 ? MarkText(ClampedDifference(f[1], reference), 0, divisor, decimals) : Text(kEmptyValueText));
      if (m_nKind == CURSOR_ROWS_TREND) values.push_back(PriceText(*this, f[2], reference, divisor, decimals));
    }
    values.push_back(CountText(f[6]));
    if (futures && (m_nKind == CURSOR_ROWS_TREND || m_nKind == CURSOR_ROWS_KLINE)) {
      values.push_back(CountText(f[7]));
      values.push_back(CountText(f[9]));
    }
    if (m_nKind == CURSOR_ROWS_KLINE) {
      if (!futures) {
        FormatAmount(static_cast<double>(f[5]), 0, out, sizeof out, FALSE);
        values.emplace_back(out);
        // The turnover is in hundredths of a percent, so 325 shows as 3.25; -1 stands for no
        // value.
        values.push_back(f[9] == -1 ? Text(kEmptyValueText) : MarkText(f[9], 0, 100, 2));
      }
      // Both percentages are ratios of raw prices, so the price divisor cancels out and is not
      // applied. With reference 2000, close 2050, high 2060 and low 2010, both come to 2.5. A
      // reference of 0 is replaced by 1 to avoid dividing by zero.
      const double ref = reference != 0 ? reference : 1;
      // The cast comes first, so that the subtraction is done in double and cannot overflow an
      // int.
      values.push_back(AmountText((double(f[4]) - reference) * 100 / ref));
      values.push_back(AmountText((double(f[2]) - f[3]) * 100 / ref));
    }
  }
  Show(values, view, dc);
}

// Keeps the time readable where there is no bar: the first value row gets the time and all others
// the empty mark, which also clears the values of the previous cursor step.
void CCursorInfoTable::FillWithoutData(int32_t time, CBasePageView* view, CDC* dc) {
  char out[FORMAT_TEXT_SIZE];
  ::FormatValue(time, 1, -8, out, sizeof out);
  std::vector<CString> values(m_valueRows.size(), Text(kEmptyValueText));
  if (!values.empty()) values[0] = out;
  Show(values, view, dc);
}

// Pushes price, change, percent, average and volume after the time, which is the row order of
// CURSOR_ROWS_INDEX_TREND, with open interest and its change added for futures.
void CCursorInfoTable::FillFromTick(const ST_CursorPoint& point, CBasePageView* view, CDC* dc, BOOL withOIChange) {
  const short decimals = m_nDecimalCodes[0];
  const double divisor = m_nDivisors[0] > 0 ? m_nDivisors[0] : 1;
  // Scaled to real prices first, since the double formatters used below take no divisor.
  const double price = point.price / divisor, reference = point.reference / divisor;
  char out[FORMAT_TEXT_SIZE];
  std::vector<CString> values;
  ::FormatValue(point.time, 1, -8, out, sizeof out);
  values.emplace_back(out);
  FormatDoubleSignedMark(price, reference, decimals, out, sizeof out);
  values.emplace_back(out);
  FormatDoubleMark(price - reference, 0, decimals, out, sizeof out);
  values.emplace_back(out);
  // A percentage needs both prices: 3434 against 3400 gives 1.00%, while a zero on either side
  // shows the empty mark.
  if (reference != 0 && price != 0) {
    FormatAmount((price - reference) * 100 / reference, 2, out, sizeof out, FALSE);
    values.push_back(CString(out) + "%");
  } else {
    values.push_back(Text(kEmptyValueText));
  }
  FormatDoubleSignedMark(point.average / divisor, reference, decimals, out, sizeof out);
  values.emplace_back(out);
  values.push_back(CountText(point.volume));
  if (Futures()) {
    values.push_back(CountText(point.openInterest));
    // The change is measured from m_nBaseOI, which must be set beforehand. When it is not wanted,
    // a single blank fills the row, so that it looks empty and does not keep an earlier number.
    if (withOIChange) {
      values.push_back(CountText(ClampedDifference(point.openInterest, m_nBaseOI)));
    } else {
      values.push_back(Text(" "));
    }
  }
  Show(values, view, dc);
}
