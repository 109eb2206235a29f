/*
 * Lays out the dialog that links a contract with up to three others and gives the link composite
 * fields for the quote table. The left half picks contracts and fields, the right half lists the
 * stored links with the buttons that delete them. Codes, names, both lists and the status label
 * are empty in the template and depend on other code for their content. Several control ids match
 * those of the multi-contract analysis dialog, so an id means something only together with its
 * dialog: 1331 is a button here and a list there.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "res/composite_ids.h"
#include "res/resource_table_p.h"

namespace {

// Only the radio of contract A adds WS_GROUP, so the four contracts exclude one another and one of
// them is the current entry.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
// The rows are 14 apart but the combos 120 high, because that height counts the dropped list and
// not just the closed box.
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_TABSTOP;
// Used by both the field list and the record list. One row at most can be selected in each, and it
// stays highlighted while another control has the focus.
constexpr DWORD kList = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP;
// The range ends right below the name labels, which start at 1299, so there is no free id for a
// fifth contract.
constexpr UINT kA = 1295;  // the contract entries 1295-1298

// Contracts A-D on the left with their code, name and relative contract; the fields below them;
// the stored associations on the right.
const DlgItemTemplate kCompositeItems[] = {
    {0, DlgClass::kGroupBox, "B、C和D为关联合约,可空", 0, 6, 4, 180, 78},
    {0, DlgClass::kStatic, "代码", 0, 50, 14, 40, 9},
    {0, DlgClass::kStatic, "名称", 0, 92, 14, 44, 9},
    {0, DlgClass::kStatic, "相对合约", 0, 138, 14, 40, 9},
    {kA, DlgClass::kRadio, "合约A", kRadio | WS_GROUP, 12, 26, 36, 12},
    {kA + 1, DlgClass::kRadio, "合约B", kRadio, 12, 40, 36, 12},
    {kA + 2, DlgClass::kRadio, "合约C", kRadio, 12, 54, 36, 12},
    {kA + 3, DlgClass::kRadio, "合约D", kRadio, 12, 68, 36, 12},
    {IDC_COMPOSITE_CODE_FIRST, DlgClass::kStatic, "", 0, 50, 28, 40, 9},
    {IDC_COMPOSITE_CODE_FIRST + 1, DlgClass::kStatic, "", 0, 50, 42, 40, 9},
    {IDC_COMPOSITE_CODE_FIRST + 2, DlgClass::kStatic, "", 0, 50, 56, 40, 9},
    {IDC_COMPOSITE_CODE_FIRST + 3, DlgClass::kStatic, "", 0, 50, 70, 40, 9},
    {IDC_COMPOSITE_NAME_FIRST, DlgClass::kStatic, "", 0, 92, 28, 44, 9},
    {IDC_COMPOSITE_NAME_FIRST + 1, DlgClass::kStatic, "", 0, 92, 42, 44, 9},
    {IDC_COMPOSITE_NAME_FIRST + 2, DlgClass::kStatic, "", 0, 92, 56, 44, 9},
    {IDC_COMPOSITE_NAME_FIRST + 3, DlgClass::kStatic, "", 0, 92, 70, 44, 9},
    {IDC_COMPOSITE_REL_FIRST, DlgClass::kComboBox, "", kCombo, 138, 26, 44, 120},
    {IDC_COMPOSITE_REL_FIRST + 1, DlgClass::kComboBox, "", kCombo, 138, 40, 44, 120},
    {IDC_COMPOSITE_REL_FIRST + 2, DlgClass::kComboBox, "", kCombo, 138, 54, 44, 120},
    {IDC_COMPOSITE_REL_FIRST + 3, DlgClass::kComboBox, "", kCombo, 138, 68, 44, 120},
    {0, DlgClass::kStatic, "复合字段(左键双击参数设置,右键双击删除)", 0, 6, 88, 180, 9},
    {IDC_COMPOSITE_FIELDS, DlgClass::kListCtrl, "", kList, 6, 99, 180, 58},
    {IDC_COMPOSITE_ADD_FIELD, DlgClass::kButton, "增加字段", WS_TABSTOP, 6, 162, 50, 14},
    {IDC_COMPOSITE_STATUS, DlgClass::kStatic, "", 0, 62, 165, 60, 9},
    {0, DlgClass::kStatic, "关联记录", 0, 192, 4, 60, 9},
    {IDC_COMPOSITE_RECORDS, DlgClass::kListCtrl, "", kList, 192, 15, 136, 122},
    {IDC_COMPOSITE_DELETE, DlgClass::kButton, "删除当前关联", WS_TABSTOP, 192, 142, 66, 14},
    {IDC_COMPOSITE_DELETE_ALL, DlgClass::kButton, "删除全部关联", WS_TABSTOP, 262, 142, 66, 14},
    {static_cast<UINT>(IDOK), DlgClass::kButton, "确认", BS_DEFPUSHBUTTON | WS_TABSTOP, 212, 162, 50, 14},
    {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, 278, 162, 50, 14},
};

}  // namespace

// Both halves share the margins: the right one ends at 328 (192 + 136, 278 + 50) and the lowest
// buttons at 176 (162 + 14), each 6 short of the size given here.
const DialogTemplate kCompositeFieldDialog = {IDD_COMPOSITE_FIELD, "行情表复合字段关联设置(常用于套利)",
                                              WS_POPUP | WS_CAPTION | WS_SYSMENU, 334, 182, kCompositeItems,
                                              static_cast<int>(sizeof kCompositeItems / sizeof kCompositeItems[0])};
