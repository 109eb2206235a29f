/*
 * Holds the layouts of two block dialogs: a small prompt for a block name and a larger window for
 * editing blocks. Each is a constant table of controls followed by a template that carries its
 * title, style, size and item count. The name edit has the same id in both tables, which works
 * because ids need to be unique only within one dialog.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/block_ids.h"
#include "res/resource_table_p.h"

namespace {

// The hot key caption has an id of its own, so code can reach the caption and its edit as a pair
// and hide both. No style in these rows hides them.
const DlgItemTemplate kBlockNameItems[] = {
    {IDC_BLOCK_NAME_LABEL, DlgClass::kStatic, "输入板块名称", SS_LEFT, 8, 10, 56, 10},
    {IDC_BLOCK_NAME, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 66, 8, 90, 13},
    {IDC_BLOCK_HOT_KEY_LABEL, DlgClass::kStatic, "热键", SS_LEFT, 8, 28, 56, 10},
    {IDC_BLOCK_HOT_KEY, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 66, 26, 90, 13},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 46, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 100, 46, 50, 14},
};

// The combo's height of 120 covers its dropped list, so it does not collide with the list box at y
// 26. LBS_NOTIFY makes the list report selection changes and double clicks to the dialog. The
// selector edit may be left blank, which its first note gives a meaning of its own, so a reader
// must tell blank from a number.
const DlgItemTemplate kBlockSetItems[] = {
    {IDC_BLOCK_SET_COMBO, DlgClass::kComboBox, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 8, 8, 110, 120},
    {IDC_BLOCK_SET_LIST, DlgClass::kListBox, "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 8, 26, 110, 178},
    {IDC_BLOCK_NAME, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 126, 8, 70, 13},
    {IDC_BLOCK_SET_CREATE, DlgClass::kButton, "新建确认", WS_TABSTOP, 200, 8, 50, 14},
    {IDC_BLOCK_SET_RENAME, DlgClass::kButton, "板块改名", WS_TABSTOP, 126, 30, 124, 14},
    {IDC_BLOCK_SET_CLEAR, DlgClass::kButton, "清空当前板块", WS_TABSTOP, 126, 50, 124, 14},
    {IDC_BLOCK_SET_DELETE, DlgClass::kButton, "删除当前板块", WS_TABSTOP, 126, 70, 124, 14},
    {IDC_BLOCK_SET_SAVE, DlgClass::kButton, "保存当前板块", WS_TABSTOP, 126, 90, 124, 14},
    {IDC_BLOCK_SET_SELECTOR_GROUP, DlgClass::kGroupBox, "相对合约或全部合约", BS_GROUPBOX, 126, 110, 124, 74},
    {IDC_BLOCK_SET_SELECTOR, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 132, 124, 40, 13},
    {IDC_BLOCK_SET_SELECTOR_NOTE1, DlgClass::kStatic, "注:空为非相对合约", SS_LEFT, 132, 142, 112, 10},
    {IDC_BLOCK_SET_SELECTOR_NOTE2, DlgClass::kStatic, "255 为全部合约", SS_LEFT, 132, 154, 112, 10},
    {IDC_BLOCK_SET_SELECTOR_NOTE3, DlgClass::kStatic, "240 为主力合约", SS_LEFT, 132, 166, 112, 10},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "返回", WS_TABSTOP, 126, 190, 124, 14},
};

}  // namespace

// Both edits end at 156 (66 + 90), so the width of 166 leaves 10 on the right.
const DialogTemplate kBlockNameDialog = {IDD_BLOCK_NAME, "板块名称", WS_POPUP | WS_CAPTION | WS_SYSMENU, 166, 66,
                                         kBlockNameItems, static_cast<int>(sizeof kBlockNameItems / sizeof kBlockNameItems[0])};

// List box and return button both end at y 204 (26 + 178, 190 + 14); moving one means moving the
// other to keep the bottom edge level.
const DialogTemplate kBlockSetDialog = {IDD_BLOCK_SET, "板块设定", WS_POPUP | WS_CAPTION | WS_SYSMENU, 258, 212,
                                        kBlockSetItems, static_cast<int>(sizeof kBlockSetItems / sizeof kBlockSetItems[0])};
