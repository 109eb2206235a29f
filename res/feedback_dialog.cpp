// The feedback or notice dialog of 用户意见.
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/wm.h"
#include "res/help_ids.h"
#include "res/resource_table_p.h"

namespace {

// The text edit has no ES_AUTOHSCROLL, so long lines wrap at its edge and only a vertical bar is
// needed. An empty user field stands for all users, as its label says.
const DlgItemTemplate kFeedbackItems[] = {
    {IDC_FEEDBACK_USER_LABEL, DlgClass::kStatic, "用户ID(空为所有用户):", SS_LEFT, 8, 10, 90, 10},
    {IDC_FEEDBACK_USER, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 100, 8, 110, 13},
    {IDC_FEEDBACK_TEXT, DlgClass::kEdit, "", ES_MULTILINE | WS_VSCROLL | WS_TABSTOP, 8, 26, 284, 140},
    {IDC_FEEDBACK_LOAD, DlgClass::kButton, "读 取", WS_TABSTOP, 8, 174, 50, 14},
    {IDC_FEEDBACK_SAVE, DlgClass::kButton, "保 存", WS_TABSTOP, 64, 174, 50, 14},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "发 送", BS_DEFPUSHBUTTON | WS_TABSTOP, 186, 174, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取 消", WS_TABSTOP, 242, 174, 50, 14},
};

}  // namespace

// Text and buttons share a right edge, 8 + 284 = 242 + 50 = 292, which leaves a margin of 8.
const DialogTemplate kFeedbackDialog = {IDD_FEEDBACK, "用户意见输入", WS_POPUP | WS_CAPTION | WS_SYSMENU, 300, 196,
                                        kFeedbackItems, static_cast<int>(sizeof kFeedbackItems / sizeof kFeedbackItems[0])};
