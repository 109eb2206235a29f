/*
 * Lays out seven dialogs around indicator formulas, from the formula editor and manager to small
 * parameter prompts, together with two menus. Most fields start empty and are meant to be reached
 * by id at run time, so ids and their numbering matter more than the order of the rows. Repeated
 * parameter controls come either from spelled-out rows or from a macro that is undefined right
 * after its array. The manager dialog is tied to its menu by a shared menu id, not by a pointer.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/tree_ctrl.h"
#include "platform/ui/wm.h"
#include "res/former_ids.h"
#include "res/resource_table_p.h"

namespace {

// For single-line edits: text longer than the box scrolls sideways.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;
// For multi-line text: with no ES_AUTOHSCROLL, long lines wrap and only vertical scrolling is
// needed.
constexpr DWORD kText = ES_MULTILINE | WS_VSCROLL | WS_TABSTOP;

// The parameter grid has six rows of five edits with plain numbers as ids: 1213 + 5 * row +
// column, both from 0, in the column order id, minimum, maximum, default, note. The default of row
// ③ is 1213 + 10 + 3 = 1226, and the last note is 1242. Rows lie 14 apart from y 90. The three
// overlay radios use consecutive ids, and WS_GROUP on the check box after them ends their group.
// The limits of 7 axis lines and 4 divisions stand only in the labels; the edits do not enforce
// them.
const DlgItemTemplate kFormerEditItems[] = {
    {0xFFFF, DlgClass::kStatic, "名称", SS_LEFT, 8, 8, 28, 8},
    {IDC_FORMER_NAME, DlgClass::kEdit, "", kEdit, 40, 6, 60, 12},
    {0xFFFF, DlgClass::kStatic, "类别", SS_LEFT, 110, 8, 24, 8},
    {IDC_FORMER_KIND, DlgClass::kComboBox, "", CBS_DROPDOWNLIST | WS_TABSTOP, 136, 6, 80, 100},
    {0xFFFF, DlgClass::kStatic, "描述", SS_LEFT, 224, 8, 24, 8},
    {IDC_FORMER_DESC, DlgClass::kEdit, "", kEdit, 250, 6, 120, 12},
    {IDC_FORMER_PROTECT, DlgClass::kCheckBox, "加密", BS_AUTOCHECKBOX | WS_TABSTOP, 380, 7, 40, 10},
    {IDC_FORMER_OVERLAY_LABEL, DlgClass::kStatic, "叠加图型指标:", SS_LEFT, 8, 26, 58, 8},
    {IDC_FORMER_OVERLAY_FIRST, DlgClass::kRadio, "不叠加", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 68, 25, 40, 10},
    {IDC_FORMER_OVERLAY_FIRST + 1, DlgClass::kRadio, "蜡烛线", BS_AUTORADIOBUTTON, 110, 25, 40, 10},
    {IDC_FORMER_OVERLAY_FIRST + 2, DlgClass::kRadio, "美国线", BS_AUTORADIOBUTTON, 152, 25, 40, 10},
    {IDC_FORMER_REVERSED, DlgClass::kCheckBox, "纵向反转显示", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 200, 25, 64, 10},
    {IDC_FORMER_DECIMALS_LABEL, DlgClass::kStatic, "纵向刻度小数位数(P同价格,空自动)", SS_LEFT, 280, 26, 148, 8},
    {IDC_FORMER_DECIMALS, DlgClass::kEdit, "", kEdit, 432, 24, 20, 12},
    {IDC_FORMER_AXIS_LABEL, DlgClass::kStatic, "坐标线,最多7条  (可:#条数 最小 最大刻度)", SS_LEFT, 8, 44, 170, 8},
    {IDC_FORMER_AXIS, DlgClass::kEdit, "", kEdit, 180, 42, 150, 12},
    {IDC_FORMER_DIVISIONS_LABEL, DlgClass::kStatic, "额外Y轴分界,最多4条(空自动,空格隔开,上同)", SS_LEFT, 8, 60, 170, 8},
    {IDC_FORMER_DIVISIONS, DlgClass::kEdit, "", kEdit, 180, 58, 150, 12},
    {0xFFFF, DlgClass::kStatic, "参数ID", SS_LEFT, 20, 80, 50, 8},
    {0xFFFF, DlgClass::kStatic, "最小", SS_LEFT, 74, 80, 40, 8},
    {0xFFFF, DlgClass::kStatic, "最大", SS_LEFT, 118, 80, 40, 8},
    {0xFFFF, DlgClass::kStatic, "缺省", SS_LEFT, 162, 80, 40, 8},
    {0xFFFF, DlgClass::kStatic, "注释", SS_LEFT, 206, 80, 70, 8},
    {0xFFFF, DlgClass::kStatic, "①", SS_LEFT, 8, 92, 10, 8},
    {1213, DlgClass::kEdit, "", kEdit, 20, 90, 50, 12},
    {1214, DlgClass::kEdit, "", kEdit, 74, 90, 40, 12},
    {1215, DlgClass::kEdit, "", kEdit, 118, 90, 40, 12},
    {1216, DlgClass::kEdit, "", kEdit, 162, 90, 40, 12},
    {1217, DlgClass::kEdit, "", kEdit, 206, 90, 70, 12},
    {0xFFFF, DlgClass::kStatic, "②", SS_LEFT, 8, 106, 10, 8},
    {1218, DlgClass::kEdit, "", kEdit, 20, 104, 50, 12},
    {1219, DlgClass::kEdit, "", kEdit, 74, 104, 40, 12},
    {1220, DlgClass::kEdit, "", kEdit, 118, 104, 40, 12},
    {1221, DlgClass::kEdit, "", kEdit, 162, 104, 40, 12},
    {1222, DlgClass::kEdit, "", kEdit, 206, 104, 70, 12},
    {0xFFFF, DlgClass::kStatic, "③", SS_LEFT, 8, 120, 10, 8},
    {1223, DlgClass::kEdit, "", kEdit, 20, 118, 50, 12},
    {1224, DlgClass::kEdit, "", kEdit, 74, 118, 40, 12},
    {1225, DlgClass::kEdit, "", kEdit, 118, 118, 40, 12},
    {1226, DlgClass::kEdit, "", kEdit, 162, 118, 40, 12},
    {1227, DlgClass::kEdit, "", kEdit, 206, 118, 70, 12},
    {0xFFFF, DlgClass::kStatic, "④", SS_LEFT, 8, 134, 10, 8},
    {1228, DlgClass::kEdit, "", kEdit, 20, 132, 50, 12},
    {1229, DlgClass::kEdit, "", kEdit, 74, 132, 40, 12},
    {1230, DlgClass::kEdit, "", kEdit, 118, 132, 40, 12},
    {1231, DlgClass::kEdit, "", kEdit, 162, 132, 40, 12},
    {1232, DlgClass::kEdit, "", kEdit, 206, 132, 70, 12},
    {0xFFFF, DlgClass::kStatic, "⑤", SS_LEFT, 8, 148, 10, 8},
    {1233, DlgClass::kEdit, "", kEdit, 20, 146, 50, 12},
    {1234, DlgClass::kEdit, "", kEdit, 74, 146, 40, 12},
    {1235, DlgClass::kEdit, "", kEdit, 118, 146, 40, 12},
    {1236, DlgClass::kEdit, "", kEdit, 162, 146, 40, 12},
    {1237, DlgClass::kEdit, "", kEdit, 206, 146, 70, 12},
    {0xFFFF, DlgClass::kStatic, "⑥", SS_LEFT, 8, 162, 10, 8},
    {1238, DlgClass::kEdit, "", kEdit, 20, 160, 50, 12},
    {1239, DlgClass::kEdit, "", kEdit, 74, 160, 40, 12},
    {1240, DlgClass::kEdit, "", kEdit, 118, 160, 40, 12},
    {1241, DlgClass::kEdit, "", kEdit, 162, 160, 40, 12},
    {1242, DlgClass::kEdit, "", kEdit, 206, 160, 70, 12},
    {IDC_FORMER_INSERT_FUNC, DlgClass::kButton, "插入函数", WS_TABSTOP, 290, 90, 56, 14},
    {IDC_FORMER_TEST, DlgClass::kButton, "测试公式", WS_TABSTOP, 290, 108, 56, 14},
    {IDC_FORMER_NOTES, DlgClass::kButton, "用法注释", WS_TABSTOP, 290, 126, 56, 14},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 290, 160, 56, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 352, 160, 56, 14},
    {IDC_FORMER_SOURCE, DlgClass::kRichEdit, "", kText, 8, 178, 464, 96},
    {0xFFFF, DlgClass::kStatic, "公式源代码↑", SS_LEFT, 8, 276, 60, 8},
    {IDC_FORMER_MESSAGES_CAPTION, DlgClass::kStatic, "提示信息", SS_LEFT, 8, 288, 60, 8},
    {IDC_FORMER_MESSAGES, DlgClass::kRichEdit, "", kText, 8, 298, 464, 40},
};

// LBS_NOTIFY makes both lists report selection changes and double clicks to the dialog. Only the
// lists have WS_TABSTOP, so Tab moves between them and skips the explanation and the buttons;
// Enter still reaches OK as the default button.
const DlgItemTemplate kInsertFunctionItems[] = {
    {0xFFFF, DlgClass::kStatic, "函数类型", SS_LEFT, 8, 6, 60, 8},
    {IDC_FUNCTION_TYPES, DlgClass::kListBox, "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 8, 16, 70, 150},
    {0xFFFF, DlgClass::kStatic, "函数名称", SS_LEFT, 84, 6, 60, 8},
    {IDC_FUNCTION_NAMES, DlgClass::kListBox, "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 84, 16, 150, 150},
    {IDC_FUNCTION_EXPLAIN, DlgClass::kRichEdit, "", ES_MULTILINE | ES_READONLY | WS_VSCROLL, 240, 16, 150, 150},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON, 240, 170, 40, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", 0, 286, 170, 40, 14},
};

// Without UDS_AUTOBUDDY and UDS_SETBUDDYINT the spin neither finds an edit nor writes into one, so
// the dialog has to apply each step itself.
constexpr DWORD kSpin = UDS_ARROWKEYS;
// Can be selected and copied but not changed, and Tab skips it.
constexpr DWORD kReadOnly = ES_AUTOHSCROLL | ES_READONLY;

// Expands to four items: name, value, spin and default. The row index is added to four separate
// first ids, so each of these needs a run of six free ids after it. Rows lie 16 apart: for i = 3
// the name is at y 58 and the value at y 56. The parts run from left to right without overlap: the
// value ends at 136, the spin covers 137 to 147 and the default starts at 150.
#define PARAM_ROW(i)                                                                                         \
  {IDC_TECH_PARAM_NAME_FIRST + (i), DlgClass::kStatic, "", SS_LEFT, 8, 10 + 16 * (i), 86, 8},                \
      {IDC_TECH_PARAM_VALUE_FIRST + (i), DlgClass::kEdit, "", kEdit, 96, 8 + 16 * (i), 40, 12},              \
      {IDC_TECH_PARAM_SPIN_FIRST + (i), DlgClass::kSpin, "", kSpin, 137, 8 + 16 * (i), 10, 12},              \
      {IDC_TECH_PARAM_DEFAULT_FIRST + (i), DlgClass::kEdit, "", kReadOnly, 150, 8 + 16 * (i), 40, 12}

// The six rows make 24 items and the rest 10, so the count is 34. The last row ends at 8 + 80 + 12
// = 100, just above the line count at y 106; a seventh row would run into it. All six rows are
// created whatever indicator is open. LVS_SHOWSELALWAYS keeps the chosen colour line marked while
// the focus is elsewhere.
const DlgItemTemplate kTechParamItems[] = {
    PARAM_ROW(0), PARAM_ROW(1), PARAM_ROW(2), PARAM_ROW(3), PARAM_ROW(4), PARAM_ROW(5),
    {IDC_TECH_PARAM_LINES_LABEL, DlgClass::kStatic, "只显示指标线条数(空表示全部显示):", SS_LEFT, 8, 108, 150, 8},
    {IDC_TECH_PARAM_LINES, DlgClass::kEdit, "", kEdit, 160, 106, 20, 12},
    {IDC_TECH_PARAM_PERSONAL, DlgClass::kCheckBox, "本次参数设置仅为个性化设置", BS_AUTOCHECKBOX | WS_TABSTOP, 8, 124, 150, 10},
    {IDC_TECH_PARAM_MOVING_AVERAGE, DlgClass::kCheckBox, "用移动平均线代替分时均线", BS_AUTOCHECKBOX | WS_TABSTOP, 8, 138, 150, 10},
    {IDC_TECH_PARAM_NOTES, DlgClass::kButton, "指标用法注释", WS_TABSTOP, 8, 154, 60, 14},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确 认", BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 154, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取 消", WS_TABSTOP, 136, 154, 50, 14},
    {IDC_TECH_PARAM_COLOURS_LABEL, DlgClass::kStatic, "指标线颜色修改", SS_LEFT, 200, 8, 90, 8},
    {IDC_TECH_PARAM_COLOURS_HINT, DlgClass::kStatic, "双击鼠标左键修改", SS_LEFT, 200, 20, 90, 8},
    {IDC_TECH_PARAM_COLOURS, DlgClass::kListCtrl, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP, 200, 32, 70, 116},
};
#undef PARAM_ROW

// Expands to a name and a value set side by side, 52 apart. For i = 5 the name starts at 392 and
// the value at 416, ending at 442 within the dialog's 464. The name is right-aligned so that it
// sits against its edit.
#define MANAGER_PARAM(i)                                                                                    \
  {IDC_MANAGER_PARAM_NAME_FIRST + (i), DlgClass::kStatic, "", SS_RIGHT, 132 + 52 * (i), 180, 22, 8},          \
      {IDC_MANAGER_PARAM_VALUE_FIRST + (i), DlgClass::kEdit, "", kEdit, 156 + 52 * (i), 178, 26, 12}

// The data source radios and the decimals and field name controls share one strip near y 198 and
// overlap, for example at x 146 to 214, so just one of the two sets can be shown at a time.
// WS_GROUP on the decimals edit closes the radio group. TVS_HASBUTTONS needs TVS_LINESATROOT for
// the top level of the tree to get buttons as well.
const DlgItemTemplate kFormerManagerItems[] = {
    {IDC_MANAGER_TREE, DlgClass::kTreeCtrl, "", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_TABSTOP, 4, 4, 96, 170},
    {IDC_MANAGER_LIST, DlgClass::kListCtrl, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP, 104, 4, 356, 170},
    {IDC_MANAGER_PARAMS_LABEL, DlgClass::kStatic, "参数:", SS_LEFT, 104, 180, 26, 8},
    MANAGER_PARAM(0), MANAGER_PARAM(1), MANAGER_PARAM(2), MANAGER_PARAM(3), MANAGER_PARAM(4), MANAGER_PARAM(5),
    {IDC_MANAGER_LEG_LABEL, DlgClass::kStatic, "数据来源:", SS_LEFT, 104, 198, 40, 8},
    {IDC_MANAGER_LEG_FIRST, DlgClass::kRadio, "合约A", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 146, 197, 40, 10},
    {IDC_MANAGER_LEG_FIRST + 1, DlgClass::kRadio, "合约B", BS_AUTORADIOBUTTON, 190, 197, 40, 10},
    {IDC_MANAGER_LEG_FIRST + 2, DlgClass::kRadio, "虚拟合约C", BS_AUTORADIOBUTTON, 234, 197, 52, 10},
    {IDC_MANAGER_DECIMALS_LABEL, DlgClass::kStatic, "字段小数位,缺省同合约A价格", SS_LEFT, 104, 198, 110, 8},
    {IDC_MANAGER_DECIMALS, DlgClass::kEdit, "", kEdit | WS_GROUP, 216, 196, 20, 12},
    {IDC_MANAGER_FIELD_LABEL, DlgClass::kStatic, "字段名", SS_LEFT, 244, 198, 28, 8},
    {IDC_MANAGER_FIELD, DlgClass::kEdit, "", kEdit, 274, 196, 80, 12},
    {IDC_MANAGER_NOTES, DlgClass::kButton, "用法注释", WS_TABSTOP, 104, 214, 50, 14},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确认", BS_DEFPUSHBUTTON | WS_TABSTOP, 354, 214, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 410, 214, 50, 14},
};
#undef MANAGER_PARAM

// There is no Cancel button, but Escape still arrives as IDCANCEL in a dialog, so both results
// have to be expected.
const DlgItemTemplate kMultiIndicatorItems[] = {
    {IDC_MULTI_INDICATOR_LIST, DlgClass::kListBox, "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 8, 8, 120, 90},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 44, 102, 50, 14},
};

// kEdit carries no ES_NUMBER, so the template accepts any text as a number of days.
const DlgItemTemplate kMikeParamItems[] = {
    {0xFFFF, DlgClass::kStatic, "MIKE天数参数", SS_LEFT, 8, 10, 60, 8},
    {IDC_DAYS_FIRST, DlgClass::kEdit, "", kEdit, 72, 8, 40, 12},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 28, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 64, 28, 50, 14},
};

// Shares IDC_DAYS_FIRST with the dialog above, which is fine as an id is looked up within one
// dialog. The second edit adds IDC_DAYS_SECOND.
const DlgItemTemplate kVolParamItems[] = {
    {0xFFFF, DlgClass::kStatic, "成交量平均天数A", SS_LEFT, 8, 10, 70, 8},
    {IDC_DAYS_FIRST, DlgClass::kEdit, "", kEdit, 82, 8, 40, 12},
    {0xFFFF, DlgClass::kStatic, "成交量平均天数B", SS_LEFT, 8, 26, 70, 8},
    {IDC_DAYS_SECOND, DlgClass::kEdit, "", kEdit, 82, 24, 40, 12},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 44, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 72, 44, 50, 14},
};

// One popup: the menu is shown by its first submenu.
const MenuItemTemplate kFormerManagerMenuItems[] = {
    {MF_STRING, ID_MANAGER_NEW, "新建"},
    {MF_STRING, ID_MANAGER_MODIFY, "修改"},
    {MF_STRING | MF_GRAYED, ID_MANAGER_DELETE, "删除"},
    {MF_STRING, ID_MANAGER_PASSWORD, "口令设置"},
    {MF_STRING, ID_MANAGER_IMPORT, "批量导入"},
};

// Unlike the manager's list, this one is nested: the MF_POPUP row opens the submenu and the MF_END
// row, which has no text, closes it. Both count as entries, so the four commands make six rows.
// New commands go before MF_END. The letter after & is the one that picks the command from the
// keyboard.
const MenuItemTemplate kFormerEditMenuItems[] = {
    {MF_POPUP, 0, "编辑"},
    {MF_STRING, ID_FORMER_EDIT_CUT, "剪切(&T)"},
    {MF_STRING, ID_FORMER_EDIT_COPY, "复制(&C)"},
    {MF_STRING, ID_FORMER_EDIT_PASTE, "粘贴(&P)"},
    {MF_STRING, ID_FORMER_EDIT_UNDO, "撤消(&U)"},
    {MF_END, 0, nullptr},
};

}  // namespace

// The message box ends at 298 + 40 = 338, so anything added below it needs a greater height than
// 344.
const DialogTemplate kFormerEditDialog = {
    IDD_FORMER_EDIT, "指标公式编辑器", WS_POPUP | WS_CAPTION | WS_SYSMENU, 480, 344, kFormerEditItems,
    static_cast<int>(sizeof kFormerEditItems / sizeof kFormerEditItems[0])};
const DialogTemplate kInsertFunctionDialog = {
    IDD_INSERT_FUNCTION, "插入函数", WS_POPUP | WS_CAPTION | WS_SYSMENU, 398, 176, kInsertFunctionItems,
    static_cast<int>(sizeof kInsertFunctionItems / sizeof kInsertFunctionItems[0])};
// The width follows from the colour list: 200 + 70 and a margin of 8.
const DialogTemplate kTechParamDialog = {
    IDD_TECH_PARAM, "参数设置,颜色设置,指标用法", WS_POPUP | WS_CAPTION | WS_SYSMENU, 278, 174, kTechParamItems,
    static_cast<int>(sizeof kTechParamItems / sizeof kTechParamItems[0])};
// The last value attaches the menu by id and has to match the id in kFormerManagerMenu below. The
// other dialogs here leave that member out, so it takes its default.
const DialogTemplate kFormerManagerDialog = {
    IDD_FORMER_MANAGER, "指标公式管理器", WS_POPUP | WS_CAPTION | WS_SYSMENU, 464, 232, kFormerManagerItems,
    static_cast<int>(sizeof kFormerManagerItems / sizeof kFormerManagerItems[0]), IDR_FORMER_MANAGER_MENU};
const DialogTemplate kMultiIndicatorDialog = {
    IDD_MULTI_INDICATOR, "多重指标 用法,颜色,参数", WS_POPUP | WS_CAPTION | WS_SYSMENU, 136, 122, kMultiIndicatorItems,
    static_cast<int>(sizeof kMultiIndicatorItems / sizeof kMultiIndicatorItems[0])};
const DialogTemplate kMikeParamDialog = {
    IDD_MIKE_PARAM, "MIKE技术指标参数修改", WS_POPUP | WS_CAPTION | WS_SYSMENU, 124, 48, kMikeParamItems,
    static_cast<int>(sizeof kMikeParamItems / sizeof kMikeParamItems[0])};
const DialogTemplate kVolParamDialog = {
    IDD_VOL_PARAM, "成交量平均参数修改", WS_POPUP | WS_CAPTION | WS_SYSMENU, 132, 64, kVolParamItems,
    static_cast<int>(sizeof kVolParamItems / sizeof kVolParamItems[0])};
// Its five rows are the commands themselves, with no popup row around them.
const MenuTemplate kFormerManagerMenu = {IDR_FORMER_MANAGER_MENU, kFormerManagerMenuItems,
                                         static_cast<int>(sizeof kFormerManagerMenuItems / sizeof kFormerManagerMenuItems[0])};
// No dialog template here names this menu, so it has to be asked for by its id. The count includes
// the popup and end rows.
const MenuTemplate kFormerEditMenu = {IDR_FORMER_EDIT_MENU, kFormerEditMenuItems,
                                      static_cast<int>(sizeof kFormerEditMenuItems / sizeof kFormerEditMenuItems[0])};
