#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "res/info_ids.h"
#include "res/resource_table_p.h"

namespace {

// The list across the top (shrunk to nothing until a list is shown), the page and the plain text
// below it in one place; the hidden buttons take Enter and Esc.
const DlgItemTemplate kInfoItems[] = {
    {IDC_INFO_LIST, DlgClass::kListBox, "", WS_TABSTOP | WS_VSCROLL, 0, 0, 346, 60},
    {IDC_INFO_BROWSER, DlgClass::kBrowser, "", WS_TABSTOP | WS_VSCROLL, 0, 0, 346, 242},
    {IDC_INFO_TEXT, DlgClass::kRichEdit, "", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 0, 346, 242},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON, 0, 0, 0, 0},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", 0, 0, 0, 0, 0},
};

const MenuItemTemplate kInfoMenuItems[] = {
    {MF_STRING, ID_INFO_PRINT, "打印"},
    {MF_STRING, ID_INFO_PREVIOUS, "前条"},
    {MF_STRING, ID_INFO_NEXT, "后条"},
};

}  // namespace

const DialogTemplate kInfoDialog = {IDD_INFO, "", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX,
                                    346, 242, kInfoItems, static_cast<int>(sizeof kInfoItems / sizeof kInfoItems[0]),
                                    IDR_INFO_MENU};
const MenuTemplate kInfoMenu = {IDR_INFO_MENU, kInfoMenuItems, static_cast<int>(sizeof kInfoMenuItems / sizeof kInfoMenuItems[0])};
