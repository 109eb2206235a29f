/*
 * Lays out four windows as constant tables: a password box, a list of order programs, the editor
 * for one such program and a panel of keypad commands. Each window has an array of control rows,
 * giving id, class, text, style, position and size, and a DialogTemplate that joins the array and
 * its length to the window's own id, title, style and extent. Handlers reach a control through the
 * id constant its row names, so a row can move without touching them as long as the id stays.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/resource_table_p.h"
#include "res/trade_small_ids.h"

namespace {

// Style of the three free-standing windows; the keypad panel is WS_CHILD instead, so it has no
// caption and needs a parent.
constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kPassword = ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP;
// By Win32 convention Enter on the default button sends IDOK and Esc sends IDCANCEL, so rows with
// these ids also answer the keys.
constexpr UINT kOk = static_cast<UINT>(IDOK);
constexpr UINT kCancel = static_cast<UINT>(IDCANCEL);

// The length is deduced from the array's type, so an added row is counted without further edits; a
// pointer would not compile.
template <size_t N>
constexpr int Count(const DlgItemTemplate (&)[N]) {
  return static_cast<int>(N);
}

// The order of the items is the order of the tab stops; the keypad buttons take no tab stop.
const DlgItemTemplate kPasswordItems[] = {
    {IDC_PWD_OLD_LABEL, DlgClass::kStatic, "原密码:", SS_RIGHT, 6, 10, 50, 8},
    {IDC_PWD_OLD, DlgClass::kEdit, "", kPassword, 60, 8, 80, 12},
    {IDC_PWD_KEYPAD_OLD, DlgClass::kButton, "键盘", 0, 144, 8, 24, 12},
    {0xFFFF, DlgClass::kStatic, "新密码:", SS_RIGHT, 6, 28, 50, 8},
    {IDC_PWD_NEW, DlgClass::kEdit, "", kPassword, 60, 26, 80, 12},
    {IDC_PWD_KEYPAD_NEW, DlgClass::kButton, "键盘", 0, 144, 26, 24, 12},
    {IDC_PWD_CONFIRM_LABEL, DlgClass::kStatic, "确认新密码:", SS_RIGHT, 6, 46, 50, 8},
    {IDC_PWD_CONFIRM, DlgClass::kEdit, "", kPassword, 60, 44, 80, 12},
    {IDC_PWD_KEYPAD_CONFIRM, DlgClass::kButton, "键盘", 0, 144, 44, 24, 12},
    {kOk, DlgClass::kButton, "确认", BS_DEFPUSHBUTTON | WS_TABSTOP, 36, 64, 46, 14},
    {kCancel, DlgClass::kButton, "取消", WS_TABSTOP, 92, 64, 46, 14},
};

// LBS_NOTIFY makes the list box report selection changes and double clicks to the dialog. OK is
// the one closing button in this table.
const DlgItemTemplate kOrderProgramsItems[] = {
    {IDC_PROGRAM_LIST, DlgClass::kListBox, "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 8, 8, 150, 100},
    {IDC_PROGRAM_ADD, DlgClass::kButton, "增加(&A)", WS_TABSTOP, 166, 8, 50, 14},
    {IDC_PROGRAM_CHANGE, DlgClass::kButton, "修改(&T)", WS_TABSTOP, 166, 28, 50, 14},
    {IDC_PROGRAM_DELETE, DlgClass::kButton, "删除(&D)", WS_TABSTOP, 166, 48, 50, 14},
    {kOk, DlgClass::kButton, "确定(&O)", BS_DEFPUSHBUTTON | WS_TABSTOP, 166, 94, 50, 14},
};

// The labels share the id 0xFFFF, so a lookup by id can't tell them apart; a label that must be
// addressed needs its own, as IDC_PWD_OLD_LABEL has.
const DlgItemTemplate kOrderProgramEditItems[] = {
    {0xFFFF, DlgClass::kStatic, "程序名称:", SS_RIGHT, 6, 10, 40, 8},
    {IDC_PROGRAM_NAME, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 50, 8, 150, 12},
    {0xFFFF, DlgClass::kStatic, "程序位置:", SS_RIGHT, 6, 28, 40, 8},
    {IDC_PROGRAM_PATH, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 50, 26, 150, 12},
    {IDC_PROGRAM_BROWSE, DlgClass::kButton, "浏览(&D)", WS_TABSTOP, 204, 26, 40, 12},
    {kOk, DlgClass::kButton, "确定(&O)", BS_DEFPUSHBUTTON | WS_TABSTOP, 70, 46, 50, 14},
    {kCancel, DlgClass::kButton, "取消(&C)", WS_TABSTOP, 130, 46, 50, 14},
};

// A caption's digit n goes with id 1408 + n, so "8" is 1416.
const DlgItemTemplate kKeypadOrderItems[] = {
    {IDC_KEYPAD_BUY, DlgClass::kButton, "1 买入委托", WS_TABSTOP, 4, 4, 60, 14},
    {IDC_KEYPAD_SELL, DlgClass::kButton, "2 卖出委托", WS_TABSTOP, 68, 4, 60, 14},
    {IDC_KEYPAD_CANCEL, DlgClass::kButton, "3 撤单", WS_TABSTOP, 132, 4, 60, 14},
    {IDC_KEYPAD_TRADES, DlgClass::kButton, "4 成交查询", WS_TABSTOP, 4, 22, 60, 14},
    {IDC_KEYPAD_POSITIONS, DlgClass::kButton, "5 持仓查询", WS_TABSTOP, 68, 22, 60, 14},
    {IDC_KEYPAD_ORDERS, DlgClass::kButton, "6 委托查询", WS_TABSTOP, 132, 22, 60, 14},
    {IDC_KEYPAD_FUNDS, DlgClass::kButton, "8 资金查询", WS_TABSTOP, 4, 40, 60, 14},
    {IDC_KEYPAD_LOGIN, DlgClass::kButton, "多帐户登录", WS_TABSTOP, 68, 40, 60, 14},
    {IDC_KEYPAD_LOGOUT, DlgClass::kButton, "  退出", WS_TABSTOP, 132, 40, 60, 14},
};

}  // namespace

// The extent has to hold the rows: the keypad buttons end at 144 + 24 = 168 of 174 units.
const DialogTemplate kTradePasswordDialog = {IDD_TRADE_PASSWORD, "", kDialog, 174, 86, kPasswordItems,
                                             Count(kPasswordItems)};
const DialogTemplate kOrderProgramsDialog = {IDD_ORDER_PROGRAMS, "下单程序(或其它外挂程序)", kDialog, 224, 116,
                                             kOrderProgramsItems, Count(kOrderProgramsItems)};
const DialogTemplate kOrderProgramEditDialog = {IDD_ORDER_PROGRAM_EDIT, "下单(或外挂)程序设置", kDialog, 250, 66,
                                                kOrderProgramEditItems, Count(kOrderProgramEditItems)};
const DialogTemplate kKeypadOrderDialog = {IDD_KEYPAD_ORDER, "", WS_CHILD, 196, 58, kKeypadOrderItems,
                                           Count(kKeypadOrderItems)};
