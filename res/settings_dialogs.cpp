/*
 * Describes two small settings dialogs: row and column spacing, and the news category to follow.
 * The first takes typed digits, while the second takes its value from a menu bar and so names a
 * menu in its template.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/info_ids.h"
#include "res/resource_table_p.h"
#include "res/settings_ids.h"

namespace {

// ES_NUMBER keeps letters and signs out while typing but knows no range, so 99 can still be
// entered.
constexpr DWORD kNumber = ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP;

// The ranges 0-20 and 0-80 stand here as label text only; the edits carry no limit.
const DlgItemTemplate kSpacingItems[] = {
    {0, DlgClass::kStatic, "行间隔(0-20):", 0, 10, 12, 60, 10},
    {IDC_SPACING_ROW, DlgClass::kEdit, "", kNumber, 74, 10, 40, 12},
    {0, DlgClass::kStatic, "列间隔(0-80):", 0, 10, 32, 60, 10},
    {IDC_SPACING_COLUMN, DlgClass::kEdit, "", kNumber, 74, 30, 40, 12},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 54, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 76, 54, 50, 14},
};

// The category comes from the news popup lent to the menu bar; the edit only shows it.
const DlgItemTemplate kNewsCareItems[] = {
    {0, DlgClass::kStatic, "关注的信息分类(请选择上面的菜单):", 0, 7, 7, 160, 10},
    {IDC_NEWS_CATEGORY, DlgClass::kEdit, "", ES_AUTOHSCROLL | ES_READONLY, 7, 20, 157, 13},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 30, 44, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 92, 44, 50, 14},
};

}  // namespace

// Without a last member the template names no menu.
const DialogTemplate kSpacingDialog = {IDD_SPACING, "报价表/信息列表行列间隔设置", WS_POPUP | WS_CAPTION | WS_SYSMENU, 136, 76,
                                       kSpacingItems, static_cast<int>(sizeof kSpacingItems / sizeof kSpacingItems[0])};
// The last member names the menu bar from which the category is picked; the read-only edit depends
// on it.
const DialogTemplate kNewsCareDialog = {IDD_NEWS_CARE, "选择关注信息", WS_POPUP | WS_CAPTION | WS_SYSMENU, 171, 66, kNewsCareItems,
                                        static_cast<int>(sizeof kNewsCareItems / sizeof kNewsCareItems[0]),
                                        IDR_NEWS_DIALOG_MENU};
