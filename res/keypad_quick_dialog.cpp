/*
 * Lays out the quick order bar as a 574 by 66 child window. From left to right it holds the order
 * fields with the quote values beneath them, the hints on typing a contract, and the list of
 * varieties. The table fixes ids, styles and positions; the value fields start out empty and are
 * reached through their ids.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/owner_draw.h"
#include "res/keypad_quick_ids.h"
#include "res/resource_table_p.h"

namespace {

// Shared by the contract, quantity and price edits, so that they scroll sideways and take part in
// tabbing alike.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;
// Captions and hints share this one id, so none of them can be told apart by id; text that must
// change needs an id of its own.
constexpr UINT kText = 0xFFFF;

// Tab runs through direction, contract, quantity and price in this order; the list has no
// WS_TABSTOP. The direction button is owner-drawn, so its look comes from painting code.
const DlgItemTemplate kKeypadQuickItems[] = {
    {IDC_KQ_DIRECTION, DlgClass::kButton, "买入委托", BS_OWNERDRAW | WS_TABSTOP, 4, 4, 52, 14},
    {kText, DlgClass::kStatic, "合约", SS_RIGHT, 58, 7, 18, 8},
    {IDC_KQ_CONTRACT, DlgClass::kEdit, "", kEdit, 78, 5, 48, 12},
    {kText, DlgClass::kStatic, "手数", SS_RIGHT, 128, 7, 18, 8},
    {IDC_KQ_QTY, DlgClass::kEdit, "", kEdit, 148, 5, 30, 12},
    {kText, DlgClass::kStatic, "价格", SS_RIGHT, 180, 7, 18, 8},
    {IDC_KQ_PRICE, DlgClass::kEdit, "", kEdit, 200, 5, 44, 12},
    {kText, DlgClass::kStatic, "卖价", SS_RIGHT, 4, 24, 18, 8},
    {IDC_KQ_ASK, DlgClass::kStatic, "", SS_LEFT, 24, 24, 40, 8},
    {kText, DlgClass::kStatic, "卖量", SS_RIGHT, 66, 24, 18, 8},
    {IDC_KQ_ASK_VOL, DlgClass::kStatic, "", SS_LEFT, 86, 24, 30, 8},
    {kText, DlgClass::kStatic, "涨停", SS_RIGHT, 118, 24, 18, 8},
    {IDC_KQ_LIMIT_UP, DlgClass::kStatic, "", SS_LEFT, 138, 24, 40, 8},
    {kText, DlgClass::kStatic, "买价", SS_RIGHT, 4, 36, 18, 8},
    {IDC_KQ_BID, DlgClass::kStatic, "", SS_LEFT, 24, 36, 40, 8},
    {kText, DlgClass::kStatic, "买量", SS_RIGHT, 66, 36, 18, 8},
    {IDC_KQ_BID_VOL, DlgClass::kStatic, "", SS_LEFT, 86, 36, 30, 8},
    {kText, DlgClass::kStatic, "跌停", SS_RIGHT, 118, 36, 18, 8},
    {IDC_KQ_LIMIT_DOWN, DlgClass::kStatic, "", SS_LEFT, 138, 36, 40, 8},
    {IDC_KQ_OPENABLE, DlgClass::kStatic, "", SS_LEFT, 180, 24, 64, 8},
    {IDC_KQ_CLOSABLE, DlgClass::kStatic, "", SS_LEFT, 180, 36, 64, 8},
    {kText, DlgClass::kStatic, "合约输入方法:", SS_LEFT, 250, 4, 152, 8},
    {kText, DlgClass::kStatic, "默认品种:2位月份数字", SS_LEFT, 250, 14, 152, 8},
    {kText, DlgClass::kStatic, "其他:2位序号2位月份", SS_LEFT, 250, 24, 152, 8},
    {kText, DlgClass::kStatic, "跨年品种(如白糖)在月份前加1位年数字", SS_LEFT, 250, 34, 152, 8},
    {kText, DlgClass::kStatic, "空白回车则调入当前行情合约", SS_LEFT, 250, 44, 152, 8},
    {IDC_KQ_VARIETIES, DlgClass::kListCtrl, "", LVS_REPORT | LVS_SINGLESEL, 406, 2, 164, 62},
};

}  // namespace

// The list ends at 406 + 164 = 570 and 2 + 62 = 64, just inside these bounds.
const DialogTemplate kKeypadQuickOrderDialog = {IDD_KEYPAD_QUICK_ORDER, "", WS_CHILD, 574, 66, kKeypadQuickItems,
                                                static_cast<int>(sizeof kKeypadQuickItems / sizeof kKeypadQuickItems[0])};
