// The trade panel's geometry and its per-tab rules as plain functions: where every child stands,
// which buttons a tab shows with which captions, the splitter's hit test and the message summary.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/geometry.h"
#include "trade/ui/trade_messages.h"

constexpr int TRADE_TABS = 8;
constexpr int TRADE_TAB_FUNDS = 0;
constexpr int TRADE_TAB_POSITIONS = 1;
constexpr int TRADE_TAB_ORDERS = 2;
constexpr int TRADE_TAB_TRADES = 3;
constexpr int TRADE_TAB_LISTS = 4;  // positions left, orders right
constexpr int TRADE_TAB_TRIGGERS = 5;
constexpr int TRADE_TAB_PARKED = 6;
constexpr int TRADE_TAB_ARBITRAGE = 7;
extern const char* const kTradeTabNames[TRADE_TABS];

// The top row from the right edge: account label, "设置", "刷新", first, third and fourth button.
constexpr int TRADE_TOP_ROW = 6;
constexpr int TRADE_TOP_GAP = 4;
// Pixels between the two lists of the two-lists tab; the splitter is dragged there.
constexpr int TRADE_SPLIT_GAP = 4;
// A splitter release nearer than this to either edge leaves the split alone.
constexpr int TRADE_SPLIT_EDGE = 60;

struct ST_TradeBarLayoutIn {
  int width, height;  // client size
  bool docked;
  bool keypad;
  int tab;  // g_nTradeTab; -1 before the first tab
  double splitRatio;
  int messageHeight;               // the message line keeps its height
  int topRowWidth[TRADE_TOP_ROW];  // widths in the top row's order
  bool topRowShown[TRADE_TOP_ROW];
  int oneClickWidth;  // "一键"
  bool oneClickShown;
  int filterWidth[3];  // the orders filter's radios 1404-1406
  bool filtersShown;
};

struct ST_TradeBarLayout {
  bool valid;  // false for an empty client rectangle: nothing is moved
  CRect client;  // m_rcClient
  CRect tabs;
  CRect message;
  CRect queryList;
  bool queryVisible;
  CRect orderList;
  bool orderVisible;
  int splitX;  // the query list's width on the two-lists tab
  // The row from the right edge, 4 pixels apart, shown controls only: label, "设置", "一键" when
  // shown, then "刷新", first, third and fourth button, then the filter's radios right to left.
  CPoint topRow[TRADE_TOP_ROW];
  CPoint oneClick;
  CPoint filters[3];
};

ST_TradeBarLayout LayoutTradeBar(const ST_TradeBarLayoutIn& in);

// The left edge of the lists: 3, plus the gripper's room when docked.
int TradeBarLeft(bool docked);

// 1: the splitter between the two lists (x in the gap, y below the top row); 10: the top edge of a
// docked panel (y <= 2); 0 elsewhere.
int HitTestTradeSplitter(int x, int y, int splitX, bool docked);

// A splitter released at x in a client of that width: the new split, or -1 when it stays (width
// not positive, or x within 60 pixels of an edge).
int SplitAfterRelease(int x, int width, bool docked);

// Captions of the first, refresh, third and fourth buttons on a tab; NULL where the button is hidden.
struct ST_TradeTabButtons {
  const char* first;
  const char* refresh;
  const char* third;
  const char* fourth;
};
const ST_TradeTabButtons& TradeTabButtons(int tab);

// The one-click strip on a tab, list mode.
struct ST_OneClickShown {
  bool box;          // "一键"
  bool strip;        // hands, contract name, "超"
  bool orderButtons; // buy, sell, price mode
  bool spins;
  bool filters;      // 1404-1406
  bool switchOff;    // one-click is turned off on this tab
};
// keyboardOneClick is trade option 14; priceMode 0-3.
ST_OneClickShown OneClickShown(int tab, bool oneClick, bool keyboardOneClick, int priceMode);

// Where a double-click opens the message summary.
CRect MessageSummaryRect(int width, int height, bool docked);

constexpr int TRADE_SUMMARY_MAX_AGE = 57600;  // 16 hours
constexpr int TRADE_SUMMARY_MAX = 20000;
// The ring's entries from the newest backwards, each younger than 16 hours and shorter than 200
// bytes, each followed by CR LF, while the text stays within 20000 bytes.
CString BuildMessageSummary(const CTradeMsgRing& ring, int64_t now);
