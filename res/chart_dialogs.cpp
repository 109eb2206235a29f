#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/resource.h"
#include "res/resource_table_p.h"

namespace {

constexpr DWORD kNumberEdit = ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP;
constexpr DWORD kSpin = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS;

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

}  // namespace

const DialogTemplate kCustomPeriodDialog = {
    IDD_CUSTOM_PERIOD, "自定义周期设置", WS_POPUP | WS_CAPTION | WS_SYSMENU, 210, 108, kCustomPeriodItems,
    static_cast<int>(sizeof kCustomPeriodItems / sizeof kCustomPeriodItems[0])};
