/*
 * Lays out the colour settings dialog as a constant item table and its template. The left part is
 * kept free for the colour grid, while the table fills the right part with two check boxes, two
 * framed radio groups and the buttons. The radio ids run without gaps from a FIRST to a LAST id,
 * so a choice can be read as id minus FIRST: 1278 - 1276 = 2 is the vertical grid.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/color_ids.h"
#include "res/resource_table_p.h"

namespace {

// WS_GROUP is added only on the first radio of each set; without the one at the grid styles,
// picking a style would clear the refresh choice.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
// The frames need ids that no other control of this dialog uses; 1300 and 1301 lie above the radio
// range, which ends at 1279.
constexpr UINT kRefreshFrame = 1300;
constexpr UINT kGridFrame = 1301;

// The colour list is no template control: the dialog creates its grid at 7,7 170x190.
const DlgItemTemplate kColorSchemeItems[] = {
    {IDC_REPORT_PLAIN, DlgClass::kCheckBox, "报价表为简洁风格", BS_AUTOCHECKBOX | WS_TABSTOP, 185, 10, 100, 10},
    {IDC_ODD_EVEN_BACK, DlgClass::kCheckBox, "报价表奇偶行背景不同色", BS_AUTOCHECKBOX | WS_TABSTOP, 185, 24, 100, 10},
    {kRefreshFrame, DlgClass::kGroupBox, "刷新提示", BS_GROUPBOX, 185, 40, 100, 50},
    {IDC_REFRESH_WAY_FIRST, DlgClass::kRadio, "高亮字串", kRadio | WS_GROUP, 192, 52, 80, 10},
    {IDC_REFRESH_WAY_FIRST + 1, DlgClass::kRadio, "高亮背景", kRadio, 192, 64, 80, 10},
    {IDC_REFRESH_WAY_LAST, DlgClass::kRadio, "不区分", kRadio, 192, 76, 80, 10},
    {kGridFrame, DlgClass::kGroupBox, "光栅", BS_GROUPBOX, 185, 96, 100, 62},
    {IDC_GRID_STYLE_FIRST, DlgClass::kRadio, "无光栅", kRadio | WS_GROUP, 192, 108, 80, 10},
    {IDC_GRID_STYLE_FIRST + 1, DlgClass::kRadio, "横向光栅", kRadio, 192, 120, 80, 10},
    {IDC_GRID_STYLE_FIRST + 2, DlgClass::kRadio, "纵向光栅", kRadio, 192, 132, 80, 10},
    {IDC_GRID_STYLE_LAST, DlgClass::kRadio, "网格光栅", kRadio, 192, 144, 80, 10},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 185, 170, 46, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 239, 170, 46, 14},
};

}  // namespace

// The grid takes x 7 to 177 and y 7 to 197, so controls start at 185 and the height of 204 leaves
// 7 below it.
const DialogTemplate kColorSchemeDialog = {IDD_COLOR_SCHEME, "颜色设置", WS_POPUP | WS_CAPTION | WS_SYSMENU, 292, 204,
                                           kColorSchemeItems,
                                           static_cast<int>(sizeof kColorSchemeItems / sizeof kColorSchemeItems[0])};
