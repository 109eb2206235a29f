#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/block_ids.h"
#include "res/resource_table_p.h"

namespace {

const DlgItemTemplate kBlockNameItems[] = {
    {IDC_BLOCK_NAME_LABEL, DlgClass::kStatic, "输入板块名称", SS_LEFT, 8, 10, 56, 10},
    {IDC_BLOCK_NAME, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 66, 8, 90, 13},
    {IDC_BLOCK_HOT_KEY_LABEL, DlgClass::kStatic, "热键", SS_LEFT, 8, 28, 56, 10},
    {IDC_BLOCK_HOT_KEY, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 66, 26, 90, 13},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 46, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 100, 46, 50, 14},
};

}  // namespace

const DialogTemplate kBlockNameDialog = {IDD_BLOCK_NAME, "板块名称", WS_POPUP | WS_CAPTION | WS_SYSMENU, 166, 66,
                                         kBlockNameItems, static_cast<int>(sizeof kBlockNameItems / sizeof kBlockNameItems[0])};
