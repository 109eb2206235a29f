/*
 * Defines the window shown while connecting and the popup menu of the followed varieties. Both are
 * constant tables whose templates carry an entry count taken from the array itself, so a new row
 * needs no other change here.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "res/resource_table_p.h"
#include "res/session_ids.h"

namespace {

// Text and bar share the left edge 10 and width 180, leaving equal margins in the 200-wide window.
const DlgItemTemplate kConnectProgressItems[] = {
    {IDC_CONNECT_PROGRESS_TEXT, DlgClass::kStatic, "", SS_LEFT, 10, 10, 180, 10},
    {IDC_CONNECT_PROGRESS_BAR, DlgClass::kProgress, "", 0, 10, 26, 180, 8},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 75, 42, 50, 14},
};

// One popup: the menu is shown by its first submenu.
const MenuItemTemplate kCarePzMenuItems[] = {
    {MF_POPUP, 0, "关注品种"},
    {MF_STRING, ID_CARE_PZ_SETTINGS, "关注品种设置"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_CARE_PZ_AS_CONTRACT_A, "选为合约A(套利等)"},
    {MF_STRING, ID_CARE_PZ_AS_CONTRACT_B, "选为合约B(套利等)"},
    {MF_END, 0, nullptr},
};

}  // namespace

// No WS_SYSMENU, so the caption has no close box and 取消 is the visible way out.
const DialogTemplate kConnectProgressDialog = {
    IDD_CONNECT_PROGRESS, "连接到主站", WS_POPUP | WS_CAPTION, 200, 62, kConnectProgressItems,
    static_cast<int>(sizeof kConnectProgressItems / sizeof kConnectProgressItems[0])};
// The count is 6, because the separator and the closing MF_END are entries too.
const MenuTemplate kCarePzMenu = {IDR_CARE_PZ_MENU, kCarePzMenuItems,
                                  static_cast<int>(sizeof kCarePzMenuItems / sizeof kCarePzMenuItems[0])};
