/*
 * Lays out the dialog that asks for a date and hour range in which news titles are to be fetched,
 * and the one-item menu it carries. The dialog refers to its menu by resource id, not by pointer,
 * so the two definitions are joined through IDR_NEWS_DIALOG_MENU.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "res/info_ids.h"
#include "res/resource_table_p.h"

namespace {

// ES_NUMBER limits typing to digits; it does not limit the value to the hours of a day.
constexpr DWORD kHour = ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP;

// The end row repeats the start row 22 units lower (43 and 65), and labels sit 2 units below the
// top of their field to line up with its text. Across a row, the date ends at 50 + 64 = 114, the
// hour box runs from 118 to 140 and its unit label starts at 144.
const DlgItemTemplate kNewsSupplyItems[] = {
    {0, DlgClass::kStatic, "待补充的信息分类(请选择上面的菜单):", 0, 7, 7, 160, 10},
    {IDC_NEWS_CATEGORY, DlgClass::kEdit, "", ES_AUTOHSCROLL | ES_READONLY, 7, 20, 157, 13},
    {0, DlgClass::kStatic, "开始   日期", 0, 7, 45, 42, 10},
    {IDC_NEWS_SUPPLY_START_DATE, DlgClass::kDateTime, "", WS_TABSTOP, 50, 43, 64, 13},
    {IDC_NEWS_SUPPLY_START_HOUR, DlgClass::kEdit, "", kHour, 118, 43, 22, 13},
    {0, DlgClass::kStatic, "小时", 0, 144, 45, 20, 10},
    {0, DlgClass::kStatic, "结束   日期", 0, 7, 67, 42, 10},
    {IDC_NEWS_SUPPLY_END_DATE, DlgClass::kDateTime, "", WS_TABSTOP, 50, 65, 64, 13},
    {IDC_NEWS_SUPPLY_END_HOUR, DlgClass::kEdit, "", kHour, 118, 65, 22, 13},
    {0, DlgClass::kStatic, "小时", 0, 144, 67, 20, 10},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "补充信息标题", BS_DEFPUSHBUTTON | WS_TABSTOP, 18, 100, 64, 16},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 96, 100, 56, 16},
};

// A placeholder until the news popup is lent in front of it.
const MenuItemTemplate kNewsDialogMenuItems[] = {
    {MF_STRING | MF_GRAYED, 0, "  "},
};

}  // namespace

// The last field must equal the id of the menu template below.
const DialogTemplate kNewsSupplyDialog = {IDD_NEWS_SUPPLY, "信息标题补充", WS_POPUP | WS_CAPTION | WS_SYSMENU, 171, 130,
                                          kNewsSupplyItems,
                                          static_cast<int>(sizeof kNewsSupplyItems / sizeof kNewsSupplyItems[0]),
                                          IDR_NEWS_DIALOG_MENU};
const MenuTemplate kNewsDialogMenu = {IDR_NEWS_DIALOG_MENU, kNewsDialogMenuItems,
                                      static_cast<int>(sizeof kNewsDialogMenuItems / sizeof kNewsDialogMenuItems[0])};
