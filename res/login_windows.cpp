/*
 * Lays out three windows: the quote login, the small progress window and the editor of the server
 * list. Each has an item table, private to this file, and a DialogTemplate that joins it with an
 * id, caption, window style and size. In the login window, Login and Cancel sit at the top right
 * but come last in the table, so Tab reaches them after the edits, the server list and the other
 * buttons.
 */
#include "platform/comm/server_list_dlg.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/login_ids.h"
#include "res/resource_table_p.h"

namespace {

// The order of the items is the order of the tab stops.
const DlgItemTemplate kQuoteLoginItems[] = {
    {0xFFFF, DlgClass::kStatic, "用户名:", SS_RIGHT, 8, 10, 40, 10},
    {IDC_LOGIN_USER, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 52, 8, 118, 13},
    {0xFFFF, DlgClass::kStatic, "密  码:", SS_RIGHT, 8, 27, 40, 10},
    {IDC_LOGIN_PASSWORD, DlgClass::kEdit, "", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP, 52, 25, 118, 13},
    {0xFFFF, DlgClass::kStatic, "行情主站:", SS_LEFT, 8, 44, 60, 10},
    {IDC_LOGIN_SERVERS, DlgClass::kListBox, "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 8, 56, 162, 96},
    {IDC_LOGIN_FIND_FASTEST, DlgClass::kButton, "找最快主站", WS_TABSTOP, 180, 56, 62, 14},
    {IDC_LOGIN_COMM_SETTINGS, DlgClass::kButton, "通讯设置", WS_TABSTOP, 180, 76, 62, 14},
    {IDC_LOGIN_PROXY, DlgClass::kButton, "代理服务器", WS_TABSTOP, 180, 96, 62, 14},
    {IDC_LOGIN_DECLARE, DlgClass::kButton, "免责声明", WS_TABSTOP, 180, 116, 62, 14},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "登录", BS_DEFPUSHBUTTON | WS_TABSTOP, 180, 8, 62, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 180, 25, 62, 14},
};

// Ids need to be unique only within one dialog: 1002 and 1007 here are also the proxy button and
// the user edit of the login window. The bar is a plain static, so its progress has to be shown by
// code that works on that control.
const DlgItemTemplate kProgressWndItems[] = {
    {IDC_PROGRESS_WND_BAR, DlgClass::kStatic, "", SS_LEFT, 10, 8, 180, 10},
    {IDC_PROGRESS_WND_HIDE, DlgClass::kButton, "隐藏", WS_TABSTOP, 75, 24, 50, 14},
};

// The three edits below the list hold the fields of one server. ES_NUMBER keeps typing in the port
// edit to digits but sets no range.
const DlgItemTemplate kCommServersItems[] = {
    {IDC_COMM_SERVER_LIST, DlgClass::kListBox, "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 8, 8, 160, 80},
    {0xFFFF, DlgClass::kStatic, "名称:", SS_RIGHT, 8, 96, 30, 10},
    {IDC_COMM_SERVER_NAME, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 42, 94, 126, 13},
    {0xFFFF, DlgClass::kStatic, "地址:", SS_RIGHT, 8, 113, 30, 10},
    {IDC_COMM_SERVER_ADDRESS, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 42, 111, 126, 13},
    {0xFFFF, DlgClass::kStatic, "端口:", SS_RIGHT, 8, 130, 30, 10},
    {IDC_COMM_SERVER_PORT, DlgClass::kEdit, "", ES_NUMBER | WS_TABSTOP, 42, 128, 50, 13},
    {IDC_COMM_SERVER_ADD, DlgClass::kButton, "添加", WS_TABSTOP, 176, 8, 52, 14},
    {IDC_COMM_SERVER_EDIT, DlgClass::kButton, "修改", WS_TABSTOP, 176, 26, 52, 14},
    {IDC_COMM_SERVER_REMOVE, DlgClass::kButton, "删除", WS_TABSTOP, 176, 44, 52, 14},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 176, 110, 52, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 176, 128, 52, 14},
};

// Takes the array by reference, so the compiler supplies N and rejects a pointer, for which a
// sizeof division would give a wrong count. The login table yields 12, the progress table 2.
template <size_t N>
constexpr int Count(const DlgItemTemplate (&)[N]) {
  return static_cast<int>(N);
}

}  // namespace

// BS_DEFPUSHBUTTON on the Login item makes Enter act as Login.
const DialogTemplate kQuoteLoginDialog = {IDD_QUOTE_LOGIN, "登录行情主站", WS_POPUP | WS_CAPTION | WS_SYSMENU, 250, 160,
                                          kQuoteLoginItems, Count(kQuoteLoginItems)};
// Without WS_SYSMENU the caption has no close box, which leaves the hide button as the visible way
// to dismiss the window.
const DialogTemplate kProgressWndDialog = {IDD_PROGRESS_WND, "", WS_POPUP | WS_CAPTION, 200, 44, kProgressWndItems,
                                           Count(kProgressWndItems)};
// Its id and its control ids are not in login_ids.h, unlike those of the two windows above.
const DialogTemplate kCommServersDialog = {IDD_COMM_SERVERS, "通讯设置", WS_POPUP | WS_CAPTION | WS_SYSMENU, 236, 150,
                                           kCommServersItems, Count(kCommServersItems)};
