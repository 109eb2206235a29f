/*
 * Lays out the option self-hedge form as constant data. It shows account and contract as static
 * text, takes a quantity, and offers two independent radio choices. The dialog template at the end
 * ties the item array to its id, title, style and size.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/resource_table_p.h"
#include "res/self_hedge_ids.h"

namespace {

// Auto radio buttons clear the others of their group when one is picked; WS_GROUP on a button
// starts a new group.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;

// The ids in each radio group are consecutive, so a choice is id minus first: 1359 - 1357 = 2 is
// 3.套利.
const DlgItemTemplate kSelfHedgeItems[] = {
    {0xFFFF, DlgClass::kStatic, "帐号:", SS_RIGHT, 8, 8, 40, 8},
    {IDC_SELF_HEDGE_ACCOUNT, DlgClass::kStatic, "", SS_LEFT, 52, 8, 120, 8},
    {0xFFFF, DlgClass::kStatic, "合约:", SS_RIGHT, 8, 22, 40, 8},
    {IDC_SELF_HEDGE_CONTRACT, DlgClass::kStatic, "", SS_LEFT, 52, 22, 120, 8},
    {0xFFFF, DlgClass::kStatic, "数量:", SS_RIGHT, 8, 37, 40, 8},
    {IDC_SELF_HEDGE_QTY, DlgClass::kEdit, "", ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP, 52, 35, 60, 12},
    {0xFFFF, DlgClass::kGroupBox, "投保", 0, 8, 52, 80, 64},
    {IDC_SELF_HEDGE_HEDGE_FIRST, DlgClass::kRadio, "1.投机", kRadio | WS_GROUP, 14, 62, 70, 12},
    {IDC_SELF_HEDGE_HEDGE_FIRST + 1, DlgClass::kRadio, "2.保值", kRadio, 14, 75, 70, 12},
    {IDC_SELF_HEDGE_HEDGE_FIRST + 2, DlgClass::kRadio, "3.套利", kRadio, 14, 88, 70, 12},
    {IDC_SELF_HEDGE_HEDGE_LAST, DlgClass::kRadio, "4.做市商", kRadio, 14, 101, 70, 12},
    {0xFFFF, DlgClass::kGroupBox, "对冲类型", 0, 94, 52, 90, 64},
    {IDC_SELF_HEDGE_TYPE_FIRST, DlgClass::kRadio, "1.期权自对冲", kRadio | WS_GROUP, 100, 62, 82, 12},
    {IDC_SELF_HEDGE_TYPE_FIRST + 1, DlgClass::kRadio, "2.履约方期货自对冲", kRadio, 100, 75, 82, 12},
    {IDC_SELF_HEDGE_TYPE_LAST, DlgClass::kRadio, "3.做市商留仓", kRadio, 100, 88, 82, 12},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确认", BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 124, 46, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 104, 124, 46, 14},
};

}  // namespace

// The extern declaration in resource_table_p.h gives this const external linkage; without that
// include it would be local to this file.
const DialogTemplate kOptSelfHedgeDialog = {IDD_OPT_SELF_HEDGE, "期权自对冲申请", WS_POPUP | WS_CAPTION | WS_SYSMENU, 192, 146,
                                            kSelfHedgeItems,
                                            static_cast<int>(sizeof kSelfHedgeItems / sizeof kSelfHedgeItems[0])};
