/*
 * Lays out the contract search popup, an edit above a row of three static texts, two of which have
 * SS_NOTIFY and so report clicks like buttons.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/resource_table_p.h"
#include "res/search_ids.h"

namespace {

// The grid is no template control: the popup creates it itself at 0,29 133x161.
const DlgItemTemplate kCodeSearchItems[] = {
    {IDC_CODE_EDIT, DlgClass::kEdit, "", ES_UPPERCASE | ES_AUTOHSCROLL | WS_TABSTOP, 0, 0, 133, 14},
    {IDC_RANGE_TITLE, DlgClass::kStatic, "", SS_CENTER, 37, 18, 64, 8},
    {IDC_RANGE_BUTTON, DlgClass::kStatic, "范围(`)", SS_LEFT | SS_NOTIFY, 5, 15, 30, 13},
    {IDC_CLEAR_CONTRACT, DlgClass::kStatic, "空合约", SS_LEFT | SS_NOTIFY, 105, 15, 27, 13},
};

}  // namespace

// The height leaves room for the grid: 29 + 161 = 190.
const DialogTemplate kCodeSearchDialog = {IDD_CODE_SEARCH, "", WS_POPUP, 134, 190, kCodeSearchItems,
                                          static_cast<int>(sizeof kCodeSearchItems / sizeof kCodeSearchItems[0])};
