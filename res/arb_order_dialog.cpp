// Template 1101, the arbitrage order window "套利下单": two legs, their spreads, the trigger spread
// and the spread's exits. The controls it has in common with the order window keep their ids, so
// that the order window's rules run on it; those it does not show are hidden at its start.
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/arb_order_ids.h"
#include "res/order_ids.h"
#include "res/resource_table_p.h"

namespace {

constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU;
// ES_AUTOHSCROLL lets typed text run on past the width of the field.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;
// Without WS_TABSTOP, the Tab key is meant to pass over the fields that just display a value.
constexpr DWORD kReadOnly = ES_AUTOHSCROLL | ES_READONLY;
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// On Windows a static control reports clicks to its parent when it has SS_NOTIFY; the openable and
// closable texts use it.
constexpr DWORD kClick = SS_NOTIFY;
constexpr UINT kCancel = static_cast<UINT>(IDCANCEL);
// Shared by all the fixed captions, so a lookup by this id cannot pick out a certain one. A
// caption that code must change needs its own id, as the trigger and trailing-stop labels have.
constexpr UINT kLabel = 0xFFFF;

// Positions are tied to each other by hand. A spin starts where its edit ends, as the trigger
// price does at 64 + 54 = 118, so moving or widening an edit means moving its spin. The trigger
// check box and the trigger label both start at 2,88 and would cover each other if shown together.
// Leg B uses leg A's ids plus one, so those next ids must stay free. The contract, hedge and type
// controls sit at 0,0 with a width of 4: they are there to be found by id, not to be seen.
const DlgItemTemplate kArbOrderItems[] = {
    {kLabel, DlgClass::kStatic, "帐户", SS_RIGHT, 2, 8, 24, 8},
    {IDC_ORD_ACCOUNT, DlgClass::kComboBox, "", kCombo, 30, 6, 150, 80},
    {kLabel, DlgClass::kStatic, "合约A", SS_RIGHT, 2, 24, 24, 8},
    {IDC_ARB_LEG_A, DlgClass::kEdit, "", kReadOnly, 30, 22, 60, 12},
    {kLabel, DlgClass::kStatic, "*", SS_CENTER, 92, 24, 8, 8},
    {IDC_ARB_HANDS_A, DlgClass::kEdit, "", kEdit, 102, 22, 30, 12},
    {kLabel, DlgClass::kStatic, "手", SS_LEFT, 134, 24, 12, 8},
    {kLabel, DlgClass::kStatic, "合约B", SS_RIGHT, 2, 40, 24, 8},
    {IDC_ARB_LEG_A + 1, DlgClass::kEdit, "", kReadOnly, 30, 38, 60, 12},
    {kLabel, DlgClass::kStatic, "*", SS_CENTER, 92, 40, 8, 8},
    {IDC_ARB_HANDS_A + 1, DlgClass::kEdit, "", kEdit, 102, 38, 30, 12},
    {kLabel, DlgClass::kStatic, "手", SS_LEFT, 134, 40, 12, 8},
    {kLabel, DlgClass::kStatic, "看涨", SS_RIGHT, 2, 56, 24, 8},
    {IDC_ARB_BUY_SPREAD, DlgClass::kEdit, "", kReadOnly, 30, 54, 50, 12},
    {kLabel, DlgClass::kStatic, "看跌", SS_RIGHT, 84, 56, 24, 8},
    {IDC_ARB_SELL_SPREAD, DlgClass::kEdit, "", kReadOnly, 112, 54, 50, 12},
    {kLabel, DlgClass::kStatic, "买卖", SS_RIGHT, 2, 72, 24, 8},
    {IDC_ORD_DIRECTION, DlgClass::kComboBox, "", kCombo, 30, 70, 50, 60},
    {IDC_ORD_OFFSET, DlgClass::kComboBox, "", kCombo, 84, 70, 60, 100},
    {IDC_ORD_LINKAGE, DlgClass::kComboBox, "", kCombo, 148, 70, 60, 60},
    {IDC_ORD_TRIG_CHECK, DlgClass::kCheckBox, "触发&T", kCheck, 2, 88, 30, 10},
    {IDC_ORD_TRIG_LABEL, DlgClass::kStatic, "看涨", SS_RIGHT, 2, 88, 24, 8},
    {IDC_ORD_TRIG_COMPARE, DlgClass::kComboBox, "", kCombo, 30, 86, 30, 60},
    {IDC_ORD_TRIG_PRICE, DlgClass::kEdit, "", kEdit, 64, 86, 54, 12},
    {IDC_ORD_TRIG_SPIN, DlgClass::kSpin, "", 0, 118, 86, 9, 12},
    {IDC_ORD_PRICE, DlgClass::kEdit, "", kEdit, 130, 86, 40, 12},
    {kLabel, DlgClass::kStatic, "份数", SS_RIGHT, 2, 104, 24, 8},
    {IDC_ORD_QTY, DlgClass::kEdit, "", kEdit, 30, 102, 40, 12},
    {IDC_ORD_QTY_SPIN1, DlgClass::kSpin, "", 0, 70, 102, 9, 12},
    {IDC_ORD_QTY_SPIN5, DlgClass::kSpin, "", 0, 80, 102, 9, 12},
    {IDC_ORD_QTY_SPIN20, DlgClass::kSpin, "", 0, 90, 102, 9, 12},
    {IDC_ORD_QTY_SPIN50, DlgClass::kSpin, "", 0, 100, 102, 9, 12},
    {IDC_ORD_ADD5, DlgClass::kButton, "5", 0, 114, 102, 18, 12},
    {IDC_ORD_ADD20, DlgClass::kButton, "20", 0, 134, 102, 18, 12},
    {IDC_ORD_ADD50, DlgClass::kButton, "50", 0, 154, 102, 18, 12},
    {IDC_ORD_OPENABLE, DlgClass::kStatic, "", SS_LEFT | kClick, 6, 118, 90, 8},
    {IDC_ORD_CLOSABLE, DlgClass::kStatic, "", SS_LEFT | kClick, 100, 118, 100, 8},
    {IDC_ORD_HINT, DlgClass::kStatic, "", SS_LEFT, 6, 130, 200, 8},
    {IDC_ORD_SUBMIT, DlgClass::kButton, "下单", BS_OWNERDRAW | WS_TABSTOP, 6, 142, 60, 16},
    {IDC_ORD_REVERSE, DlgClass::kButton, "反手", BS_OWNERDRAW, 70, 142, 4, 16},
    {IDC_ORD_PARK, DlgClass::kButton, "预埋", 0, 76, 142, 4, 16},
    {kCancel, DlgClass::kButton, "取消", WS_TABSTOP, 146, 142, 60, 16},
    {IDC_ORD_TRAIL_CHECK, DlgClass::kCheckBox, "追踪止损&Z", kCheck, 6, 166, 60, 10},
    {IDC_ORD_TRAIL, DlgClass::kEdit, "", kEdit, 104, 164, 54, 12},
    {IDC_ORD_TRAIL_SPIN, DlgClass::kSpin, "", 0, 158, 164, 9, 12},
    {IDC_ORD_TRAIL_LABEL, DlgClass::kStatic, "止损价差", SS_LEFT, 170, 166, 36, 8},
    {IDC_ORD_STOP_CHECK, DlgClass::kCheckBox, "止损&S", kCheck, 6, 182, 60, 10},
    {IDC_ORD_STOP, DlgClass::kEdit, "", kEdit, 104, 180, 54, 12},
    {IDC_ORD_STOP_SPIN, DlgClass::kSpin, "", 0, 158, 180, 9, 12},
    {IDC_ORD_PROFIT_CHECK, DlgClass::kCheckBox, "止盈&H", kCheck, 6, 198, 60, 10},
    {IDC_ORD_PROFIT, DlgClass::kEdit, "", kEdit, 104, 196, 54, 12},
    {IDC_ORD_PROFIT_SPIN, DlgClass::kSpin, "", 0, 158, 196, 9, 12},
    {IDC_ORD_CONTRACT, DlgClass::kEdit, "", kEdit, 0, 0, 4, 4},
    {IDC_ORD_HEDGE, DlgClass::kCheckBox, "保值&B", kCheck, 0, 0, 4, 4},
    {IDC_ORD_TYPE, DlgClass::kComboBox, "", kCombo, 0, 0, 4, 40},
};

}  // namespace

// The size leaves a margin of 6 after the outermost controls: the cancel button ends at 146 + 60 =
// 206 of 212, and the take-profit row at 196 + 12 = 208 of 214. A row added below needs a larger
// height here. The item count is the table's size divided by that of one entry, so it follows the
// table by itself.
const DialogTemplate kArbOrderDialog = {IDD_ARB_ORDER, "套利下单", kDialog, 212, 214, kArbOrderItems,
                                        static_cast<int>(sizeof kArbOrderItems / sizeof kArbOrderItems[0])};
