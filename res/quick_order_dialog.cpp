/*
 * Lays out the quick-order bar as a single row in a child window. A macro stamps out each order's
 * button, quantity box and spin from an index and a left edge, and the step controls and two check
 * boxes follow. Ids are computed from the index, so the order of the six texts fixes which order a
 * button stands for.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/quick_order_ids.h"
#include "res/resource_table_p.h"

namespace {

constexpr DWORD kEdit = ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP;
// SS_NOTIFY makes the step texts clickable as well as readable.
constexpr DWORD kStepText = SS_NOTIFY | SS_CENTER;

// QO_ORDER(2, "买今", 118) gives button 1009 at 118, quantity 1032 at 143 and spin 1372 at 165,
// which ends at 174, 2 units before the next order at 176. Index 5 gives spin 1375, the last
// number before the step spins begin at 1376, so a seventh order would collide with them.
#define QO_ORDER(k, text, x)                                                                    \
  {IDC_QO_BUTTON_FIRST + (k), DlgClass::kButton, text, WS_TABSTOP, (x), 1, 24, 12},              \
  {IDC_QO_QTY_FIRST + (k), DlgClass::kEdit, "1", kEdit, (x) + 25, 1, 22, 12},                    \
  {IDC_QO_SPIN_FIRST + (k), DlgClass::kSpin, "", 0, (x) + 47, 1, 9, 12}

// One row: the six orders, each with its quantity, then the steps and the two choices.
const DlgItemTemplate kQuickOrderItems[] = {
    QO_ORDER(0, "买开", 2),
    QO_ORDER(1, "卖开", 60),
    QO_ORDER(2, "买今", 118),
    QO_ORDER(3, "卖今", 176),
    QO_ORDER(4, "买平", 234),
    QO_ORDER(5, "卖平", 292),
    {IDC_QO_STEP_TEXT_FIRST, DlgClass::kStatic, "5", kStepText, 354, 3, 10, 10},
    {IDC_QO_STEP_SPIN_FIRST, DlgClass::kSpin, "", 0, 364, 1, 9, 12},
    {IDC_QO_STEP_TEXT_FIRST + 1, DlgClass::kStatic, "20", kStepText, 376, 3, 12, 10},
    {IDC_QO_STEP_SPIN_FIRST + 1, DlgClass::kSpin, "", 0, 388, 1, 9, 12},
    {IDC_QO_STEP_TEXT_FIRST + 2, DlgClass::kStatic, "50", kStepText, 400, 3, 12, 10},
    {IDC_QO_STEP_SPIN_FIRST + 2, DlgClass::kSpin, "", 0, 412, 1, 9, 12},
    {IDC_QO_GRAB, DlgClass::kCheckBox, "最高/低价抢单", BS_AUTOCHECKBOX | WS_TABSTOP, 428, 2, 68, 11},
    {IDC_QO_HEDGE, DlgClass::kCheckBox, "保值", BS_AUTOCHECKBOX | WS_TABSTOP, 500, 2, 30, 11},
};

#undef QO_ORDER

}  // namespace

// The last check box ends at 500 + 30 = 530, inside the width of 536.
const DialogTemplate kQuickOrderBarDialog = {IDD_QUICK_ORDER_BAR, "闪电手", WS_CHILD, 536, 14, kQuickOrderItems,
                                             static_cast<int>(sizeof kQuickOrderItems / sizeof kQuickOrderItems[0])};
