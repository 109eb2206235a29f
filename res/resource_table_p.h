// The tables of dialogs.cpp, menus.cpp (menus and accelerators), bitmaps.cpp, icons.cpp and cursors.cpp,
// gathered by resource_table.cpp.
#pragma once

#include "platform/ui/resource.h"

extern const DialogTemplate* const kDialogTemplates[];
extern const int kDialogTemplateCount;
extern const MenuTemplate* const kMenuTemplates[];
extern const int kMenuTemplateCount;
extern const AcceleratorTable* const kAcceleratorTables[];
extern const int kAcceleratorTableCount;
extern const BitmapTemplate* const kBitmapTemplates[];  // bitmaps.cpp
extern const int kBitmapTemplateCount;
extern const BitmapTemplate* const kIconTemplates[];  // icons.cpp
extern const int kIconTemplateCount;
// The status bar's link icons (link_icons.cpp).
extern const BitmapTemplate kCommhqIcon;
extern const BitmapTemplate kCommhqdIcon;
extern const BitmapTemplate kCommtradeIcon;
extern const BitmapTemplate kCommtradedIcon;
extern const BitmapTemplate kCommtradenIcon;
struct ToolBarTemplate;
extern const ToolBarTemplate* const kToolBarTemplates[];  // tool_bars.cpp
extern const int kToolBarTemplateCount;
extern const CursorTemplate* const kCursorTemplates[];  // cursors.cpp
extern const int kCursorTemplateCount;

