/*
 * Lays out the window that moves money between a bank account and a futures account, as constant
 * data with no code that runs. An item row reads id, class, text, style, x, y, width, height, and
 * the template at the end ties the rows to a title and a size. The account and currency combos get
 * no entries here, so they stay empty until other code fills them.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/bank_transfer_ids.h"
#include "res/resource_table_p.h"

namespace {

// ES_PASSWORD masks the typed text in both password edits. The keypad buttons lack WS_TABSTOP, so
// Tab goes from one password straight to the next.
constexpr DWORD kPassword = ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP;

// The order of the items is the order of the tab stops.
const DlgItemTemplate kBankTransferItems[] = {
    {0xFFFF, DlgClass::kStatic, "银行帐户", SS_RIGHT, 6, 10, 44, 10},
    {IDC_BANK_ACCOUNT, DlgClass::kComboBox, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 54, 8, 150, 80},
    {0xFFFF, DlgClass::kStatic, "资金密码", SS_RIGHT, 6, 28, 44, 10},
    {IDC_BANK_FUND_PASSWORD, DlgClass::kEdit, "", kPassword, 54, 26, 122, 13},
    {IDC_BANK_KEYPAD_FUND, DlgClass::kButton, "键盘", 0, 180, 26, 24, 13},
    {0xFFFF, DlgClass::kStatic, "银行密码", SS_RIGHT, 6, 46, 44, 10},
    {IDC_BANK_BANK_PASSWORD, DlgClass::kEdit, "", kPassword, 54, 44, 122, 13},
    {IDC_BANK_KEYPAD_BANK, DlgClass::kButton, "键盘", 0, 180, 44, 24, 13},
    {0xFFFF, DlgClass::kStatic, "转帐金额", SS_RIGHT, 6, 64, 44, 10},
    {IDC_BANK_AMOUNT, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 54, 62, 80, 13},
    {IDC_BANK_CURRENCY, DlgClass::kComboBox, "", CBS_DROPDOWNLIST | WS_DISABLED, 140, 62, 64, 60},
    {IDC_BANK_QUERY_BALANCE, DlgClass::kButton, "查询银行帐户", WS_TABSTOP, 6, 84, 98, 14},
    {IDC_BANK_QUERY_TRANSFERS, DlgClass::kButton, "查询转帐明细", WS_TABSTOP, 106, 84, 98, 14},
    {IDC_BANK_TO_FUTURE, DlgClass::kButton, "转帐: 银行=>期货", WS_TABSTOP, 6, 102, 98, 14},
    {IDC_BANK_TO_BANK, DlgClass::kButton, "转帐: 期货=>银行", WS_TABSTOP, 106, 102, 98, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "返回", WS_TABSTOP, 80, 122, 50, 14},
};

}  // namespace

// The widest rows end at 204 (54 + 150, 180 + 24, 106 + 98), so the width of 210 leaves the same
// margin of 6 as on the left.
const DialogTemplate kBankTransferDialog = {IDD_BANK_TRANSFER, "银期转帐", WS_POPUP | WS_CAPTION | WS_SYSMENU, 210, 142,
                                            kBankTransferItems,
                                            static_cast<int>(sizeof kBankTransferItems / sizeof kBankTransferItems[0])};
