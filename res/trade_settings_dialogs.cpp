/*
 * Holds the constant layouts of two settings pages and of the stop-loss and take-profit dialog. As
 * in the other dialog tables, a private array of control rows is joined at the end of the file to
 * an id, title, style, size and row count. The pages are child windows of equal size without
 * buttons to confirm or cancel, so accepting edits is up to the window around them; the stop
 * dialog is a pop-up with its own buttons. Row order is also tab order, so moving a row changes
 * how the keyboard walks the dialog.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/resource_table_p.h"
#include "res/trade_settings_ids.h"

namespace {

constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
// Despite the name there is no ES_NUMBER here, so the edit takes any character. That lets a price
// such as 3500.5 or a negative number be typed, but leaves checking the text to the code that
// reads it.
constexpr DWORD kNumber = ES_AUTOHSCROLL | WS_TABSTOP;
// ES_UPPERCASE turns letters into capitals as they are typed, so "rb" is stored as "RB". The hot
// key fields don't use this style and keep the case typed.
constexpr DWORD kText = ES_AUTOHSCROLL | ES_UPPERCASE | WS_TABSTOP;
// Without UDS_SETBUDDYINT or UDS_AUTOBUDDY the arrows neither write a number nor pick an edit by
// themselves. Each spin merely touches the right edge of its edit (72 + 60 = 132), so pairing them
// and stepping the value needs code.
constexpr DWORD kSpin = UDS_ARROWKEYS;
constexpr UINT kOk = static_cast<UINT>(IDOK);
constexpr UINT kCancel = static_cast<UINT>(IDCANCEL);

// Takes the row count from the array's type, so adding or dropping a row needs no second edit.
template <size_t N>
constexpr int Count(const DlgItemTemplate (&)[N]) {
  return static_cast<int>(N);
}

// "基本": the option check boxes in two columns, the numbers and choices beside them, the hot keys below.
const DlgItemTemplate kCfgBaseItems[] = {
    {IDC_CFG_OPTION_FIRST + 9, DlgClass::kCheckBox, "1.启用多帐户批量下单", kCheck, 6, 6, 182, 10},
    {IDC_CFG_OPTION_FIRST + 7, DlgClass::kCheckBox, "2.选用简易下单窗口", kCheck, 6, 18, 182, 10},
    {IDC_CFG_OPTION_FIRST + 11, DlgClass::kCheckBox, "3.下单后窗口继续保留以便连续下单", kCheck, 6, 30, 182, 10},
    {IDC_CFG_OPTION_FIRST + 8, DlgClass::kCheckBox, "4.启用小键盘下单模式", kCheck, 6, 42, 182, 10},
    {IDC_CFG_OPTION_FIRST + 13, DlgClass::kCheckBox, "清除上次报单手数", kCheck, 6, 54, 182, 10},
    {IDC_CFG_OPTION_SECOND + 0, DlgClass::kCheckBox, "隐藏手数快捷输入按钮", kCheck, 6, 66, 182, 10},
    {IDC_CFG_OPTION_SECOND + 1, DlgClass::kCheckBox, "委托价格排在委托手数后", kCheck, 6, 78, 182, 10},
    {IDC_CFG_OPTION_THIRD + 1, DlgClass::kCheckBox, "隐藏FAK FOK交易指令选择", kCheck, 6, 90, 182, 10},
    {IDC_CFG_OPTION_THIRD + 2, DlgClass::kCheckBox, "隐藏价格联动选择", kCheck, 6, 102, 182, 10},
    {IDC_CFG_OPTION_THIRD + 3, DlgClass::kCheckBox, "隐藏下单窗口行情显示", kCheck, 6, 114, 182, 10},
    {IDC_CFG_OPTION_THIRD + 4, DlgClass::kCheckBox, "最简洁", kCheck, 6, 126, 182, 10},
    {IDC_CFG_OPTION_SECOND + 4, DlgClass::kCheckBox, "简易下单窗口止损止盈按一键下单规则", kCheck, 6, 138, 182, 10},
    {IDC_CFG_OPTION_FIRST + 10, DlgClass::kCheckBox, "如果开仓下单启用了与行情联动", kCheck, 6, 150, 182, 10},
    {0xFFFF, DlgClass::kStatic, "则采用默认止损点数止损并联动", SS_LEFT, 18, 162, 170, 8},
    {IDC_CFG_OPTION_FIRST + 6, DlgClass::kCheckBox, "反手单与平仓单同时申报(会冻结双份资金)", kCheck, 6, 172, 182, 10},
    {IDC_CFG_OPTION_SECOND + 2, DlgClass::kCheckBox, "性能优化(若帐户很多或委托单很多,启用)", kCheck, 6, 184, 182, 10},
    {IDC_CFG_SOUND_OFF, DlgClass::kCheckBox, "提示音关闭", kCheck, 6, 196, 182, 10},
    {IDC_CFG_OPTION_FIRST + 1, DlgClass::kCheckBox, "普通下单和快速平仓需确认", kCheck, 194, 6, 182, 10},
    {IDC_CFG_OPTION_FIRST + 2, DlgClass::kCheckBox, "撤单需确认", kCheck, 194, 18, 182, 10},
    {IDC_CFG_OPTION_FIRST + 3, DlgClass::kCheckBox, "预埋单委托发送需确认", kCheck, 194, 30, 182, 10},
    {IDC_CFG_OPTION_THIRD + 0, DlgClass::kCheckBox, "启用对价快速平仓", kCheck, 194, 42, 182, 10},
    {IDC_CFG_OPTION_FIRST + 0, DlgClass::kCheckBox, "一键下单需确认", kCheck, 194, 54, 182, 10},
    {IDC_CFG_OPTION_FIRST + 4, DlgClass::kCheckBox, "一键下单开仓采用默认止损点数止损", kCheck, 194, 66, 182, 10},
    {IDC_CFG_OPTION_FIRST + 5, DlgClass::kCheckBox, "一键下单开仓采用默认止盈点数止盈", kCheck, 194, 78, 182, 10},
    {IDC_CFG_OPTION_SECOND + 3, DlgClass::kCheckBox, "一键下单按默认追踪止损点数追踪止损", kCheck, 194, 90, 182, 10},
    {IDC_CFG_OPTION_FIRST + 14, DlgClass::kCheckBox, "采用键盘一键下单(不选:用鼠标一键下单)", kCheck, 194, 102, 182, 10},
    {IDC_CFG_OPTION_FIRST + 12, DlgClass::kCheckBox, "一键下单的报单,", kCheck, 194, 114, 76, 10},
    {IDC_CFG_AUTO_DEL_SECS, DlgClass::kEdit, "", kNumber, 272, 113, 22, 11},
    {0xFFFF, DlgClass::kStatic, "秒不成交则撤单", SS_LEFT, 298, 115, 78, 8},
    {0xFFFF, DlgClass::kStatic, "对价时超价点数:", SS_LEFT, 194, 130, 112, 8},
    {IDC_CFG_PRICE_DOTS, DlgClass::kEdit, "", kNumber, 306, 128, 30, 11},
    {0xFFFF, DlgClass::kStatic, "挂价时超价点数:", SS_LEFT, 194, 144, 112, 8},
    {IDC_CFG_GUAJIA_DOTS, DlgClass::kEdit, "", kNumber, 306, 142, 30, 11},
    {0xFFFF, DlgClass::kStatic, "价格输入框默认修改位数:", SS_LEFT, 194, 158, 112, 8},
    {IDC_CFG_MASK_DIGITS, DlgClass::kEdit, "", kNumber, 306, 156, 30, 11},
    {0xFFFF, DlgClass::kStatic, "小键盘下单默认品种:", SS_LEFT, 194, 172, 112, 8},
    {IDC_CFG_KEYPAD_VARIETY, DlgClass::kEdit, "", kText, 306, 170, 30, 11},
    {0xFFFF, DlgClass::kStatic, "下单后光标停留位置", SS_LEFT, 194, 186, 90, 8},
    {IDC_CFG_FOCUS, DlgClass::kComboBox, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 286, 184, 90, 100},
    {0xFFFF, DlgClass::kStatic, "交易管理窗列表字号(0-2):", SS_LEFT, 194, 200, 112, 8},
    {IDC_CFG_LIST_FONT, DlgClass::kEdit, "", kNumber, 306, 198, 30, 11},
    {0xFFFF, DlgClass::kGroupBox, "风险度算法", 0, 194, 212, 182, 26},
    {IDC_CFG_RISK_FIRST, DlgClass::kRadio, "保证金/权益*100% ", kRadio | WS_GROUP, 200, 223, 96, 10},
    {IDC_CFG_RISK_SECOND, DlgClass::kRadio, "权益/保证金", kRadio, 300, 223, 72, 10},
    {0xFFFF, DlgClass::kGroupBox, "----------快捷键设置----------", 0, 6, 240, 370, 26},
    {0xFFFF, DlgClass::kStatic, "对卖价买", SS_LEFT, 12, 252, 36, 8},
    {IDC_CFG_HOTKEY_FIRST + 0, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 50, 250, 14, 11},
    {0xFFFF, DlgClass::kStatic, "挂买价买", SS_LEFT, 72, 252, 36, 8},
    {IDC_CFG_HOTKEY_FIRST + 1, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 110, 250, 14, 11},
    {0xFFFF, DlgClass::kStatic, "对买价卖", SS_LEFT, 132, 252, 36, 8},
    {IDC_CFG_HOTKEY_FIRST + 2, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 170, 250, 14, 11},
    {0xFFFF, DlgClass::kStatic, "挂卖价卖", SS_LEFT, 192, 252, 36, 8},
    {IDC_CFG_HOTKEY_FIRST + 3, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 230, 250, 14, 11},
    {0xFFFF, DlgClass::kStatic, "最新价买", SS_LEFT, 252, 252, 36, 8},
    {IDC_CFG_HOTKEY_FIRST + 4, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 290, 250, 14, 11},
    {0xFFFF, DlgClass::kStatic, "最新价卖", SS_LEFT, 312, 252, 36, 8},
    {IDC_CFG_HOTKEY_FIRST + 5, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 350, 250, 14, 11},
};

// "期货合约": the trading varieties with their order defaults; a double-click edits a row.
const DlgItemTemplate kCfgPzItems[] = {
    {IDC_CFG_VARIETY_LIST, DlgClass::kListCtrl, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP, 4, 4, 372, 264},
};

// "止盈止损设置": the order or position above its three exits; the trigger and quantity rows stay hidden.
const DlgItemTemplate kStopSetItems[] = {
    {IDC_STOP_INFO_LABEL, DlgClass::kStatic, "原开仓委托单", SS_LEFT, 8, 6, 100, 8},
    {IDC_STOP_INFO, DlgClass::kEdit, "", ES_MULTILINE | ES_READONLY, 8, 16, 200, 56},
    {IDC_STOP_TRIGGER_BOX, DlgClass::kCheckBox, "触发", kCheck, 8, 80, 44, 10},
    {IDC_STOP_TRIGGER_CMP, DlgClass::kComboBox, "", CBS_DROPDOWNLIST | WS_TABSTOP, 56, 79, 30, 60},
    {IDC_STOP_TRIGGER, DlgClass::kEdit, "", kNumber, 90, 79, 60, 12},
    {IDC_STOP_TRIGGER_SPIN, DlgClass::kSpin, "", kSpin, 150, 79, 10, 12},
    {IDC_STOP_TRIGGER_LABEL, DlgClass::kStatic, "触发价", SS_LEFT, 164, 81, 40, 8},
    {IDC_STOP_TRAILING_BOX, DlgClass::kCheckBox, "追踪止损&Z", kCheck, 8, 80, 60, 10},
    {IDC_STOP_TRAILING, DlgClass::kEdit, "", kNumber, 72, 79, 60, 12},
    {IDC_STOP_TRAILING_SPIN, DlgClass::kSpin, "", kSpin, 132, 79, 10, 12},
    {IDC_STOP_TRAILING_LABEL, DlgClass::kStatic, "止损价差", SS_LEFT, 146, 81, 40, 8},
    {IDC_STOP_LOSS_BOX, DlgClass::kCheckBox, "止损&S", kCheck, 8, 96, 60, 10},
    {IDC_STOP_LOSS, DlgClass::kEdit, "", kNumber, 72, 95, 60, 12},
    {IDC_STOP_LOSS_SPIN, DlgClass::kSpin, "", kSpin, 132, 95, 10, 12},
    {IDC_STOP_PROFIT_BOX, DlgClass::kCheckBox, "止盈&H", kCheck, 8, 112, 60, 10},
    {IDC_STOP_PROFIT, DlgClass::kEdit, "", kNumber, 72, 111, 60, 12},
    {IDC_STOP_PROFIT_SPIN, DlgClass::kSpin, "", kSpin, 132, 111, 10, 12},
    {0xFFFF, DlgClass::kStatic, "手数&V", SS_LEFT, 8, 130, 30, 8},
    {IDC_STOP_QUANTITY, DlgClass::kEdit, "", kNumber, 72, 128, 60, 12},
    {IDC_STOP_QUANTITY_SPIN, DlgClass::kSpin, "", kSpin, 132, 128, 10, 12},
    {kOk, DlgClass::kButton, "确 认", BS_DEFPUSHBUTTON | WS_TABSTOP, 20, 146, 50, 14},
    {kCancel, DlgClass::kButton, "取 消", WS_TABSTOP, 82, 146, 50, 14},
    {IDC_STOP_REMOVE, DlgClass::kButton, "撤 消", WS_TABSTOP, 144, 146, 50, 14},
};

}  // namespace

// An option's offset identifies it, not its place: the first row is IDC_CFG_OPTION_FIRST + 9, the
// second + 7. Offsets run 0-14 in the first range and 0-4 in the second and third, so rows may
// move but must keep their ids. The automatic cancel option is one sentence split over a check
// box, the seconds edit and a label. The two risk formulas run opposite ways: margin 20 on equity
// 100 gives 20% by the first and 5 by the second, where a lower figure is the riskier. Hot key n
// stands at x 50 + 60 * n, in caption order.
const DialogTemplate kTradeCfgBaseDialog = {IDD_TRADE_CFG_BASE, "基本", WS_CHILD, 380, 272, kCfgBaseItems, Count(kCfgBaseItems)};
// The list fills the page but for a margin of 4 on each side. A report list shows no columns until
// code inserts them, as the template can't carry any. LVS_SINGLESEL keeps an edit to one row, and
// LVS_SHOWSELALWAYS leaves that row marked while the focus is in another window.
const DialogTemplate kTradeCfgPzDialog = {IDD_TRADE_CFG_PZ, "期货合约", WS_CHILD, 380, 272, kCfgPzItems, Count(kCfgPzItems)};
// The trigger row and the trailing-stop row share y 80 and overlap, so showing the first means
// hiding the second. Trailing takes a price gap, as its label 止损价差 says. Each exit has its own
// check box, so they can be switched on independently. The & marks an Alt key: Alt+S reaches 止损
// and Alt+H 止盈. A label can't take focus, so &V on 手数 passes it to the next control, and that
// label must stay right before the quantity edit. 撤 消 has its own id and needs its own handler,
// apart from confirm and cancel.
const DialogTemplate kStopSetDialog = {IDD_STOP_SET, "止盈止损设置", WS_POPUP | WS_CAPTION | WS_SYSMENU, 216, 166, kStopSetItems,
                                       Count(kStopSetItems)};
