/*
 * Holds the layouts of the confirmation, the order windows, the batch order windows and the trade
 * lists, together with the lists' and the account's popup menus. The four order layouts come from
 * one macro that takes the tops of the price and quantity rows, and the batch layouts append a
 * second macro to it, so a change to a shared row reaches all four. The item arrays stay private
 * to this source, while the templates that wrap them have external names so that the menu table
 * can point at them.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/owner_draw.h"
#include "res/batch_order_ids.h"
#include "res/order_ids.h"
#include "res/trade_bar_ids.h"
#include "res/resource_table_p.h"

namespace {

// The base style of the popup windows here; the order list leaves it out because it is a child
// window.
constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU;
// There is no ES_NUMBER here, because the same style serves prices, which may need a decimal
// point, and contract codes, which contain letters.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;
// CBS_DROPDOWNLIST allows choosing but not typing. The batch window's client box spells out its
// own style with CBS_DROPDOWN because it also accepts typed text.
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// BS_OWNERDRAW makes the parent responsible for painting the button. It occupies the same type
// bits as BS_DEFPUSHBUTTON, so the two cannot be combined on one button.
constexpr DWORD kColorKey = BS_OWNERDRAW | WS_TABSTOP;
// Zero means no UDS_AUTOBUDDY or UDS_SETBUDDYINT, so the style does not tie a spin to the edit
// beside it. It also has no WS_TABSTOP, which keeps the spins out of the Tab sequence.
constexpr DWORD kSpin = 0;
// A static control reports clicks to its parent only with SS_NOTIFY. The rows for ask, bid, both
// price limits and the openable and closable amounts carry it; the volume texts do not.
constexpr DWORD kClick = SS_NOTIFY;
constexpr UINT kOk = static_cast<UINT>(IDOK);
constexpr UINT kCancel = static_cast<UINT>(IDCANCEL);
// Shared by several labels in one dialog, so a lookup by this id cannot tell them apart. A label
// that has to be reached individually needs its own id, as the quote labels have.
constexpr UINT kLabel = 0xFFFF;

// Taking the array by reference lets the compiler deduce N, so passing a pointer fails to compile,
// where a sizeof division would quietly give a wrong count.
template <size_t N>
constexpr int Count(const DlgItemTemplate (&)[N]) {
  return static_cast<int>(N);
}
// The overload for menu rows. MF_POPUP and MF_END rows are counted too: the three-level-marker and
// command rows of kArbListMenu, for example, give 4.
template <size_t N>
constexpr int Count(const MenuItemTemplate (&)[N]) {
  return static_cast<int>(N);
}

// The confirming buttons are owner-drawn and the return button is a plain one. They stand 50 units
// apart at 10, 60 and 110, and the last one ends at 166 + 44 = 210, level with the right edge of
// the text.
const DlgItemTemplate kConfirmItems[] = {
    {IDC_CONFIRM_TEXT, DlgClass::kStatic, "", SS_LEFT, 10, 8, 200, 80},
    {kOk, DlgClass::kButton, "确 认", kColorKey, 10, 94, 44, 16},
    {IDC_CONFIRM_SECOND, DlgClass::kButton, "确认2", kColorKey, 60, 94, 44, 16},
    {IDC_CONFIRM_THIRD, DlgClass::kButton, "确认3", kColorKey, 110, 94, 44, 16},
    {kCancel, DlgClass::kButton, "返 回", WS_TABSTOP, 166, 94, 44, 16},
};

// The rows above the conditions; y0 is where the price row starts, y1 the quantity row, so that
// the two templates differ only in their order.
#define SHUOHE_ORDER_ITEMS(y0, y1)                                                                       \
  {kLabel, DlgClass::kStatic, "合约", SS_RIGHT, 2, 8, 24, 8},                                            \
  {IDC_ORD_CONTRACT, DlgClass::kEdit, "", kEdit, 30, 6, 60, 12},                          \
  {IDC_ORD_ACCOUNT, DlgClass::kComboBox, "", kCombo, 96, 6, 110, 80},                                    \
  {kLabel, DlgClass::kStatic, "买卖", SS_RIGHT, 2, 24, 24, 8},                                           \
  {IDC_ORD_DIRECTION, DlgClass::kComboBox, "", kCombo, 30, 22, 40, 60},                                  \
  {IDC_ORD_OFFSET, DlgClass::kComboBox, "", kCombo, 74, 22, 50, 60},                                     \
  {IDC_ORD_HEDGE, DlgClass::kCheckBox, "保值&B", BS_AUTOCHECKBOX | WS_TABSTOP, 130, 23, 40, 10},         \
  {IDC_ORD_TYPE, DlgClass::kComboBox, "", kCombo, 172, 22, 34, 60},                                      \
  {kLabel, DlgClass::kStatic, "价格", SS_RIGHT, 2, (y0) + 2, 24, 8},                                     \
  {IDC_ORD_PRICE, DlgClass::kEdit, "", kEdit, 30, (y0), 54, 12},                                         \
  {IDC_ORD_PRICE_SPIN, DlgClass::kSpin, "", kSpin, 84, (y0), 9, 12},                                     \
  {IDC_ORD_LINKAGE, DlgClass::kComboBox, "", kCombo, 96, (y0), 70, 80},                                  \
  {kLabel, DlgClass::kStatic, "手数", SS_RIGHT, 2, (y1) + 2, 24, 8},                                     \
  {IDC_ORD_QTY, DlgClass::kEdit, "", kEdit, 30, (y1), 40, 12},                                           \
  {IDC_ORD_QTY_SPIN1, DlgClass::kSpin, "", kSpin, 70, (y1), 9, 12},                                      \
  {IDC_ORD_QTY_SPIN5, DlgClass::kSpin, "", kSpin, 80, (y1), 9, 12},                                      \
  {IDC_ORD_QTY_SPIN20, DlgClass::kSpin, "", kSpin, 90, (y1), 9, 12},                                     \
  {IDC_ORD_QTY_SPIN50, DlgClass::kSpin, "", kSpin, 100, (y1), 9, 12},                                    \
  {IDC_ORD_ADD5, DlgClass::kButton, "5", 0, 114, (y1), 18, 12},                                          \
  {IDC_ORD_ADD20, DlgClass::kButton, "20", 0, 134, (y1), 18, 12},                                        \
  {IDC_ORD_ADD50, DlgClass::kButton, "50", 0, 154, (y1), 18, 12},                                        \
  {IDC_ORD_QUOTE_LABEL_FIRST, DlgClass::kStatic, "卖", SS_RIGHT, 2, 72, 24, 8},                          \
  {IDC_ORD_ASK, DlgClass::kStatic, "", SS_LEFT | kClick, 30, 72, 50, 8},                                 \
  {IDC_ORD_ASK_VOL, DlgClass::kStatic, "", SS_LEFT, 82, 72, 30, 8},                                      \
  {IDC_ORD_QUOTE_LABEL_FIRST + 1, DlgClass::kStatic, "买", SS_RIGHT, 2, 84, 24, 8},                      \
  {IDC_ORD_BID, DlgClass::kStatic, "", SS_LEFT | kClick, 30, 84, 50, 8},                                 \
  {IDC_ORD_BID_VOL, DlgClass::kStatic, "", SS_LEFT, 82, 84, 30, 8},                                      \
  {IDC_ORD_QUOTE_LABEL_FIRST + 2, DlgClass::kStatic, "涨停", SS_RIGHT, 116, 72, 24, 8},                  \
  {IDC_ORD_LIMIT_UP, DlgClass::kStatic, "", SS_LEFT | kClick, 144, 72, 50, 8},                           \
  {IDC_ORD_QUOTE_LABEL_FIRST + 3, DlgClass::kStatic, "跌停", SS_RIGHT, 116, 84, 24, 8},                  \
  {IDC_ORD_LIMIT_DOWN, DlgClass::kStatic, "", SS_LEFT | kClick, 144, 84, 50, 8},                         \
  {IDC_ORD_OPENABLE, DlgClass::kStatic, "", SS_LEFT | kClick, 6, 97, 90, 8},                             \
  {IDC_ORD_CLOSABLE, DlgClass::kStatic, "", SS_LEFT | kClick, 100, 97, 100, 8},                          \
  {IDC_ORD_HINT, DlgClass::kStatic, "", SS_LEFT, 6, 108, 200, 8},                                        \
  {IDC_ORD_SUBMIT, DlgClass::kButton, "下单", kColorKey, 6, 120, 46, 16},                               \
  {IDC_ORD_REVERSE, DlgClass::kButton, "反手", kColorKey, 58, 120, 46, 16},                              \
  {IDC_ORD_PARK, DlgClass::kButton, "预埋", WS_TABSTOP, 110, 120, 46, 16},                               \
  {kCancel, DlgClass::kButton, "取消", WS_TABSTOP, 162, 120, 44, 16},                                    \
  {IDC_ORD_TRIG_CHECK, DlgClass::kCheckBox, "触发&T", BS_AUTOCHECKBOX | WS_TABSTOP, 6, 144, 60, 10},     \
  {IDC_ORD_TRIG_COMPARE, DlgClass::kComboBox, "", kCombo, 70, 142, 30, 60},                              \
  {IDC_ORD_TRIG_PRICE, DlgClass::kEdit, "", kEdit, 104, 142, 54, 12},                                    \
  {IDC_ORD_TRIG_SPIN, DlgClass::kSpin, "", kSpin, 158, 142, 9, 12},                                      \
  {IDC_ORD_TRIG_LABEL, DlgClass::kStatic, "最新价", SS_LEFT, 170, 144, 36, 8},                           \
  {IDC_ORD_TRAIL_CHECK, DlgClass::kCheckBox, "追踪止损&Z", BS_AUTOCHECKBOX | WS_TABSTOP, 6, 160, 60, 10},\
  {IDC_ORD_TRAIL, DlgClass::kEdit, "", kEdit, 104, 158, 54, 12},                                         \
  {IDC_ORD_TRAIL_SPIN, DlgClass::kSpin, "", kSpin, 158, 158, 9, 12},                                     \
  {IDC_ORD_TRAIL_LABEL, DlgClass::kStatic, "止损价差", SS_LEFT, 170, 160, 36, 8},                        \
  {IDC_ORD_STOP_CHECK, DlgClass::kCheckBox, "止损&S", BS_AUTOCHECKBOX | WS_TABSTOP, 6, 176, 60, 10},     \
  {IDC_ORD_STOP, DlgClass::kEdit, "", kEdit, 104, 174, 54, 12},                                          \
  {IDC_ORD_STOP_SPIN, DlgClass::kSpin, "", kSpin, 158, 174, 9, 12},                                      \
  {IDC_ORD_PROFIT_CHECK, DlgClass::kCheckBox, "止盈&H", BS_AUTOCHECKBOX | WS_TABSTOP, 6, 192, 60, 10},   \
  {IDC_ORD_PROFIT, DlgClass::kEdit, "", kEdit, 104, 190, 54, 12},                                        \
  {IDC_ORD_PROFIT_SPIN, DlgClass::kSpin, "", kSpin, 158, 190, 9, 12},

// Price at 38 and quantity at 54, with their labels at 40 and 56. The quantity row ends at 54 + 12
// = 66, just above the fixed quote rows that start at 72, so neither argument can grow much
// without an overlap.
const DlgItemTemplate kOrderItems[] = {SHUOHE_ORDER_ITEMS(38, 54)};
// The arguments are swapped, so quantity is at 38 and price at 54. Only positions change: the ids
// and the order of the rows in the array are the same as in kOrderItems.
const DlgItemTemplate kOrderQtyFirstItems[] = {SHUOHE_ORDER_ITEMS(54, 38)};
// The batch window: the order window's rows (its account combo becomes the mode combo, which the
// window moves beside its label), the unit of the typed number, the client box and the accounts.
#define SHUOHE_BATCH_ITEMS(y1)                                                                            \
  {IDC_BATCH_UNIT, DlgClass::kStatic, "手数", SS_LEFT, 176, (y1) + 2, 30, 8},                             \
  {kLabel, DlgClass::kStatic, "客户", SS_RIGHT, 2, 210, 24, 8},                                           \
  {IDC_BATCH_CLIENT, DlgClass::kComboBox, "", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 30, 208, 176, 120}, \
  {IDC_BATCH_MODE_LABEL, DlgClass::kStatic, "方式", SS_RIGHT, 2, 226, 24, 8},                             \
  {IDC_BATCH_ACCOUNTS, DlgClass::kListCtrl, "", LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP | WS_BORDER, 4, 242, 204, 96},
// No comma stands between the macros because the first one already ends with one. The batch macro
// must get the same quantity top as the second argument of the order macro: 54 puts the unit label
// at 56, right of the 50 button that ends at 154 + 18 = 172.
const DlgItemTemplate kBatchOrderItems[] = {SHUOHE_ORDER_ITEMS(38, 54) SHUOHE_BATCH_ITEMS(54)};
// Here the quantity row is the upper one, so the unit label follows it with 38 and lands at 40.
const DlgItemTemplate kBatchOrderQtyFirstItems[] = {SHUOHE_ORDER_ITEMS(54, 38) SHUOHE_BATCH_ITEMS(38)};
#undef SHUOHE_BATCH_ITEMS
#undef SHUOHE_ORDER_ITEMS

// The grid covers the whole 300 by 100 area of its dialog. Its style is 0, so report mode and
// selection behaviour are not set by this template.
const DlgItemTemplate kOrderListItems[] = {
    {IDC_LIST_GRID, DlgClass::kListCtrl, "", 0, 0, 0, 300, 100},
};

// LVS_SINGLESEL allows one selected row at a time, unlike the batch window's account list, which
// leaves multiple selection open.
const DlgItemTemplate kListViewItems[] = {
    {IDC_LIST_VIEW, DlgClass::kListCtrl, "", LVS_REPORT | LVS_SINGLESEL | WS_TABSTOP, 0, 0, 560, 200},
};

// The outer popup has no text because it is only a container: a context menu is shown from a
// popup, not from a menu bar, so the commands must lie one level down. The other menus below are
// built the same way.
const MenuItemTemplate kArbListMenu[] = {
    {MF_POPUP, 0, ""},
    {MF_STRING, ID_LIST_CANCEL, "撤单"},
    {MF_STRING, ID_LIST_MODIFY, "修改"},
    {MF_END, 0, nullptr},
};

// The last three rows use consecutive ids from ID_LIST_FILTER_FIRST, so their offsets 0, 1 and 2
// stand for all orders, cancellable orders and orders that cannot be cancelled. Reordering the
// texts without the ids would change what a choice means. The accounts row starts out grayed, so
// it cannot be chosen until it is enabled.
const MenuItemTemplate kOrderListMenu[] = {
    {MF_POPUP, 0, ""},
    {MF_STRING, ID_LIST_CANCEL, "单笔撤单"},
    {MF_STRING, ID_LIST_CANCEL_ALL, "全部撤单"},
    {MF_STRING, ID_LIST_CANCEL_BATCH, "本批号撤单"},
    {MF_STRING, ID_LIST_CANCEL_GROUP, "本组撤单"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_LIST_REPRICE_BATCH, "本批号改价下单"},
    {MF_STRING, ID_LIST_MODIFY, "改价下单"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_GRAYED, ID_LIST_SHOW_ACCOUNTS, "显示全部帐户"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_LIST_FILTER_FIRST, "显示全部委托单"},
    {MF_STRING, ID_LIST_FILTER_FIRST + 1, "显示可撤委托单"},
    {MF_STRING, ID_LIST_FILTER_FIRST + 2, "显示不可撤委托单"},
    {MF_END, 0, nullptr},
};

// The cancel and modify ids are the same as in the arbitrage and order lists, although the modify
// text differs from the order list's. A handler therefore has to tell the lists apart by something
// other than the command id.
const MenuItemTemplate kTriggerListMenu[] = {
    {MF_POPUP, 0, ""},
    {MF_STRING, ID_LIST_CANCEL, "撤单"},
    {MF_STRING, ID_LIST_MODIFY, "修改"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_LIST_MANUAL_CLOSE, "手动平仓"},
    {MF_STRING, ID_LIST_MARKET_CLOSE, "市价平仓"},
    {MF_END, 0, nullptr},
};

// Neither command names a column, so the column that was clicked has to be remembered separately
// for the hide command.
const MenuItemTemplate kListHeaderMenu[] = {
    {MF_POPUP, 0, ""},
    {MF_STRING, ID_LIST_HIDE_COLUMN, "隐藏本字段"},
    {MF_STRING, ID_LIST_SHOW_COLUMNS, "显示全部字段"},
    {MF_END, 0, nullptr},
};

// Unlike the three lists above, this menu offers no cancel or modify, since its rows are positions
// and not orders.
const MenuItemTemplate kPositionListMenu[] = {
    {MF_POPUP, 0, ""},
    {MF_STRING, ID_LIST_GROUP_SUMMARY, "按组汇总"},
    {MF_STRING, ID_LIST_ROLL, "移仓"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_LIST_SELF_HEDGE, "自对冲申请"},
    {MF_STRING, ID_LIST_SELF_HEDGE_QUICK, "自对冲快捷申请"},
    {MF_STRING, ID_LIST_SELF_HEDGE_QUERY, "自对冲查询"},
    {MF_END, 0, nullptr},
};

// The first three commands end a login at widening scope: one account, a group, then trading as a
// whole. The ids do not come from the ID_LIST_ range of the list menus.
const MenuItemTemplate kAccountMenu[] = {
    {MF_POPUP, 0, ""},
    {MF_STRING, ID_ACCOUNT_LOGOUT, "帐户退出"},
    {MF_STRING, ID_GROUP_LOGOUT, "组退出"},
    {MF_STRING, ID_TRADE_LOGOUT, "交易退出"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_VIEW_STATEMENT, "查阅结算单"},
    {MF_STRING, ID_STATEMENT_BY_DATE, "按日期查阅结算单"},
    {MF_STRING, ID_CFMMC_STATEMENT, "CFMMC结算单"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_USD_FUND_PASSWORD, "修改美元资金密码"},
    {MF_STRING, ID_FUND_PASSWORD, "修改资金密码"},
    {MF_STRING, ID_TRADING_PASSWORD, "修改交易密码"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_SAVE_ACCOUNTS, "帐户保存"},
    {MF_STRING, ID_ACCOUNT_WEIGHT, "修改权数"},
    {MF_STRING, ID_BANK_TRANSFER, "银期转帐"},
    {MF_STRING, ID_USD_ACCOUNT, "美元帐户(双击鼠标)"},
    {MF_END, 0, nullptr},
};

}  // namespace

// The caption and the message text are both empty in the template. The buttons end at 94 + 16 =
// 110, leaving 6 units below them, so a taller text area means moving the buttons and raising the
// height of 116.
const DialogTemplate kConfirmDialog = {IDD_CONFIRM, "", kDialog, 220, 116, kConfirmItems, Count(kConfirmItems)};
// The size follows from the rows: the widest end at x 206 and the last one at 190 + 12 = 202,
// which leaves a margin of 6 on both sides.
const DialogTemplate kOrderDialog = {IDD_ORDER, "朔禾下单", kDialog, 212, 208, kOrderItems, Count(kOrderItems)};
// The same caption and size as kOrderDialog; the id selects the row order.
const DialogTemplate kOrderQtyFirstDialog = {IDD_ORDER_QTY_FIRST, "朔禾下单", kDialog, 212, 208, kOrderQtyFirstItems,
                                             Count(kOrderQtyFirstItems)};
// The account list sets the height: it runs from 242 to 338, and 4 units remain below it. A row
// added above the list must move it down and enlarge both batch templates.
const DialogTemplate kBatchOrderDialog = {IDD_BATCH_ORDER, "朔禾多帐户下单", kDialog, 212, 342, kBatchOrderItems,
                                          Count(kBatchOrderItems)};
const DialogTemplate kBatchOrderQtyFirstDialog = {IDD_BATCH_ORDER_QTY_FIRST, "朔禾多帐户下单", kDialog, 212, 342,
                                                  kBatchOrderQtyFirstItems, Count(kBatchOrderQtyFirstItems)};
// WS_CHILD without a caption means this dialog has to be created inside a parent window, unlike
// the other dialogs here.
const DialogTemplate kOrderListDialog = {IDD_ORDER_LIST, "", WS_CHILD, 300, 100, kOrderListItems, Count(kOrderListItems)};
// WS_THICKFRAME lets the user resize the window, so 560 by 200 is only the starting size. The
// template does not make the list follow a resize.
const DialogTemplate kListViewDialog = {IDD_LIST_VIEW, "", kDialog | WS_THICKFRAME, 560, 200, kListViewItems,
                                        Count(kListViewItems)};

// These templates are outside the unnamed namespace because kMenuTemplates refers to them by name.
// A new menu needs its item array, a template like these and an entry in that array.
const MenuTemplate kArbListMenuTemplate = {IDR_MENU_ARB_LIST, kArbListMenu, Count(kArbListMenu)};
const MenuTemplate kAccountMenuTemplate = {IDR_MENU_ACCOUNT, kAccountMenu, Count(kAccountMenu)};
const MenuTemplate kOrderListMenuTemplate = {IDR_MENU_ORDER_LIST, kOrderListMenu, Count(kOrderListMenu)};
const MenuTemplate kTriggerListMenuTemplate = {IDR_MENU_TRIGGER_LIST, kTriggerListMenu, Count(kTriggerListMenu)};
const MenuTemplate kListHeaderMenuTemplate = {IDR_MENU_LIST_HEADER, kListHeaderMenu, Count(kListHeaderMenu)};
const MenuTemplate kPositionListMenuTemplate = {IDR_MENU_POSITION_LIST, kPositionListMenu, Count(kPositionListMenu)};
