/*
 * Describes the trade panel's bar as constant data: an array of control rows (id, class, caption,
 * style, place, size) and a dialog record that carries the array with its length. Nothing here
 * runs or reacts; other code reaches the controls by id. Some rows share ground, 退出 and 买 both
 * starting at x 352, so the places don't tell which controls show together.
 */
#include "platform/ui/controls.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/wm.h"
#include "res/resource_table_p.h"
#include "res/trade_bar_ids.h"

namespace {

// Names no button type, which means a plain push button (type 0), so 买 and 卖 can add BS_OWNERDRAW
// to it.
constexpr DWORD kPush = WS_TABSTOP;
// Button types are values, not flags: BS_AUTOCHECKBOX (3) | BS_AUTORADIOBUTTON (9) gives 11, which
// is BS_OWNERDRAW. Combine a type only with non-type styles.
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// Checking an auto radio clears the others of its group. WS_GROUP on the first filter row starts
// that group, so the three rows must stay adjacent and in order.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;

// Where the controls stand before the panel's first layout moves them; the one-click strip keeps
// its x right of the tabs' captions.
const DlgItemTemplate kTradeBarItems[] = {
    {IDC_TB_TABS, DlgClass::kTabCtrl, "Tab1", WS_TABSTOP, 4, 4, 592, 100},
    {IDC_TB_FIRST_BUTTON, DlgClass::kButton, "多帐户", kPush, 420, 2, 34, 12},
    {IDC_TB_REFRESH, DlgClass::kButton, "刷新", kPush, 458, 2, 30, 12},
    {IDC_TB_SETTINGS, DlgClass::kButton, "设置", kPush, 492, 2, 30, 12},
    {IDC_TB_THIRD_BUTTON, DlgClass::kButton, "套利", kPush, 386, 2, 30, 12},
    {IDC_TB_FOURTH_BUTTON, DlgClass::kButton, "退出", kPush, 352, 2, 30, 12},
    {IDC_TB_ONECLICK_BUY, DlgClass::kButton, "买", BS_OWNERDRAW | kPush, 352, 2, 22, 12},
    {IDC_TB_ONECLICK_SELL, DlgClass::kButton, "卖", BS_OWNERDRAW | kPush, 376, 2, 22, 12},
    {IDC_TB_PRICE_MODE, DlgClass::kButton, "对价", kPush, 400, 2, 24, 12},
    {IDC_TB_ONECLICK, DlgClass::kCheckBox, "一键", kCheck, 318, 3, 30, 10},
    {IDC_TB_OVER_PRICE, DlgClass::kCheckBox, "超", kCheck, 434, 3, 22, 10},
    {IDC_TB_ONECLICK_NAME, DlgClass::kStatic, "", SS_RIGHT, 300, 4, 50, 8},
    {IDC_TB_LOTS, DlgClass::kEdit, "", ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP, 458, 2, 20, 12},
    {IDC_TB_BUY_SPIN, DlgClass::kSpin, "", 0, 426, 2, 8, 12},
    {IDC_TB_SELL_SPIN, DlgClass::kSpin, "", 0, 478, 2, 8, 12},
    {IDC_TB_ACCOUNT, DlgClass::kStatic, "", SS_LEFT | SS_NOTIFY, 526, 4, 70, 8},
    {IDC_TB_FILTER_FIRST, DlgClass::kRadio, "全部", kRadio | WS_GROUP, 120, 16, 30, 10},
    {IDC_TB_FILTER_FIRST + 1, DlgClass::kRadio, "可撤", kRadio, 152, 16, 30, 10},
    {IDC_TB_FILTER_FIRST + 2, DlgClass::kRadio, "不可撤", kRadio, 184, 16, 36, 10},
    {IDC_TB_MESSAGE, DlgClass::kRichEdit, "", WS_DISABLED, 4, 106, 592, 10},
};

}  // namespace

// The length is worked out from the array, 20 rows as it stands, so a new row needs no change
// here.
const DialogTemplate kTradeBarDialog = {IDD_TRADE_BAR, "交易管理", WS_CHILD, 600, 120, kTradeBarItems,
                                        static_cast<int>(sizeof kTradeBarItems / sizeof kTradeBarItems[0])};
