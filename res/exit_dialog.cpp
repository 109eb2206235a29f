/*
 * Lays out the exit question, whose three buttons tell leaving, saving first and staying apart by
 * id.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/resource.h"
#include "res/resource_table_p.h"

namespace {

// The download warning is always part of the template, so showing it only when it applies is up to
// the code that opens the dialog.
const DlgItemTemplate kExitItems[] = {
    {IDC_EXIT_QUESTION, DlgClass::kStatic, "您确定要退出系统吗?", SS_LEFT, 10, 8, 170, 10},
    {IDC_EXIT_DOWNLOAD_WARNING, DlgClass::kStatic, "警告:后台下载未完成!", SS_LEFT, 10, 20, 170, 10},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "退出", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 34, 50, 14},
    {IDC_EXIT_SAVE, DlgClass::kButton, "保存后退出", WS_TABSTOP, 65, 34, 60, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 130, 34, 50, 14},
};

}  // namespace

const DialogTemplate kExitDialog = {IDD_EXIT, "退出确认", WS_POPUP | WS_CAPTION | WS_SYSMENU, 190, 56, kExitItems,
                                    static_cast<int>(sizeof kExitItems / sizeof kExitItems[0])};
