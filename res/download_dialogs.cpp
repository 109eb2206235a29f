// The data-download settings dialog, its two pages and the date entry they hold.
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/owner_draw.h"
#include "res/download_ids.h"
#include "res/resource_table_p.h"

namespace {

// An owner-drawn button paints nothing itself; its parent has to draw it when WM_DRAWITEM arrives.
constexpr DWORD kTab = BS_OWNERDRAW | WS_TABSTOP;

// Three of the five tabs are 0x0, so they exist and answer to their ids but cannot be seen. The
// two visible ones touch, as 132 + 50 = 182. The disabled page-place button marks a 212x177 area,
// which takes the 208x170 page template below, and ends level with the stock list: 19 + 177 = 36 +
// 160 = 196. LBS_SORT means a string may land at another index than the last, so use the index
// returned on adding.
const DlgItemTemplate kDataDownloadItems[] = {
    {IDC_DL_TAB_0, DlgClass::kButton, "", kTab, 0, 0, 0, 0},
    {IDC_DL_TAB_KLINE, DlgClass::kButton, "K线数据", kTab, 132, 6, 50, 14},
    {IDC_DL_TAB_2, DlgClass::kButton, "", kTab, 0, 0, 0, 0},
    {IDC_DL_TAB_F10, DlgClass::kButton, " 个 股 资 料", kTab, 182, 6, 56, 14},
    {IDC_DL_TAB_4, DlgClass::kButton, "", kTab, 0, 0, 0, 0},
    {IDC_DL_BY_ABBR, DlgClass::kRadio, "按拼音简称", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 8, 6, 56, 10},
    {IDC_DL_BY_CODE, DlgClass::kRadio, "按股票代码", BS_AUTORADIOBUTTON, 66, 6, 56, 10},
    {IDC_DL_SEARCH, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 8, 20, 114, 13},
    {IDC_DL_STOCKS, DlgClass::kListBox, "", LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_TABSTOP, 8, 36, 114, 160},
    {IDC_DL_PAGE_PLACE, DlgClass::kButton, "", WS_DISABLED, 130, 19, 212, 177},
    {IDC_DL_SEARCH_DEFAULT, DlgClass::kButton, "", 0, 0, 0, 0, 0},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 234, 202, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 290, 202, 50, 14},
};

// LBS_EXTENDEDSEL lets several categories be selected at once, so they must be read as a set and
// not as one current item. The start and end places are 84x12, room enough for the 64x12 date
// entry, while the two text edits have no size and stay out of sight.
const DlgItemTemplate kDownloadPageItems[] = {
    {0xFFFF, DlgClass::kStatic, "市场类别:", 0, 4, 4, 60, 10},
    {IDC_DP_CATEGORIES, DlgClass::kListBox, "", LBS_NOTIFY | LBS_EXTENDEDSEL | WS_VSCROLL | WS_TABSTOP, 4, 16, 84, 70},
    {IDC_DP_DAY, DlgClass::kCheckBox, "日线", BS_AUTOCHECKBOX | WS_TABSTOP, 4, 92, 40, 10},
    {IDC_DP_FIVE_MINUTE, DlgClass::kCheckBox, "五分钟", BS_AUTOCHECKBOX | WS_TABSTOP, 46, 92, 44, 10},
    {IDC_DP_START_LABEL, DlgClass::kStatic, "起始日期", 0, 4, 110, 40, 10},
    {IDC_DP_START_PLACE, DlgClass::kStatic, "", 0, 4, 122, 84, 12},
    {IDC_DP_START_TEXT, DlgClass::kEdit, "", 0, 0, 0, 0, 0},
    {IDC_DP_END_LABEL, DlgClass::kStatic, "终止日期", 0, 4, 140, 40, 10},
    {IDC_DP_END_PLACE, DlgClass::kStatic, "", 0, 4, 152, 84, 12},
    {IDC_DP_END_TEXT, DlgClass::kEdit, "", 0, 0, 0, 0, 0},
    {IDC_DP_USE_CHOSEN, DlgClass::kCheckBox, "自选股(双击清除股票)", BS_AUTOCHECKBOX | WS_TABSTOP, 96, 4, 104, 10},
    {IDC_DP_CHOSEN, DlgClass::kListBox, "", LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_TABSTOP, 96, 16, 108, 150},
};

