// The proxy settings dialog and the list chooser.
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/login_ids.h"
#include "res/resource_table_p.h"

namespace {

// BS_AUTORADIOBUTTON clears the other buttons of the same group when one is chosen, so no code is
// needed to keep the choice single.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
// The unnamed namespace keeps this name apart from the kEdit constants of other sources.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;

// WS_GROUP on the first radio starts the group, and the four after it must go without it to stay
// in that group. The offset of a radio from IDC_PROXY_TYPE_FIRST gives its proxy type, and the
// last one is written as IDC_PROXY_TYPE_LAST. The port box lacks ES_AUTOHSCROLL, so typing stops
// when its width of 40 units is full.
const DlgItemTemplate kProxySetItems[] = {
    {IDC_PROXY_TYPE_FIRST, DlgClass::kRadio, "不通过代理服务器访问", kRadio | WS_GROUP, 10, 8, 220, 12},
    {IDC_PROXY_TYPE_FIRST + 1, DlgClass::kRadio, "SOCKET4 (若选该项,主站地址请选用数字IP地址)", kRadio, 10, 22, 220, 12},
    {IDC_PROXY_TYPE_FIRST + 2, DlgClass::kRadio, "SOCKET5", kRadio, 10, 36, 220, 12},
    {IDC_PROXY_TYPE_FIRST + 3, DlgClass::kRadio, "HTTP/1.0代理服务器", kRadio, 10, 50, 220, 12},
    {IDC_PROXY_TYPE_LAST, DlgClass::kRadio, "HTTP/1.1代理服务器", kRadio, 10, 64, 220, 12},
    {0xFFFF, DlgClass::kStatic, "地址:", SS_RIGHT, 8, 84, 36, 10},
    {IDC_PROXY_HOST, DlgClass::kEdit, "", kEdit, 48, 82, 110, 13},
    {0xFFFF, DlgClass::kStatic, "端口:", SS_RIGHT, 162, 84, 24, 10},
    {IDC_PROXY_PORT, DlgClass::kEdit, "", ES_NUMBER | WS_TABSTOP, 190, 82, 40, 13},
    {0xFFFF, DlgClass::kStatic, "用户名:", SS_RIGHT, 8, 102, 36, 10},
    {IDC_PROXY_USER, DlgClass::kEdit, "", kEdit, 48, 100, 110, 13},
    {0xFFFF, DlgClass::kStatic, "密码:", SS_RIGHT, 8, 120, 36, 10},
    {IDC_PROXY_PASSWORD, DlgClass::kEdit, "", ES_PASSWORD | kEdit, 48, 118, 110, 13},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 120, 140, 52, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 178, 140, 52, 14},
};

// LBS_NOTIFY makes the list tell the dialog about selection changes and double-clicks; without it
// the parent would hear of neither.
const DlgItemTemplate kSelectListItems[] = {
    {IDC_SELECT_LIST, DlgClass::kListBox, "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 8, 8, 160, 100},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 60, 114, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 118, 114, 50, 14},
};

// Accepts real arrays only, so the count cannot drift from the rows or be taken from a pointer.
template <size_t N>
constexpr int Count(const DlgItemTemplate (&)[N]) {
  return static_cast<int>(N);
}

}  // namespace

// The last button row ends at 140 + 14 = 154 and the right edge at 230, which leaves margins of 8
// and 10.
const DialogTemplate kProxySetDialog = {IDD_PROXY_SET, "代理服务器设置", WS_POPUP | WS_CAPTION | WS_SYSMENU, 240, 162,
                                        kProxySetItems, Count(kProxySetItems)};
const DialogTemplate kSelectListDialog = {IDD_SELECT_LIST, "请选择", WS_POPUP | WS_CAPTION | WS_SYSMENU, 176, 136,
                                          kSelectListItems, Count(kSelectListItems)};
