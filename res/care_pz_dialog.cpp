/*
 * Lays out the dialog that assigns contracts to the watched-variety slots, as a constant item
 * table and the template that points to it. The table runs column by column, not row by row, and
 * since item order is tab order, Tab passes the radios, then the combos, then the short names.
 * Codes, names and combo entries are blank here and have to be filled by other code.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/resource.h"
#include "res/resource_table_p.h"

namespace {

// WS_GROUP is left out on purpose of use: only the first radio adds it, which puts the four in one
// group where checking one clears the others. Adding it here would make each radio a group of its
// own.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
// In a template a combo's height includes the dropped list, which is why these are 80 high
// although the rows are only 16 apart.
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_TABSTOP;
// ES_AUTOHSCROLL lets a short name run past the 44-wide box; it sets no length limit.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;

// Four rows of radio (the contract entry), code, name, relative-contract combo and short name; the fourth stays disabled.
const DlgItemTemplate kCarePzItems[] = {
    {IDC_CARE_PZ_SLOT_FIRST, DlgClass::kRadio, "关注品种1", kRadio | WS_GROUP, 8, 20, 50, 12},
    {IDC_CARE_PZ_SLOT_FIRST + 1, DlgClass::kRadio, "关注品种2", kRadio, 8, 36, 50, 12},
    {IDC_CARE_PZ_SLOT_FIRST + 2, DlgClass::kRadio, "关注品种3", kRadio, 8, 52, 50, 12},
    {IDC_CARE_PZ_SLOT_FIRST + 3, DlgClass::kRadio, "关注品种4", kRadio | WS_DISABLED, 8, 68, 50, 12},
    {0, DlgClass::kStatic, "代码", 0, 62, 8, 40, 10},
    {0, DlgClass::kStatic, "名称", 0, 106, 8, 40, 10},
    {0, DlgClass::kStatic, "相对合约", 0, 150, 8, 40, 10},
    {0, DlgClass::kStatic, "简称", 0, 196, 8, 40, 10},
    {IDC_CARE_PZ_CODE_FIRST, DlgClass::kStatic, "", 0, 62, 22, 40, 10},
    {IDC_CARE_PZ_CODE_FIRST + 1, DlgClass::kStatic, "", 0, 62, 38, 40, 10},
    {IDC_CARE_PZ_CODE_FIRST + 2, DlgClass::kStatic, "", 0, 62, 54, 40, 10},
    {IDC_CARE_PZ_CODE_FIRST + 3, DlgClass::kStatic, "", WS_DISABLED, 62, 70, 40, 10},
    {IDC_CARE_PZ_NAME_FIRST, DlgClass::kStatic, "", 0, 106, 22, 40, 10},
    {IDC_CARE_PZ_NAME_FIRST + 1, DlgClass::kStatic, "", 0, 106, 38, 40, 10},
    {IDC_CARE_PZ_NAME_FIRST + 2, DlgClass::kStatic, "", 0, 106, 54, 40, 10},
    {IDC_CARE_PZ_NAME_FIRST + 3, DlgClass::kStatic, "", WS_DISABLED, 106, 70, 40, 10},
    {IDC_CARE_PZ_REL_FIRST, DlgClass::kComboBox, "", kCombo, 150, 20, 40, 80},
    {IDC_CARE_PZ_REL_FIRST + 1, DlgClass::kComboBox, "", kCombo, 150, 36, 40, 80},
    {IDC_CARE_PZ_REL_FIRST + 2, DlgClass::kComboBox, "", kCombo, 150, 52, 40, 80},
    {IDC_CARE_PZ_REL_FIRST + 3, DlgClass::kComboBox, "", kCombo | WS_DISABLED, 150, 68, 40, 80},
    {IDC_CARE_PZ_SHORT_FIRST, DlgClass::kEdit, "", kEdit, 196, 20, 44, 12},
    {IDC_CARE_PZ_SHORT_FIRST + 1, DlgClass::kEdit, "", kEdit, 196, 36, 44, 12},
    {IDC_CARE_PZ_SHORT_FIRST + 2, DlgClass::kEdit, "", kEdit, 196, 52, 44, 12},
    {IDC_CARE_PZ_SHORT_FIRST + 3, DlgClass::kEdit, "", kEdit | WS_DISABLED, 196, 68, 44, 12},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 130, 88, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 190, 88, 50, 14},
};

}  // namespace

// The controls of slot n use the column's FIRST id plus n and sit 16 * n below the first row: slot
// 3 has its radio at 20 + 48 = 68 and its code at 22 + 48 = 70. A further slot needs a free id in
// each column and room above the buttons at y 88.
const DialogTemplate kCarePzDialog = {IDD_CARE_PZ, "关注品种设置", WS_POPUP | WS_CAPTION | WS_SYSMENU, 250, 110,
                                      kCarePzItems, static_cast<int>(sizeof kCarePzItems / sizeof kCarePzItems[0])};
