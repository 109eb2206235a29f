/*
 * Defines three windows that show text: a resizable message box, a bare hint popup and the about
 * box. Their texts are fixed in the item arrays or left empty to be set on the live control by its
 * id.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/message_ids.h"
#include "res/resource_table_p.h"

namespace {

// Read-only text can still be selected and copied. Without WS_TABSTOP, Tab passes it by.
constexpr DWORD kTextStyle = ES_MULTILINE | ES_READONLY | WS_VSCROLL;

const DlgItemTemplate kRichMsgItems[] = {
    {IDC_RICHMSG_TEXT, DlgClass::kEdit, "", kTextStyle, 0, 0, 260, 145},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确 认", BS_DEFPUSHBUTTON | WS_TABSTOP, 105, 146, 50, 12},
};

// The mask takes the scroll bar off, as the text fills the whole 120x60 popup.
const DlgItemTemplate kHintItems[] = {
    {IDC_HINT_TEXT, DlgClass::kEdit, "", kTextStyle & ~WS_VSCROLL, 0, 0, 120, 60},
};

// With SS_BITMAP the text names a bitmap resource, here number 311.
const DlgItemTemplate kAboutItems[] = {
    {IDC_ABOUT_LOGO, DlgClass::kStatic, "#311", SS_BITMAP, 12, 12, 24, 24},
    {0xFFFF, DlgClass::kStatic, "朔禾行情交易终端", SS_LEFT, 50, 10, 180, 10},
    {IDC_ABOUT_VERSION, DlgClass::kStatic, "", SS_LEFT, 50, 24, 180, 10},
    {IDC_ABOUT_REQUIREMENT, DlgClass::kStatic, "", SS_LEFT, 50, 38, 180, 10},
    {IDC_ABOUT_MAKER, DlgClass::kStatic, "朔禾软件 版权所有", SS_LEFT, 50, 52, 180, 10},
    {IDC_ABOUT_SUPPORT, DlgClass::kStatic, "技术支持请联系您的期货公司", SS_LEFT, 50, 66, 180, 10},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 95, 86, 50, 14},
};

// Accepts real arrays only; a pointer fails to compile.
template <size_t N>
constexpr int Count(const DlgItemTemplate (&)[N]) {
  return static_cast<int>(N);
}

}  // namespace

const DialogTemplate kRichMsgDialog = {IDD_RICHMSG, "", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                                       260, 160, kRichMsgItems, Count(kRichMsgItems)};
const DialogTemplate kHintPopupDialog = {IDD_HINT_POPUP, "", WS_POPUP, 120, 60, kHintItems,
                                         Count(kHintItems)};
const DialogTemplate kAboutDialog = {IDD_ABOUTBOX, "关于", WS_POPUP | WS_CAPTION | WS_SYSMENU, 240, 108, kAboutItems,
                                     Count(kAboutItems)};