// The parts join without gaps: 22 + 5 + 12 + 5 + 12 + 8 = 64, the width of the dialog. The spin
// has no UDS_AUTOBUDDY, so the template ties it to none of the three fields. ES_NUMBER limits
// typing to digits but sets no range.
const DlgItemTemplate kDateEntryItems[] = {
    {IDC_DE_YEAR, DlgClass::kEdit, "", ES_NUMBER | WS_TABSTOP, 0, 0, 22, 12},
    {IDC_DE_SEP_1, DlgClass::kEdit, "/", ES_READONLY, 22, 0, 5, 12},
    {IDC_DE_MONTH, DlgClass::kEdit, "", ES_NUMBER | WS_TABSTOP, 27, 0, 12, 12},
    {IDC_DE_SEP_2, DlgClass::kEdit, "/", ES_READONLY, 39, 0, 5, 12},
    {IDC_DE_DAY, DlgClass::kEdit, "", ES_NUMBER | WS_TABSTOP, 44, 0, 12, 12},
    {IDC_DE_SPIN, DlgClass::kSpin, "", 0, 56, 0, 8, 12},
};

// Two bars lie under one label, at y 36 and y 48. Cancel is the only button.
const DlgItemTemplate kDownloadWindowItems[] = {
    {IDC_DW_STATE_LABEL, DlgClass::kStatic, "正在传输", 0, 8, 8, 40, 10},
    {IDC_DW_KIND, DlgClass::kStatic, "", 0, 52, 8, 150, 10},
    {IDC_DW_CONTENT_LABEL, DlgClass::kStatic, "传输内容", 0, 8, 22, 40, 10},
    {IDC_DW_DETAIL, DlgClass::kStatic, "", 0, 52, 22, 150, 10},
    {IDC_DW_BAR_LABEL, DlgClass::kStatic, "传输指示", 0, 8, 36, 40, 10},
    {IDC_DW_BAR_CONTENT, DlgClass::kProgress, "", 0, 52, 36, 150, 9},
    {IDC_DW_BAR_ALL, DlgClass::kProgress, "", 0, 52, 48, 150, 9},
    {IDC_DW_TOTAL_LABEL, DlgClass::kStatic, "传输总长度", 0, 8, 62, 44, 10},
    {IDC_DW_TOTAL, DlgClass::kStatic, "", SS_RIGHT, 52, 62, 60, 10},
    {IDC_DW_DONE_LABEL, DlgClass::kStatic, "现在已传输", 0, 8, 76, 44, 10},
    {IDC_DW_DONE, DlgClass::kStatic, "", SS_RIGHT, 52, 76, 60, 10},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 152, 74, 50, 14},
};

// Being in the unnamed namespace, this does not clash with the Count of another file.
template <size_t N>
constexpr int Count(const DlgItemTemplate (&)[N]) {
  return static_cast<int>(N);
}

}  // namespace

const DialogTemplate kDataDownloadDialog = {IDD_DATA_DOWNLOAD, " 数 据 下 载 设 置", WS_POPUP | WS_CAPTION | WS_SYSMENU, 348,
                                            222, kDataDownloadItems, Count(kDataDownloadItems)};
// WS_CHILD means it needs a parent window and cannot stand alone.
const DialogTemplate kDownloadPageDialog = {IDD_DOWNLOAD_PAGE, "", WS_CHILD, 208, 170, kDownloadPageItems,
                                            Count(kDownloadPageItems)};
const DialogTemplate kDateEntryDialog = {IDD_DATE_ENTRY, "", WS_CHILD, 64, 12, kDateEntryItems, Count(kDateEntryItems)};
// Without WS_SYSMENU the caption has no close box.
const DialogTemplate kDownloadWindowDialog = {IDD_DOWNLOAD_WINDOW, "盘后数据下载", WS_POPUP | WS_CAPTION, 210, 96,
                                              kDownloadWindowItems, Count(kDownloadWindowItems)};
