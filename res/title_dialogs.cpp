/*
 * Describes the column-set editor and the small dialog that asks for a new set name. The editor
 * places the available fields on the left, the chosen ones on the right and the moving buttons
 * between them, with commands for whole sets in the last column.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/resource_table_p.h"
#include "res/title_ids.h"

namespace {

// The left list allows extended selection, so several fields can be marked at once and its
// selection is read as a set; the right list has a single selection, which suits moving one field
// up or down. Neither has LBS_SORT, so rows keep the order they are inserted in. The combo box
// height of 120 covers its dropped list, which is why it overlaps the lists below.
const DlgItemTemplate kTitleSetItems[] = {
    {IDC_TITLE_SETS, DlgClass::kComboBox, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 8, 8, 110, 120},
    {IDC_TITLE_AVAILABLE, DlgClass::kListBox, "", LBS_NOTIFY | LBS_EXTENDEDSEL | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 8, 26,
     100, 170},
    {IDC_TITLE_CHOOSE, DlgClass::kButton, "  选中->", WS_TABSTOP, 114, 60, 50, 14},
    {IDC_TITLE_REMOVE, DlgClass::kButton, "<-移出  ", WS_TABSTOP, 114, 80, 50, 14},
    {IDC_TITLE_UP, DlgClass::kButton, "前移", WS_TABSTOP, 114, 110, 50, 14},
    {IDC_TITLE_DOWN, DlgClass::kButton, "后移", WS_TABSTOP, 114, 130, 50, 14},
    {IDC_TITLE_CHOSEN, DlgClass::kListBox, "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 170, 26, 100, 170},
    {IDC_TITLE_NEW_NAME, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 278, 26, 70, 13},
    {IDC_TITLE_ADD, DlgClass::kButton, "增加新抬头", WS_TABSTOP, 278, 44, 70, 14},
    {IDC_TITLE_DELETE, DlgClass::kButton, "删除抬头", WS_TABSTOP, 278, 70, 70, 14},
    {IDC_TITLE_SAVE, DlgClass::kButton, "保存设定", WS_TABSTOP, 278, 96, 70, 14},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 278, 162, 70, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 278, 182, 70, 14},
};

// The label has an id of its own, so its text can be reached at run time.
const DlgItemTemplate kTitleSaveAsItems[] = {
    {IDC_TITLE_SAVE_AS_LABEL, DlgClass::kStatic, "新抬头名称", SS_LEFT, 8, 10, 50, 10},
    {IDC_TITLE_SAVE_AS_NAME, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 8, 90, 13},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 34, 30, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 94, 30, 50, 14},
};

}  // namespace

// Both lists and the cancel button end at 196, 8 units above the bottom edge.
const DialogTemplate kTitleSetDialog = {IDD_TITLE_SET, "抬头字段设置", WS_POPUP | WS_CAPTION | WS_SYSMENU, 356, 204,
                                        kTitleSetItems, static_cast<int>(sizeof kTitleSetItems / sizeof kTitleSetItems[0])};

const DialogTemplate kTitleSaveAsDialog = {IDD_TITLE_SAVE_AS, "抬头另存为", WS_POPUP | WS_CAPTION | WS_SYSMENU, 160, 52,
                                           kTitleSaveAsItems,
                                           static_cast<int>(sizeof kTitleSaveAsItems / sizeof kTitleSaveAsItems[0])};