// Tables of their own files.
extern const DialogTemplate kExitDialog;
extern const DialogTemplate kFeedbackDialog;
extern const MenuTemplate kMainFrameMenu;
// The message window, hint popup and about box (dialogs_messages.cpp).
extern const DialogTemplate kRichMsgDialog;
extern const DialogTemplate kHintPopupDialog;
extern const DialogTemplate kAboutDialog;
// The information window (info_dialog.cpp).
extern const DialogTemplate kInfoDialog;
extern const MenuTemplate kInfoMenu;
// The news-title supplement dialog and the menu bar it and the followed-news dialog show (news_supply_dialog.cpp).
extern const DialogTemplate kNewsSupplyDialog;
extern const MenuTemplate kNewsDialogMenu;
// The tab bar, its tab editor and menu, and the style choice (tab_bar_dialogs.cpp).
extern const DialogTemplate kTabBarDialog;
extern const DialogTemplate kTabItemDialog;
extern const DialogTemplate kStyleDialog;
extern const MenuTemplate kTabBarMenu;
// The quick-order bar (quick_order_dialog.cpp).
extern const DialogTemplate kQuickOrderBarDialog;
// The spacing and followed-news dialogs (settings_dialogs.cpp).
extern const DialogTemplate kSpacingDialog;
extern const DialogTemplate kNewsCareDialog;
// The connect progress window and the followed-variety pane's menu (session_windows.cpp).
extern const DialogTemplate kConnectProgressDialog;
extern const MenuTemplate kCarePzMenu;
// The followed-varieties dialog (care_pz_dialog.cpp).
extern const DialogTemplate kCarePzDialog;
extern const DialogTemplate kArbitrageAnalysisDialog;
// The quote login dialog, its speed-test progress window and the communication library's server
// list (login_windows.cpp).
extern const DialogTemplate kQuoteLoginDialog;
extern const DialogTemplate kProgressWndDialog;
extern const DialogTemplate kCommServersDialog;
extern const DialogTemplate kProxySetDialog;
extern const DialogTemplate kSelectListDialog;
extern const DialogTemplate kDataDownloadDialog;
extern const DialogTemplate kDownloadPageDialog;
extern const DialogTemplate kDateEntryDialog;
extern const DialogTemplate kDownloadWindowDialog;
// The custom period dialog of the charts (chart_dialogs.cpp).
extern const DialogTemplate kCustomPeriodDialog;
extern const DialogTemplate kDrawToolSetDialog;
extern const DialogTemplate kDrawTextDialog;
// The chart data viewer with its menu, and the interval statistics (chart_dialogs.cpp).
extern const DialogTemplate kChartDataDialog;
extern const MenuTemplate kChartDataMenu;
extern const DialogTemplate kIntervalStatDialog;
// The price-break alerts' list, settings and price dialogs (alert_dialogs.cpp).
extern const DialogTemplate kAlertListDialog;
extern const DialogTemplate kAlertSettingsDialog;
extern const DialogTemplate kAlertPriceDialog;
// The composite-field dialog (composite_dialog.cpp).
extern const DialogTemplate kCompositeFieldDialog;
// The keyboard wizard (dialogs_search.cpp).
extern const DialogTemplate kCodeSearchDialog;
extern const DialogTemplate kColorSchemeDialog;
// The trade panel's small dialogs (trade_dialogs.cpp).
extern const DialogTemplate kTradeLoginDialog;
extern const DialogTemplate kTradeLoginWaitDialog;
extern const DialogTemplate kTradeSettleDateDialog;
extern const DialogTemplate kTradeInputValueDialog;
extern const DialogTemplate kTradeFourValuesDialog;
extern const DialogTemplate kTradeSoftKeypadDialog;
// The password box, the order programs' list and editor, the keypad command panel (trade_small_dialogs.cpp).
extern const DialogTemplate kTradePasswordDialog;
extern const DialogTemplate kOrderProgramsDialog;
extern const DialogTemplate kOrderProgramEditDialog;
extern const DialogTemplate kKeypadOrderDialog;
// The keypad's quick order bar (keypad_quick_dialog.cpp).
extern const DialogTemplate kKeypadQuickOrderDialog;
// The bank transfer dialog (bank_transfer_dialog.cpp).
extern const DialogTemplate kBankTransferDialog;
// The trade settings sheet's pages and the stop settings dialog (trade_settings_dialogs.cpp).
extern const DialogTemplate kTradeCfgBaseDialog;
extern const DialogTemplate kTradeCfgPzDialog;
extern const DialogTemplate kStopSetDialog;
// The trade panel (trade_bar_dialog.cpp).
extern const DialogTemplate kTradeBarDialog;
extern const DialogTemplate kBlockNameDialog;
extern const DialogTemplate kBlockSetDialog;
// The column-set editor and its save-as dialog (title_dialogs.cpp).
extern const DialogTemplate kTitleSetDialog;
extern const DialogTemplate kTitleSaveAsDialog;
// The formula editor, its source popup and the insert-function dialog (former_dialogs.cpp).
extern const DialogTemplate kFormerEditDialog;
extern const DialogTemplate kInsertFunctionDialog;
extern const MenuTemplate kFormerEditMenu;
extern const MenuTemplate kFormerManagerMenu;
// The indicator parameter dialogs (former_dialogs.cpp).
extern const DialogTemplate kTechParamDialog;
extern const DialogTemplate kFormerManagerDialog;
extern const DialogTemplate kMultiIndicatorDialog;
extern const DialogTemplate kMikeParamDialog;
extern const DialogTemplate kVolParamDialog;
// The order windows, the trade lists and their menus (order_dialogs.cpp).
extern const DialogTemplate kConfirmDialog;
extern const DialogTemplate kOrderDialog;
extern const DialogTemplate kOrderQtyFirstDialog;
extern const DialogTemplate kBatchOrderDialog;
extern const DialogTemplate kBatchOrderQtyFirstDialog;
extern const DialogTemplate kOrderListDialog;
extern const DialogTemplate kListViewDialog;
extern const DialogTemplate kOptSelfHedgeDialog;
// The arbitrage order window (arb_order_dialog.cpp).
extern const DialogTemplate kArbOrderDialog;
extern const MenuTemplate kAccountMenuTemplate;
extern const MenuTemplate kArbListMenuTemplate;
extern const MenuTemplate kAccountMenuTemplate;
extern const MenuTemplate kOrderListMenuTemplate;
extern const MenuTemplate kTriggerListMenuTemplate;
extern const MenuTemplate kListHeaderMenuTemplate;
extern const MenuTemplate kPositionListMenuTemplate;
