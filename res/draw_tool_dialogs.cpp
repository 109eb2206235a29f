/*
 * Lays out two dialogs for the chart drawing tools: one chooses which tools stay in use after a
 * drawing, the other takes the text, size and colour of a note. Both end in the usual OK and
 * Cancel, with OK as the default button.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/draw_tool_ids.h"
#include "res/resource_table_p.h"

namespace {

constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;

// The seven boxes take consecutive ids, 1132 + 0 to 1132 + 6 = 1138, which is IDC_DRAW_STAY_LAST.
// Keep their order in step with the list beside IDC_DRAW_STAY_FIRST, and move the last id when
// adding one.
const DlgItemTemplate kDrawToolSetItems[] = {
    {0xFFFF, DlgClass::kGroupBox, "可连续使用工具", 0, 8, 6, 184, 66},
    {IDC_DRAW_STAY_FIRST + 0, DlgClass::kCheckBox, "线段", kCheck, 18, 20, 50, 10},
    {IDC_DRAW_STAY_FIRST + 1, DlgClass::kCheckBox, "直线", kCheck, 74, 20, 50, 10},
    {IDC_DRAW_STAY_FIRST + 2, DlgClass::kCheckBox, "射线", kCheck, 130, 20, 50, 10},
    {IDC_DRAW_STAY_FIRST + 3, DlgClass::kCheckBox, "矩形", kCheck, 18, 36, 50, 10},
    {IDC_DRAW_STAY_FIRST + 4, DlgClass::kCheckBox, "圆和椭圆", kCheck, 74, 36, 54, 10},
    {IDC_DRAW_STAY_FIRST + 5, DlgClass::kCheckBox, "上涨标记", kCheck, 130, 36, 54, 10},
    {IDC_DRAW_STAY_FIRST + 6, DlgClass::kCheckBox, "下跌标记", kCheck, 18, 52, 54, 10},
    {0xFFFF, DlgClass::kStatic, "说明:按鼠标右键停用", SS_LEFT, 10, 78, 120, 8},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 92, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 110, 92, 50, 14},
};

// The spin has neither UDS_AUTOBUDDY nor UDS_SETBUDDYINT, so it does not write the size into the
// edit by itself. The swatch is a disabled button: it takes no click or focus.
const DlgItemTemplate kDrawTextItems[] = {
    {0xFFFF, DlgClass::kStatic, "注释文字:", SS_LEFT, 8, 8, 60, 8},
    {IDC_DRAW_TEXT, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 8, 20, 196, 12},
    {0xFFFF, DlgClass::kStatic, "字体大小:", SS_LEFT, 8, 42, 40, 8},
    {IDC_DRAW_TEXT_SIZE, DlgClass::kEdit, "", ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP, 50, 40, 30, 12},
    {IDC_DRAW_TEXT_SPIN, DlgClass::kSpin, "", UDS_ARROWKEYS, 80, 40, 10, 12},
    {IDC_DRAW_TEXT_COLOUR, DlgClass::kButton, "颜色", WS_TABSTOP, 110, 39, 40, 14},
    {IDC_DRAW_TEXT_SWATCH, DlgClass::kButton, "", WS_DISABLED, 156, 39, 20, 14},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 44, 64, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 114, 64, 50, 14},
};

}  // namespace

const DialogTemplate kDrawToolSetDialog = {
    IDD_DRAW_TOOL_SET, "画线工具设置", WS_POPUP | WS_CAPTION | WS_SYSMENU, 200, 112, kDrawToolSetItems,
    static_cast<int>(sizeof kDrawToolSetItems / sizeof kDrawToolSetItems[0])};

const DialogTemplate kDrawTextDialog = {
    IDD_DRAW_TEXT, "画线工具-文字注释", WS_POPUP | WS_CAPTION | WS_SYSMENU, 212, 84, kDrawTextItems,
    static_cast<int>(sizeof kDrawTextItems / sizeof kDrawTextItems[0])};
