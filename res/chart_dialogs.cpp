/*
 * Holds the layouts of three chart dialogs, for custom periods, the chart data list and interval
 * statistics, plus the menu with the list's save command. Everything is constant data: item tables
 * come first, and the templates after them point to the tables and take their counts from sizeof,
 * so an added row is counted without another edit. Values such as prices and volumes are empty
 * labels with ids, to be filled by the code that runs the dialogs.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "res/chart_ids.h"
#include "res/resource.h"
#include "res/resource_table_p.h"

namespace {

// ES_NUMBER blocks typing anything but digits, so no sign or decimal point can be keyed in. An
// empty box and 0 are still possible, and the style sets no upper limit.
constexpr DWORD kNumberEdit = ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP;
// UDS_AUTOBUDDY attaches a spin to the control created just before it, so each spin row must
// directly follow its edit; a row put between them would take the edit's place. UDS_SETBUDDYINT
// then writes the spin position into that edit, and UDS_ARROWKEYS lets the up and down keys step
// it.
constexpr DWORD kSpin = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS;

// The three radios form one group, opened by WS_GROUP on the first, so exactly one unit can be
// chosen at a time by clicking. Each spin starts where its edit ends: 104 + 40 = 144.
const DlgItemTemplate kCustomPeriodItems[] = {
    {IDC_PERIOD_BY_MINUTES, DlgClass::kRadio, "分钟", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 10, 36, 10},
    {IDC_PERIOD_BY_DAYS, DlgClass::kRadio, "日", BS_AUTORADIOBUTTON, 10, 26, 36, 10},
    {IDC_PERIOD_BY_SECONDS, DlgClass::kRadio, "秒", BS_AUTORADIOBUTTON, 10, 42, 36, 10},
    {0xFFFF, DlgClass::kStatic, "分钟周期:", SS_RIGHT, 50, 11, 50, 8},
    {IDC_PERIOD_MINUTES, DlgClass::kEdit, "", kNumberEdit, 104, 9, 40, 12},
    {IDC_PERIOD_MINUTES_SPIN, DlgClass::kSpin, "", kSpin, 144, 9, 10, 12},
    {0xFFFF, DlgClass::kStatic, "日周期:", SS_RIGHT, 50, 27, 50, 8},
    {IDC_PERIOD_DAYS, DlgClass::kEdit, "", kNumberEdit, 104, 25, 40, 12},
    {IDC_PERIOD_DAYS_SPIN, DlgClass::kSpin, "", kSpin, 144, 25, 10, 12},
    {0xFFFF, DlgClass::kStatic, "秒周期:", SS_RIGHT, 50, 43, 50, 8},
    {IDC_PERIOD_SECONDS, DlgClass::kEdit, "", kNumberEdit, 104, 41, 40, 12},
    {IDC_PERIOD_SECONDS_SPIN, DlgClass::kSpin, "", kSpin, 144, 41, 10, 12},
    {0xFFFF, DlgClass::kStatic,
     "注意:1.分钟周期如果大于5, 最好为5的倍数。2.自定义周期改变后,图表需重新调入才有效", SS_LEFT, 10, 60, 190, 20},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 50, 86, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 110, 86, 50, 14},
};

// LVS_OWNERDATA makes this a virtual list: it stores no rows, only a count, and asks the dialog
// for the text of a cell when it needs to draw it. The data behind it must therefore live as long
// as the list shows it, and the count must be set again when the data changes.
const DlgItemTemplate kChartDataItems[] = {
    {IDC_CHART_DATA_LIST, DlgClass::kListCtrl, "", LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_TABSTOP, 0, 0, 400, 260},
};

const MenuItemTemplate kChartDataMenuItems[] = {
    {MF_STRING, ID_CHART_DATA_SAVE, "保存"},
};

// Each time picker lies over a text label at the same place (both at x 52, 80 wide), so only one
// of the two can usefully be visible. The turnover caption has its own id, unlike the other
// captions, so it can be shown or hidden along with its value.
const DlgItemTemplate kIntervalStatItems[] = {
    {0xFFFF, DlgClass::kStatic, "起始时间", SS_RIGHT, 8, 10, 40, 8},
    {IDC_INTERVAL_FROM, DlgClass::kDateTime, "", WS_TABSTOP, 52, 8, 80, 12},
    {IDC_INTERVAL_FROM_TEXT, DlgClass::kStatic, "", SS_LEFT, 52, 10, 80, 8},
    {0xFFFF, DlgClass::kStatic, "终止时间", SS_RIGHT, 8, 26, 40, 8},
    {IDC_INTERVAL_TO, DlgClass::kDateTime, "", WS_TABSTOP, 52, 24, 80, 12},
    {IDC_INTERVAL_TO_TEXT, DlgClass::kStatic, "", SS_LEFT, 52, 26, 80, 8},
    {0xFFFF, DlgClass::kStatic, "周期数", SS_RIGHT, 8, 44, 40, 8},
    {IDC_INTERVAL_COUNT, DlgClass::kStatic, "", SS_RIGHT, 52, 44, 60, 8},
    {0xFFFF, DlgClass::kStatic, "开盘价", SS_RIGHT, 8, 56, 40, 8},
    {IDC_INTERVAL_OPEN, DlgClass::kStatic, "", SS_RIGHT, 52, 56, 60, 8},
    {0xFFFF, DlgClass::kStatic, "最高价", SS_RIGHT, 8, 68, 40, 8},
    {IDC_INTERVAL_HIGH, DlgClass::kStatic, "", SS_RIGHT, 52, 68, 60, 8},
    {0xFFFF, DlgClass::kStatic, "最低价", SS_RIGHT, 8, 80, 40, 8},
    {IDC_INTERVAL_LOW, DlgClass::kStatic, "", SS_RIGHT, 52, 80, 60, 8},
    {0xFFFF, DlgClass::kStatic, "收盘价", SS_RIGHT, 8, 92, 40, 8},
    {IDC_INTERVAL_CLOSE, DlgClass::kStatic, "", SS_RIGHT, 52, 92, 60, 8},
    {0xFFFF, DlgClass::kStatic, "成交量", SS_RIGHT, 120, 44, 40, 8},
    {IDC_INTERVAL_VOLUME, DlgClass::kStatic, "", SS_RIGHT, 164, 44, 70, 8},
    {0xFFFF, DlgClass::kStatic, "成交额", SS_RIGHT, 120, 56, 40, 8},
    {IDC_INTERVAL_AMOUNT, DlgClass::kStatic, "", SS_RIGHT, 164, 56, 70, 8},
    {0xFFFF, DlgClass::kStatic, "加权均价", SS_RIGHT, 120, 68, 40, 8},
    {IDC_INTERVAL_AVERAGE, DlgClass::kStatic, "", SS_RIGHT, 164, 68, 70, 8},
    {0xFFFF, DlgClass::kStatic, "涨幅", SS_RIGHT, 120, 80, 40, 8},
    {IDC_INTERVAL_CHANGE, DlgClass::kStatic, "", SS_RIGHT, 164, 80, 70, 8},
    {0xFFFF, DlgClass::kStatic, "震幅", SS_RIGHT, 120, 92, 40, 8},
    {IDC_INTERVAL_AMPLITUDE, DlgClass::kStatic, "", SS_RIGHT, 164, 92, 70, 8},
    {IDC_INTERVAL_TURNOVER_LABEL, DlgClass::kStatic, "换手率", SS_RIGHT, 120, 104, 40, 8},
    {IDC_INTERVAL_TURNOVER, DlgClass::kStatic, "", SS_RIGHT, 164, 104, 70, 8},
    {IDC_INTERVAL_ZOOM, DlgClass::kButton, "区间放大", WS_TABSTOP, 60, 122, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "返回", BS_DEFPUSHBUTTON | WS_TABSTOP, 130, 122, 50, 14},
};

}  // namespace

// WS_THICKFRAME makes this the one resizable dialog of the three. The list covers the full 400 by
// 260 only at the start; the template does not make it follow a resize.
const DialogTemplate kChartDataDialog = {
    IDD_CHART_DATA, "成交、持仓变化、开平仓明细列表", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 400, 260,
    kChartDataItems, static_cast<int>(sizeof kChartDataItems / sizeof kChartDataItems[0])};

const MenuTemplate kChartDataMenu = {IDR_CHART_DATA_MENU, kChartDataMenuItems,
                                     static_cast<int>(sizeof kChartDataMenuItems / sizeof kChartDataMenuItems[0])};

// There is no OK button: the return button has the cancel id and is also the default, so Enter and
// Esc both lead to it.
const DialogTemplate kIntervalStatDialog = {
    IDD_INTERVAL_STAT, "区间统计", WS_POPUP | WS_CAPTION | WS_SYSMENU, 244, 144, kIntervalStatItems,
    static_cast<int>(sizeof kIntervalStatItems / sizeof kIntervalStatItems[0])};

const DialogTemplate kCustomPeriodDialog = {
    IDD_CUSTOM_PERIOD, "自定义周期设置", WS_POPUP | WS_CAPTION | WS_SYSMENU, 210, 108, kCustomPeriodItems,
    static_cast<int>(sizeof kCustomPeriodItems / sizeof kCustomPeriodItems[0])};
