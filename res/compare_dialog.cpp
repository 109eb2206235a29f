/*
 * Lays out the dialog that combines contracts into a ratio or a spread, with a list of stored
 * combinations beside it. Contracts are lettered A, B, D and E because C stands for the result in
 * the formula captions. Three radio groups, for the contract entry, the formula and the period,
 * are independent of one another. As everywhere in these tables, the rows are constant data and
 * the contract labels start blank.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/compare_ids.h"
#include "res/resource_table_p.h"

namespace {

// A new group starts at each radio that adds WS_GROUP: contract A, ratio and the one-minute
// period. Radios added later must stay inside their run of rows, or checking them clears a choice
// of another group.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_TABSTOP;
// There is no ES_NUMBER, so the two factor edits accept a decimal point or a minus sign, and also
// text that is no number. With 2 and 5 entered, A = 100 and B = 150 give C = 100 x 2 - 150 + 5 =
// 55 by the captions.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;
// LVS_SINGLESEL allows at most one selected record, and LVS_SHOWSELALWAYS keeps it marked when the
// focus moves on to a button.
constexpr DWORD kList = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP | WS_BORDER;

// Ids of the contract rows are FIRST + 0 to 3, and entries 1295-1298 are followed at once by names
// from 1299, so a fifth contract would clash. The period radios are not in id order: the screen
// starts with 1156, goes on with 1151 to 1155 and ends with 1148 to 1150, so a period cannot be
// taken from its id by subtraction.
const DlgItemTemplate kArbitrageItems[] = {
    {IDC_COMP_ENTRY_FIRST, DlgClass::kRadio, "合约A", kRadio | WS_GROUP, 8, 10, 40, 12},
    {IDC_COMP_ENTRY_FIRST + 1, DlgClass::kRadio, "合约B", kRadio, 8, 26, 40, 12},
    {IDC_COMP_ENTRY_FIRST + 2, DlgClass::kRadio, "合约D", kRadio, 8, 42, 40, 12},
    {IDC_COMP_ENTRY_FIRST + 3, DlgClass::kRadio, "合约E", kRadio, 8, 58, 40, 12},
    {IDC_COMP_CODE_FIRST, DlgClass::kStatic, "", 0, 50, 12, 40, 10},
    {IDC_COMP_CODE_FIRST + 1, DlgClass::kStatic, "", 0, 50, 28, 40, 10},
    {IDC_COMP_CODE_FIRST + 2, DlgClass::kStatic, "", 0, 50, 44, 40, 10},
    {IDC_COMP_CODE_FIRST + 3, DlgClass::kStatic, "", 0, 50, 60, 40, 10},
    {IDC_COMP_NAME_FIRST, DlgClass::kStatic, "", 0, 92, 12, 50, 10},
    {IDC_COMP_NAME_FIRST + 1, DlgClass::kStatic, "", 0, 92, 28, 50, 10},
    {IDC_COMP_NAME_FIRST + 2, DlgClass::kStatic, "", 0, 92, 44, 50, 10},
    {IDC_COMP_NAME_FIRST + 3, DlgClass::kStatic, "", 0, 92, 60, 50, 10},
    {IDC_COMP_RELATIVE_FIRST, DlgClass::kComboBox, "", kCombo, 146, 10, 44, 100},
    {IDC_COMP_RELATIVE_FIRST + 1, DlgClass::kComboBox, "", kCombo, 146, 26, 44, 100},
    {IDC_COMP_RELATIVE_FIRST + 2, DlgClass::kComboBox, "", kCombo, 146, 42, 44, 100},
    {IDC_COMP_RELATIVE_FIRST + 3, DlgClass::kComboBox, "", kCombo, 146, 58, 44, 100},
    {IDC_COMP_RATIO, DlgClass::kRadio, "比价", kRadio | WS_GROUP, 8, 80, 40, 12},
    {0, DlgClass::kStatic, "比价: 合约C = 合约A / 合约B", 0, 50, 82, 140, 10},
    {IDC_COMP_SPREAD, DlgClass::kRadio, "差价 (分析中可通过F5切换)", kRadio, 8, 96, 110, 12},
    {0, DlgClass::kStatic, "差价: 合约C = 合约A x", 0, 8, 114, 80, 10},
    {IDC_COMP_K1, DlgClass::kEdit, "", kEdit, 88, 112, 34, 12},
    {0, DlgClass::kStatic, "- 合约B +", 0, 126, 114, 34, 10},
    {IDC_COMP_K2, DlgClass::kEdit, "", kEdit, 160, 112, 34, 12},
    {IDC_COMP_PERIOD_MIN1, DlgClass::kRadio, "分钟即时", kRadio | WS_GROUP, 8, 134, 46, 12},
    {IDC_COMP_PERIOD_MIN5, DlgClass::kRadio, "5分钟", kRadio, 56, 134, 42, 12},
    {IDC_COMP_PERIOD_MIN5 + 1, DlgClass::kRadio, "15分钟", kRadio, 100, 134, 46, 12},
    {IDC_COMP_PERIOD_MIN5 + 2, DlgClass::kRadio, "30分钟", kRadio, 148, 134, 46, 12},
    {IDC_COMP_PERIOD_MIN5 + 3, DlgClass::kRadio, "60分钟", kRadio, 8, 150, 46, 12},
    {IDC_COMP_PERIOD_MIN120, DlgClass::kRadio, "120分钟", kRadio, 56, 150, 46, 12},
    {IDC_COMP_PERIOD_DAY, DlgClass::kRadio, "日", kRadio, 8, 166, 30, 12},
    {IDC_COMP_PERIOD_DAY + 1, DlgClass::kRadio, "周", kRadio, 56, 166, 30, 12},
    {IDC_COMP_PERIOD_MONTH, DlgClass::kRadio, "月", kRadio, 100, 166, 30, 12},
    {0, DlgClass::kStatic, "经典套利记录", 0, 204, 4, 80, 10},
    {IDC_COMP_LIST, DlgClass::kListCtrl, "", kList, 204, 16, 144, 150},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确认", BS_DEFPUSHBUTTON | WS_TABSTOP, 150, 190, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 210, 190, 50, 14},
    {IDC_COMP_DELETE, DlgClass::kButton, "删除套利记录", WS_TABSTOP, 280, 190, 68, 14},
};

}  // namespace

// The record list and the delete button both end at 348 (204 + 144, 280 + 68), which leaves 7 of
// the width of 355.
const DialogTemplate kArbitrageAnalysisDialog = {IDD_ARBITRAGE_ANALYSIS, "多合约分析(套利分析)",
                                                 WS_POPUP | WS_CAPTION | WS_SYSMENU, 355, 214, kArbitrageItems,
                                                 static_cast<int>(sizeof kArbitrageItems / sizeof kArbitrageItems[0])};
