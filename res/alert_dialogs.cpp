/*
 * Holds the layouts of the three alert dialogs: the list of hits, the settings and the price
 * entry. Each is a constant table of controls followed by a template that joins it with a dialog
 * id, title, style and size. The templates point into the tables, which live as long as the
 * program.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/alert_ids.h"
#include "res/resource_table_p.h"

namespace {

constexpr DWORD kList = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP;

// The list is as large as its dialog, 210 by 100, so the two sizes must change together.
const DlgItemTemplate kAlertListItems[] = {
    {IDC_ALERT_HITS, DlgClass::kListCtrl, "", kList, 0, 0, 210, 100},
};

// The buttons end at 284 + 50 = 334, which leaves a margin of 7 in the width of 341.
const DlgItemTemplate kAlertSettingsItems[] = {
    {IDC_ALERT_LIST, DlgClass::kListCtrl, "", kList, 7, 7, 270, 130},
    {IDC_ALERT_SET_PRICE, DlgClass::kButton, "预警价格", WS_TABSTOP, 284, 7, 50, 14},
    {IDC_ALERT_DELETE, DlgClass::kButton, "删除品种", WS_TABSTOP, 284, 25, 50, 14},
    {IDC_ALERT_CLEAR, DlgClass::kButton, "清空列表", WS_TABSTOP, 284, 43, 50, 14},
    {IDC_ALERT_ADD, DlgClass::kButton, "添加品种", WS_TABSTOP, 284, 61, 50, 14},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 284, 105, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 284, 123, 50, 14},
};

// Both labels share the id 0xFFFF, so neither can be told apart by id.
const DlgItemTemplate kAlertPriceItems[] = {
    {0xFFFF, DlgClass::kStatic, "上破价:", SS_RIGHT, 7, 9, 36, 8},
    {IDC_ALERT_UPPER, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 46, 7, 60, 12},
    {0xFFFF, DlgClass::kStatic, "下破价:", SS_RIGHT, 7, 27, 36, 8},
    {IDC_ALERT_LOWER, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 46, 25, 60, 12},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 7, 46, 48, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 60, 46, 48, 14},
};

template <size_t N>
constexpr int Count(const DlgItemTemplate (&)[N]) {
  // The length comes from the array's type, so added rows are counted and a plain pointer does not
  // compile.
  return static_cast<int>(N);
}

}  // namespace

const DialogTemplate kAlertListDialog = {IDD_PREDICT_ALERT_LIST, "条件预警", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                                         210, 100, kAlertListItems, Count(kAlertListItems)};
const DialogTemplate kAlertSettingsDialog = {IDD_PREDICT_ALERT, "预警设置", WS_POPUP | WS_CAPTION | WS_SYSMENU, 341, 144,
                                             kAlertSettingsItems, Count(kAlertSettingsItems)};
const DialogTemplate kAlertPriceDialog = {IDD_ALERT_PRICE, "修改预警价位", WS_POPUP | WS_CAPTION | WS_SYSMENU, 115, 67,
                                          kAlertPriceItems, Count(kAlertPriceItems)};
