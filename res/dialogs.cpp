/*
 * Lays out a sample dialog that tries out a wide range of control classes, and gathers the dialog
 * templates defined across the res files into one table. Nothing runs here: a template is constant
 * data that holds an id, a caption, a style, a size, a pointer to its item array and the length of
 * that array. The table stores addresses only, so it does not matter which file's templates are
 * initialised first. A new dialog is defined in its own file and then has to be added to the table
 * to be reachable through it.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/resource.h"
#include "res/resource_table_p.h"

namespace {

// Each row gives id, class, text, style, x, y, width and height. The order matters: UDS_AUTOBUDDY
// makes the spin take the control just before it as its buddy, so it has to stay right behind the
// count edit. WS_GROUP on 买入 starts the radio group that 卖出 joins. The combo box's height of 60
// covers its dropped list; closed, it does not reach the list box at y 68.
const DlgItemTemplate kSampleItems[] = {
    {IDC_SAMPLE_LABEL, DlgClass::kStatic, "名称:", SS_RIGHT, 7, 9, 30, 8},
    {IDC_SAMPLE_NAME, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 40, 7, 80, 12},
    {IDC_SAMPLE_COUNT, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 40, 22, 40, 12},
    {IDC_SAMPLE_SPIN, DlgClass::kSpin, "", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS, 80, 22, 10, 12},
    {IDC_SAMPLE_PRICE, DlgClass::kEdit, "", ES_AUTOHSCROLL | WS_TABSTOP, 40, 37, 40, 12},
    {IDC_SAMPLE_REMEMBER, DlgClass::kCheckBox, "记住", BS_AUTOCHECKBOX | WS_TABSTOP, 130, 7, 40, 10},
    {IDC_SAMPLE_GROUP, DlgClass::kGroupBox, "方向", BS_GROUPBOX, 125, 20, 60, 35},
    {IDC_SAMPLE_BUY, DlgClass::kRadio, "买入", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 130, 30, 40, 10},
    {IDC_SAMPLE_SELL, DlgClass::kRadio, "卖出", BS_AUTORADIOBUTTON, 130, 42, 40, 10},
    {IDC_SAMPLE_KIND, DlgClass::kComboBox, "", CBS_DROPDOWNLIST | WS_TABSTOP, 40, 52, 80, 60},
    {IDC_SAMPLE_LIST, DlgClass::kListBox, "", LBS_NOTIFY | WS_TABSTOP, 7, 68, 80, 40},
    {IDC_SAMPLE_ORDERS, DlgClass::kListCtrl, "", LVS_REPORT | LVS_SINGLESEL | WS_TABSTOP, 92, 68, 120, 40},
    {IDC_SAMPLE_TABS, DlgClass::kTabCtrl, "", 0, 7, 112, 205, 14},
    {IDC_SAMPLE_SLIDER, DlgClass::kSlider, "", WS_TABSTOP, 7, 130, 100, 14},
    {IDC_SAMPLE_PROGRESS, DlgClass::kProgress, "", 0, 112, 132, 100, 10},
    {IDC_SAMPLE_APPLY, DlgClass::kButton, "应用", WS_TABSTOP, 52, 150, 50, 14},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 107, 150, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 162, 150, 50, 14},
};

// The division works because kSampleItems is still an array here; on a pointer it would give a
// wrong count. It yields 18 for the rows above.
const DialogTemplate kSample = {IDD_SAMPLE, "示例", WS_POPUP | WS_CAPTION | WS_SYSMENU, 220, 170, kSampleItems,
                                static_cast<int>(sizeof kSampleItems / sizeof kSampleItems[0])};

}  // namespace

// kSample is in the unnamed namespace, so other files can reach it only through this table. Popup
// windows and WS_CHILD pages stand side by side in it.
const DialogTemplate* const kDialogTemplates[] = {&kSample, &kExitDialog, &kFeedbackDialog, &kRichMsgDialog, &kHintPopupDialog, &kAboutDialog,
                                                    &kConnectProgressDialog, &kQuoteLoginDialog, &kProgressWndDialog,
                                                    &kCommServersDialog, &kProxySetDialog, &kSelectListDialog, &kDataDownloadDialog, &kDownloadPageDialog, &kDateEntryDialog, &kDownloadWindowDialog, &kCustomPeriodDialog, &kDrawToolSetDialog, &kDrawTextDialog, &kChartDataDialog, &kIntervalStatDialog, &kCarePzDialog, &kArbitrageAnalysisDialog,
                                                    &kAlertListDialog, &kAlertSettingsDialog, &kAlertPriceDialog,
                                                    &kCompositeFieldDialog,
                                                    &kCodeSearchDialog, &kColorSchemeDialog,
                                                    &kTradeLoginDialog, &kTradeLoginWaitDialog, &kTradeSettleDateDialog, &kTradeInputValueDialog,
                                                    &kTradeFourValuesDialog, &kTradeSoftKeypadDialog, &kTradeBarDialog,
                                                    &kTradePasswordDialog, &kOrderProgramsDialog, &kOrderProgramEditDialog,
                                                    &kKeypadOrderDialog, &kKeypadQuickOrderDialog,
                                                    &kBankTransferDialog,
                                                    &kTradeCfgBaseDialog, &kTradeCfgPzDialog, &kStopSetDialog,
                                                    &kBlockNameDialog,
                                                    &kBlockSetDialog,
                                                    &kTitleSetDialog, &kTitleSaveAsDialog,
                                                    &kFormerEditDialog, &kInsertFunctionDialog, &kInfoDialog,
                                                    &kNewsSupplyDialog, &kSpacingDialog, &kTabBarDialog, &kQuickOrderBarDialog, &kTabItemDialog, &kStyleDialog, &kNewsCareDialog,
                                                    &kTechParamDialog, &kFormerManagerDialog, &kMultiIndicatorDialog, &kMikeParamDialog, &kVolParamDialog,
                                                    &kConfirmDialog, &kOrderDialog, &kOrderQtyFirstDialog, &kBatchOrderDialog, &kBatchOrderQtyFirstDialog, &kOrderListDialog, &kListViewDialog,
                                                    &kOptSelfHedgeDialog, &kArbOrderDialog};
// Follows the table by itself when an entry is added or removed.
const int kDialogTemplateCount = static_cast<int>(sizeof kDialogTemplates / sizeof kDialogTemplates[0]);
