/*
 * Computes where the trade panel's children stand and which of them a tab shows, from plain
 * numbers and without touching a window, so the caller applies the results. The layout, the
 * splitter's hit test and its release measure from TradeBarLeft, which keeps them in step when the
 * gripper takes room. A release yields pixels, while the next layout takes a ratio of the usable
 * width.
 */
#include "trade/ui/trade_bar_layout.h"

#include "trade/ui/sizing_dialog_bar.h"

const char* const kTradeTabNames[TRADE_TABS] = {"帐户资金", "查持仓", "查委托", "查成交", "双表", "触发", "预埋", "套利"};

namespace {

constexpr int kInner = 3;      // margin of m_rcClient at the left, top and bottom
constexpr int kTopRowY = 5;    // buttons of the top row below the top
constexpr int kListsTop = 23;  // the lists below the tabs' captions
constexpr int kBelowRow = 24;  // the splitter is hit only below the top row

const ST_TradeTabButtons kTabButtons[TRADE_TABS] = {
    {"多帐户", "刷新", "转帐", "退出"},     // funds
    {"平仓", "刷新", nullptr, nullptr},     // positions
    {"全撤", "刷新", nullptr, nullptr},     // orders
    {nullptr, "刷新", nullptr, nullptr},    // trades
    {"全撤", "刷新", nullptr, nullptr},     // two lists
    {"修改", "撤销", "市价平", "手动平"},   // triggers
    {"发送", "撤销", nullptr, nullptr},     // parked
    {"修改", "撤销", "套利", nullptr},      // arbitrage
};

// A client 802 wide leaves 800 when floating and 792 when docked.
int UsableWidth(int width, bool docked) { return width - 2 - (docked ? 8 : 0); }

}  // namespace

int TradeBarLeft(bool docked) { return kInner + (docked ? SIZING_BAR_GRIPPER_WIDTH : 0); }

ST_TradeBarLayout LayoutTradeBar(const ST_TradeBarLayoutIn& in) {
  ST_TradeBarLayout out{};
  if (in.width <= 0 || in.height <= 0) return out;
  out.valid = true;
  const int usable = UsableWidth(in.width, in.docked);
  const int left = TradeBarLeft(in.docked);
  out.client = CRect(kInner, kInner, in.width, in.height - kInner);
  const int top = out.client.top;
  out.tabs = CRect(CPoint(left, top + 8), CSize(usable, in.height - 30));
  out.message = CRect(CPoint(left + 2, top + 3 + in.height - 24), CSize(usable - 5, in.messageHeight));

  const CRect area(CPoint(left, top + kListsTop), CSize(usable - 6, in.height - 58));
  if (in.keypad) {
    out.queryList = area;
    out.queryVisible = true;
  } else if (in.tab == TRADE_TAB_LISTS) {
    // The fraction is cut off. Floating at 802 with a ratio of 0.5, splitX is 400, so the left
    // list spans 3 to 403 and the right one starts at 407.
    out.splitX = static_cast<int>(usable * in.splitRatio);
    out.queryList = CRect(area.left, area.top, area.left + out.splitX, area.bottom);
    out.queryVisible = true;
    out.orderList = CRect(out.queryList.right + TRADE_SPLIT_GAP, area.top, area.right - 7, area.bottom);
    out.orderVisible = true;
  } else if (in.tab == TRADE_TAB_ORDERS) {
    out.orderList = area;
    out.orderVisible = true;
  } else {
    out.queryList = area;
    out.queryVisible = true;
  }

  int x = left + usable;
  // x is the right edge still free. A hidden control gets a point but leaves x alone, so the next
  // shown one closes the gap; the calls must therefore run from right to left.
  auto place = [&x](int width, bool shown, int y) {
    if (!shown) return CPoint(x - width, y);
    x -= width;
    CPoint at(x, y);
    x -= TRADE_TOP_GAP;
    return at;
  };
  for (int i = 0; i < TRADE_TOP_ROW; ++i) {
    out.topRow[i] = place(in.topRowWidth[i], in.topRowShown[i], top + kTopRowY);
    // "一键" stands left of "设置", the second of the row, 3 pixels lower.
    if (i == 1) out.oneClick = place(in.oneClickWidth, in.oneClickShown, top + 8);
  }
  for (int i = 2; i >= 0; --i) out.filters[i] = place(in.filterWidth[i], in.filtersShown, top + 8);
  return out;
}

int HitTestTradeSplitter(int x, int y, int splitX, bool docked) {
  const int gap = TradeBarLeft(docked) + splitX;
  if (x >= gap && x < gap + TRADE_SPLIT_GAP && y > kBelowRow) return 1;
  if (docked && y <= 2) return 10;
  return 0;
}

// The limits themselves are refused: a width of 802 accepts x from 61 to 741, and a width of 121
// or less accepts none. Floating, 403 gives 400.
int SplitAfterRelease(int x, int width, bool docked) {
  if (width <= 0 || x <= TRADE_SPLIT_EDGE || x >= width - TRADE_SPLIT_EDGE) return -1;
  return x - TradeBarLeft(docked);
}

const ST_TradeTabButtons& TradeTabButtons(int tab) {
  static const ST_TradeTabButtons kNone = {nullptr, nullptr, nullptr, nullptr};
  return tab >= 0 && tab < TRADE_TABS ? kTabButtons[tab] : kNone;
}

ST_OneClickShown OneClickShown(int tab, bool oneClick, bool keyboardOneClick, int priceMode) {
  ST_OneClickShown s{};
  if (tab != TRADE_TAB_ORDERS && tab != TRADE_TAB_LISTS) {
    s.switchOff = oneClick && keyboardOneClick;
    return s;
  }
  s.box = true;
  s.strip = oneClick;
  // On these two tabs orderButtons and filters are exact opposites, so a change to one condition
  // needs the same change in the other.
  s.orderButtons = oneClick && !keyboardOneClick;
  s.spins = s.orderButtons && priceMode == 0;
  s.filters = !oneClick || keyboardOneClick;
  return s;
}

CRect MessageSummaryRect(int width, int height, bool docked) {
  const int left = 4 + (docked ? SIZING_BAR_GRIPPER_WIDTH : 0);
  const int right = width - 5 - (docked ? 8 : 0);
  return CRect(left, height - 17, right, height - 2);
}

CString BuildMessageSummary(const CTradeMsgRing& ring, int64_t now) {
  CString out;
  const int size = ring.Size();
  int index = ring.Newest();
  // n limits the walk to one round of the ring; a negative index ends it at once.
  for (int n = 0; n < size && index >= 0; ++n) {
    ST_TradeMsg entry = ring.Entry(index);
    const int64_t age = now - entry.time;
    if (age <= TRADE_SUMMARY_MAX_AGE && entry.text.GetLength() < TRADE_MSG_TEXT_SIZE) {
      // The 2 counts CR LF. A full text ends the walk even if an older, shorter message would fit,
      // whereas a stale or overlong entry is merely passed over.
      if (out.GetLength() + entry.text.GetLength() + 2 > TRADE_SUMMARY_MAX) break;
      out += entry.text;
      out += "\r\n";
    }
    index = index == 0 ? size - 1 : index - 1;
  }
  return out;
}
