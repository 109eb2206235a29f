/*
 * Lays out the trade panel's pop-up dialogs as constant tables. A private array lists the controls
 * of one dialog, and the record at the end of the file joins it to a dialog id, title, window
 * style, size and row count. No behaviour lives here: filling lists, hiding fields and answering
 * buttons is done elsewhere through the ids. Labels with id 0xFFFF share that number, so they
 * can't be looked up singly; a text that must change at run time needs an id of its own.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/owner_draw.h"
#include "res/resource_table_p.h"
#include "res/trade_ids.h"

namespace {

constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU;
// ES_NUMBER lets the user type digits only, so neither a minus sign nor a decimal point can be
// keyed in. Pasted text can still hold other characters, so the reader of the field must cope with
// them.
constexpr DWORD kNumber = ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP;
// Windows draws nothing for an owner-drawn button but asks the parent to paint it, so the captions
// of these rows show only if the drawing code puts them there.
constexpr DWORD kKey = BS_OWNERDRAW | WS_TABSTOP;
// Win32 dialog keys end in these two ids: Enter presses the default button, which is the kOk row
// where there is one, and Esc sends IDCANCEL. Giving such a button another id would cut it off
// from its key.
constexpr UINT kOk = static_cast<UINT>(IDOK);
constexpr UINT kCancel = static_cast<UINT>(IDCANCEL);

// Binds only to a real array and takes N from its type; passing a pointer fails to compile instead
// of giving a wrong count.
template <size_t N>
constexpr int Count(const DlgItemTemplate (&)[N]) {
  return static_cast<int>(N);
}

// The order of the items is the order of the tab stops.
const DlgItemTemplate kTradeLoginItems[] = {
    {0xFFFF, DlgClass::kStatic, "经纪平台", SS_RIGHT, 8, 10, 40, 10},
    {IDC_TRADE_LOGIN_BROKER, DlgClass::kComboBox, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 52, 8, 130, 80},
    {0xFFFF, DlgClass::kStatic, "交易帐号", SS_RIGHT, 8, 27, 40, 10},
    {IDC_TRADE_LOGIN_ACCOUNT, DlgClass::kComboBox, "", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 52, 25, 130, 80},
    {0xFFFF, DlgClass::kStatic, "交易密码", SS_RIGHT, 8, 44, 40, 10},
    {IDC_TRADE_LOGIN_PASSWORD, DlgClass::kEdit, "", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP, 52, 42, 104, 13},
    {IDC_TRADE_LOGIN_KEYPAD, DlgClass::kButton, "键盘", 0, 158, 42, 24, 13},
    {0xFFFF, DlgClass::kStatic, "动态密码", SS_RIGHT, 8, 61, 40, 10},
    {IDC_TRADE_LOGIN_ONCE_PASSWORD, DlgClass::kEdit, "", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP, 52, 59, 92, 13},
    {IDC_TRADE_LOGIN_ONCE_OPTION, DlgClass::kCheckBox, "使用", BS_AUTOCHECKBOX | WS_TABSTOP, 148, 60, 38, 10},
    {0xFFFF, DlgClass::kStatic, "交易主站", SS_LEFT, 8, 77, 60, 10},
    {IDC_TRADE_LOGIN_SERVERS, DlgClass::kListBox, "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 8, 89, 174, 60},
    {IDC_TRADE_LOGIN_REMEMBER_ALL, DlgClass::kRadio, "全记住", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 8, 153, 44, 10},
    {IDC_TRADE_LOGIN_REMEMBER_ONE, DlgClass::kRadio, "记一个", BS_AUTORADIOBUTTON, 66, 153, 44, 10},
    {IDC_TRADE_LOGIN_REMEMBER_NONE, DlgClass::kRadio, "不记住", BS_AUTORADIOBUTTON, 124, 153, 44, 10},
    {0xFFFF, DlgClass::kStatic, "组号(0表示不使用组登录)", SS_LEFT, 8, 169, 110, 10},
    {IDC_TRADE_LOGIN_GROUP, DlgClass::kEdit, "0", kNumber, 120, 167, 30, 13},
    {IDC_TRADE_LOGIN_CLEAR_FLOW, DlgClass::kCheckBox, "CTP流清空(仅CTP异常时使用:报单总是未确认)", BS_AUTOCHECKBOX | WS_TABSTOP, 8, 185,
     176, 10},
    {kOk, DlgClass::kButton, "登录", BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 201, 44, 14},
    {kCancel, DlgClass::kButton, "取消", WS_TABSTOP, 56, 201, 44, 14},
    {IDC_TRADE_LOGIN_RISK, DlgClass::kButton, "使用软件 风险揭示", 0, 104, 201, 78, 14},
};

// The text row is empty until code fills it by its id. The one button has the cancel id, so Esc
// and the button give the same command.
const DlgItemTemplate kLoginWaitItems[] = {
    {IDC_TRADE_WAIT_TEXT, DlgClass::kStatic, "", SS_CENTER, 10, 10, 160, 20},
    {kCancel, DlgClass::kButton, "取消交易登录", WS_TABSTOP, 55, 36, 70, 14},
};

const DlgItemTemplate kSettleDateItems[] = {
    {0xFFFF, DlgClass::kStatic, "结算日期", SS_RIGHT, 10, 12, 40, 8},
    {IDC_TRADE_SETTLE_DATE, DlgClass::kDateTime, "", WS_TABSTOP, 54, 10, 70, 12},
    {kOk, DlgClass::kButton, "确 认", BS_DEFPUSHBUTTON | WS_TABSTOP, 20, 34, 46, 14},
    {kCancel, DlgClass::kButton, "取 消", WS_TABSTOP, 76, 34, 46, 14},
};

// The digits-only edit and the free-text edit lie on the same rectangle (62, 10, 70 by 12), so one
// of them has to be hidden before the dialog is used. 撤单 has its own id and therefore arrives as a
// command distinct from confirm and cancel.
const DlgItemTemplate kInputValueItems[] = {
    {IDC_TRADE_LABEL_FIRST, DlgClass::kStatic, "Str", SS_RIGHT, 8, 12, 50, 8},
    {IDC_TRADE_VALUE_FIRST, DlgClass::kEdit, "", kNumber, 62, 10, 70, 12},
    {IDC_TRADE_INPUT_TEXT, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 62, 10, 70, 12},
    {IDC_TRADE_LABEL_FIRST + 1, DlgClass::kStatic, "", SS_LEFT, 8, 28, 124, 8},
    {kOk, DlgClass::kButton, "确 认", BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 42, 40, 14},
    {IDC_TRADE_CANCEL_ORDER, DlgClass::kButton, "撤单", WS_TABSTOP, 52, 42, 40, 14},
    {kCancel, DlgClass::kButton, "取 消", WS_TABSTOP, 96, 42, 40, 14},
};

// Row n has label id IDC_TRADE_LABEL_FIRST + n, edit id IDC_TRADE_VALUE_FIRST + n, and sits 16
// units below the row before. For n = 2 that is label 1280 at y 44 and edit 1396 at y 42. Code can
// loop over the four pairs as long as both id runs stay unbroken.
const DlgItemTemplate kFourValuesItems[] = {
    {IDC_TRADE_LABEL_FIRST, DlgClass::kStatic, "Str", SS_RIGHT, 8, 12, 72, 8},
    {IDC_TRADE_VALUE_FIRST, DlgClass::kEdit, "", kNumber, 84, 10, 60, 12},
    {IDC_TRADE_LABEL_FIRST + 1, DlgClass::kStatic, "Str", SS_RIGHT, 8, 28, 72, 8},
    {IDC_TRADE_VALUE_FIRST + 1, DlgClass::kEdit, "", kNumber, 84, 26, 60, 12},
    {IDC_TRADE_LABEL_FIRST + 2, DlgClass::kStatic, "Str", SS_RIGHT, 8, 44, 72, 8},
    {IDC_TRADE_VALUE_FIRST + 2, DlgClass::kEdit, "", kNumber, 84, 42, 60, 12},
    {IDC_TRADE_LABEL_FIRST + 3, DlgClass::kStatic, "Str", SS_RIGHT, 8, 60, 72, 8},
    {IDC_TRADE_VALUE_FIRST + 3, DlgClass::kEdit, "", kNumber, 84, 58, 60, 12},
    {kOk, DlgClass::kButton, "确 认", BS_DEFPUSHBUTTON | WS_TABSTOP, 26, 78, 46, 14},
    {kCancel, DlgClass::kButton, "取 消", WS_TABSTOP, 82, 78, 46, 14},
};

// Keys fill a grid of four columns, slot s standing at x = 4 + 22 * (s % 4), y = 4 + 16 * (s / 4).
// Digit 6 gives column 2 of row 1, so 48, 20; back and clear take slots 10 and 11. A digit key's
// id less IDC_TRADE_KEY_FIRST is its digit.
const DlgItemTemplate kSoftKeypadItems[] = {
    {IDC_TRADE_KEY_FIRST + 0, DlgClass::kButton, "0", kKey, 4, 4, 20, 14},
    {IDC_TRADE_KEY_FIRST + 1, DlgClass::kButton, "1", kKey, 26, 4, 20, 14},
    {IDC_TRADE_KEY_FIRST + 2, DlgClass::kButton, "2", kKey, 48, 4, 20, 14},
    {IDC_TRADE_KEY_FIRST + 3, DlgClass::kButton, "3", kKey, 70, 4, 20, 14},
    {IDC_TRADE_KEY_FIRST + 4, DlgClass::kButton, "4", kKey, 4, 20, 20, 14},
    {IDC_TRADE_KEY_FIRST + 5, DlgClass::kButton, "5", kKey, 26, 20, 20, 14},
    {IDC_TRADE_KEY_FIRST + 6, DlgClass::kButton, "6", kKey, 48, 20, 20, 14},
    {IDC_TRADE_KEY_FIRST + 7, DlgClass::kButton, "7", kKey, 70, 20, 20, 14},
    {IDC_TRADE_KEY_FIRST + 8, DlgClass::kButton, "8", kKey, 4, 36, 20, 14},
    {IDC_TRADE_KEY_FIRST + 9, DlgClass::kButton, "9", kKey, 26, 36, 20, 14},
    {IDC_TRADE_KEY_BACK, DlgClass::kButton, "←", kKey, 48, 36, 20, 14},
    {IDC_TRADE_KEY_CLEAR, DlgClass::kButton, "清空", kKey, 70, 36, 20, 14},
    {kOk, DlgClass::kButton, "返回", BS_DEFPUSHBUTTON | WS_TABSTOP, 26, 54, 42, 14},
};

}  // namespace

// The 键盘 and 风险揭示 buttons lack WS_TABSTOP, so Tab goes from the password straight to the one-time
// password. The broker can only be picked from its list, while the account box also takes typed
// text. Their height of 80 includes the dropped list, which is why it runs over the rows below.
// WS_GROUP on 全记住 ties the three remember choices together, so that row must stay first.
const DialogTemplate kTradeLoginDialog = {IDD_TRADE_LOGIN, "交易登录", kDialog, 190, 222, kTradeLoginItems,
                                          Count(kTradeLoginItems)};
const DialogTemplate kTradeLoginWaitDialog = {IDD_TRADE_LOGIN_WAIT, "登录上期综合平台,请等待...", kDialog, 180, 58,
                                              kLoginWaitItems, Count(kLoginWaitItems)};
const DialogTemplate kTradeSettleDateDialog = {IDD_TRADE_SETTLE_DATE, "按日期查阅结算单", kDialog, 142, 56,
                                               kSettleDateItems, Count(kSettleDateItems)};
const DialogTemplate kTradeInputValueDialog = {IDD_TRADE_INPUT_VALUE, "", kDialog, 142, 62, kInputValueItems,
                                               Count(kInputValueItems)};
// The title is empty and the labels say just "Str", so the opener has to supply both before the
// user can tell what the four numbers mean.
const DialogTemplate kTradeFourValuesDialog = {IDD_TRADE_FOUR_VALUES, "", kDialog, 154, 98, kFourValuesItems,
                                               Count(kFourValuesItems)};
// Has no caption or close box, unlike the others; 返回 is the button that leaves it.
const DialogTemplate kTradeSoftKeypadDialog = {IDD_TRADE_SOFT_KEYPAD, "", WS_POPUP | WS_BORDER, 94, 72,
                                               kSoftKeypadItems, Count(kSoftKeypadItems)};
