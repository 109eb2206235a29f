/*
 * Runs one dialog either as a manager, where formulas are created, edited and imported, or as a
 * chooser that hands one back to its caller; the mode byte decides, and 0 means manager. Picking a
 * tree category sets m_byCategory and rebuilds m_rows, the list that mirrors the visible rows and
 * maps each to a store record or a special formula. Selecting a row in a chooser fills the
 * parameter boxes from the stored image, and confirming it reads them back, so a row must be shown
 * before it is chosen. Anything that may change the store ends by rebuilding the list, which makes
 * earlier row indexes stale.
 */
#include "formula/former_manager_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "chart/tech_graph.h"
#include "formula/former_edit_dlg.h"
#include "formula/former_exchange.h"
#include "formula/former_notes.h"
#include "platform/afx/atomic_file.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/tree_ctrl.h"
#include "platform/ui/window_macros.h"
#include "res/former_ids.h"

namespace {

// Shared by every instance of the dialog. A null hook means that function is not available, so
// callers test it before calling.
FormerPasswordHooks g_passwordHooks;

constexpr const char kNoRights[] = "抱歉,该指标公式您无编辑权限!";
constexpr const char kTickOnly[] = "抱歉,您不能在非Tick图下选择Tick专用指标!";

// Takes at most width characters, because a name that fills its fixed field need not end in a zero
// byte.
std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

CString Number(float value) {
  CString text;
  text.Format("%g", double(value));
  return text;
}

// Controls of the choosers only.
constexpr UINT kLegControls[] = {IDC_MANAGER_LEG_LABEL, IDC_MANAGER_LEG_FIRST, IDC_MANAGER_LEG_FIRST + 1,
                                 IDC_MANAGER_LEG_FIRST + 2};
constexpr UINT kCompositeControls[] = {IDC_MANAGER_DECIMALS_LABEL, IDC_MANAGER_DECIMALS, IDC_MANAGER_FIELD_LABEL,
                                       IDC_MANAGER_FIELD};

}  // namespace

void InstallFormerPasswordHooks(const FormerPasswordHooks& hooks) { g_passwordHooks = hooks; }

BEGIN_MESSAGE_MAP(CFormerManagerDlg, CDialog)
  ON_NOTIFY(TVN_SELCHANGED, IDC_MANAGER_TREE, OnTreeSelChanged)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_MANAGER_LIST, OnListItemChanged)
  ON_NOTIFY(NM_DBLCLK, IDC_MANAGER_LIST, OnListDblClk)
  ON_NOTIFY(LVN_COLUMNCLICK, IDC_MANAGER_LIST, OnColumnClick)
  ON_BN_CLICKED(ID_MANAGER_NEW, OnNew)
  ON_BN_CLICKED(ID_MANAGER_MODIFY, OnModify)
  ON_BN_CLICKED(ID_MANAGER_PASSWORD, OnPassword)
  ON_BN_CLICKED(ID_MANAGER_IMPORT, OnImport)
  ON_BN_CLICKED(IDC_MANAGER_NOTES, OnNotes)
END_MESSAGE_MAP()

CFormerManagerDlg::CFormerManagerDlg(uint8_t mode, const FormerManagerContext& context, CWnd* pParent)
    : CDialog(IDD_FORMER_MANAGER, pParent), m_byMode(mode), m_ctx(context) {}

// The trailing space separates the caption from the formula name ShowRow appends. Composite is
// tested first, so it wins when several mode bits are set.
std::string CFormerManagerDlg::ModeCaption() const {
  if (m_byMode & FORMER_CHOOSE_COMPOSITE) return "选择复合字段 ";
  if (m_byMode & (FORMER_CHOOSE_INDICATOR | FORMER_CHOOSE_COMPARISON)) return "选择公式指标 ";
  return "指标公式管理器 ";
}

BOOL CFormerManagerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(ModeCaption().c_str());
  const bool chooser = m_byMode != 0;
  if (chooser) {
    RemoveMenuBar();
  } else if (g_passwordHooks.change == nullptr && GetMenu() != nullptr) {
    GetMenu()->EnableMenuItem(ID_MANAGER_PASSWORD, MF_BYCOMMAND | MF_GRAYED);
    DrawMenuBar();
  }
  GetDlgItem(IDOK)->ShowWindow(chooser ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDCANCEL)->ShowWindow(chooser ? SW_SHOW : SW_HIDE);
  // Called here as well as from FillList, because FillTree returns without filling the list when
  // there are no categories to offer.
  ShowChooserControls();
  // The radio buttons start on the leg kept from the last choice, clamped so the id stays within
  // the three buttons: a g_nCompLeg of 7 checks the third.
  if (m_byMode & FORMER_CHOOSE_COMPARISON) CheckRadioButton(IDC_MANAGER_LEG_FIRST, IDC_MANAGER_LEG_FIRST + 2,
                                                            IDC_MANAGER_LEG_FIRST + std::clamp(g_nCompLeg, 0, 2));

  auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_MANAGER_LIST));
  list->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  // The columns must exist before FillTree, which fills the list and sets text in columns 1 and 2.
  list->InsertColumn(0, "名称", LVCFMT_LEFT, 90);
  list->InsertColumn(1, "类型", LVCFMT_LEFT, 105);
  list->InsertColumn(2, "描述", LVCFMT_LEFT, 165);
  FillTree();
  return TRUE;
}

// The result depends on the current category as well as the mode: the leg buttons disappear for
// kinds 5 and 6 even on a comparison chart, so this has to run again whenever the category
// changes.
void CFormerManagerDlg::ShowChooserControls() {
  const bool comparison = (m_byMode & FORMER_CHOOSE_COMPARISON) && m_byCategory != 5 && m_byCategory != 6;
  for (UINT id : kLegControls) GetDlgItem(int(id))->ShowWindow(comparison ? SW_SHOW : SW_HIDE);
  const bool composite = (m_byMode & FORMER_CHOOSE_COMPOSITE) != 0;
  for (UINT id : kCompositeControls) GetDlgItem(int(id))->ShowWindow(composite ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_MANAGER_NOTES)->ShowWindow(SW_SHOW);
}

// Decides which top categories a chooser lists. Codes above 8 pass before any mode test; below
// that, a composite chooser takes the composite kind alone, and kinds 5 and 6 need the comparison
// bit.
bool CFormerManagerDlg::Offers(uint8_t kind) const {
  if (m_byMode == 0 || kind > 8) return true;
  if (m_byMode & FORMER_CHOOSE_COMPOSITE) return kind == FORMER_KIND_COMPOSITE;
  if (kind == FORMER_KIND_COMPOSITE) return false;
  if (kind == 5 || kind == 6) return (m_byMode & FORMER_CHOOSE_COMPARISON) != 0;
  return true;
}

void CFormerManagerDlg::FillTree() {
  auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(IDC_MANAGER_TREE));
  tree->DeleteAllItems();
  if (m_ctx.categories == nullptr) return;
  HTREEITEM first = nullptr;
  for (size_t i = 0; i < m_ctx.categories->tops.size(); ++i) {
    const FormerCategory& top = m_ctx.categories->tops[i];
    if (!Offers(top.code)) continue;
    HTREEITEM node = tree->InsertItem(top.name.c_str());
    tree->SetItemData(node, top.code);
    if (first == nullptr) first = node;
    // Sub-categories hang only under the first entry of the table, and only if its flag is T. The
    // test uses the table index, so when that entry is not offered they do not move to the next
    // node.
    if (i != 0 || top.flag != 'T') continue;
    for (const FormerCategory& sub : m_ctx.categories->subs) {
      HTREEITEM child = tree->InsertItem(sub.name.c_str(), node);
      tree->SetItemData(child, sub.code);
    }
  }
  if (first == nullptr) return;
  tree->Expand(first, TVE_EXPAND);
  // Set before the selection changes, so that the list filled below already belongs to this
  // category whether or not SelectItem sends a notification.
  m_byCategory = uint8_t(tree->GetItemData(first));
  tree->SelectItem(first);
  FillList();
}

bool CFormerManagerDlg::SelectCategory(uint8_t kind) {
  auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(IDC_MANAGER_TREE));
  for (HTREEITEM top = tree->GetRootItem(); top != nullptr; top = tree->GetNextSiblingItem(top)) {
    // Visits the top node itself, then its first child and that child's siblings; the tree has no
    // deeper level. A null child ends the loop for a node without children.
    for (HTREEITEM h = top; h != nullptr; h = h == top ? tree->GetChildItem(top) : tree->GetNextSiblingItem(h)) {
      if (tree->GetItemData(h) == kind) return tree->SelectItem(h) != FALSE;
    }
  }
  return false;
}

void CFormerManagerDlg::OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const auto* nm = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
  // A selection change may carry no new item, for instance while the tree is being emptied; the
  // category then stays as it was.
  if (nm->itemNew.hItem == nullptr) return;
  m_byCategory = uint8_t(nm->itemNew.lParam);
  FillList();
}

// A row's value is an index into the specials or into the store, depending on its special flag. A
// store record that no longer exists gives an empty name.
std::string CFormerManagerDlg::RowName(const Row& r) const {
  if (r.special) {
    const ST_SpecialFormer& s = (*m_ctx.specials)[size_t(r.value)];
    return FieldText(s.szName, sizeof s.szName);
  }
  const ST_FormerIdx* rec = m_ctx.store->Record(r.value);
  return rec != nullptr ? FieldText(rec->szName, sizeof rec->szName) : std::string();
}

uint8_t CFormerManagerDlg::RowKind(const Row& r) const {
  if (r.special) return (*m_ctx.specials)[size_t(r.value)].kind;
  const ST_FormerIdx* rec = m_ctx.store->Record(r.value);
  return rec != nullptr ? rec->nKind : 0;
}

void CFormerManagerDlg::FillList() {
  auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_MANAGER_LIST));
  list->DeleteAllItems();
  m_rows.clear();
  const uint8_t k = m_byCategory;
  for (int i = 0; m_ctx.store != nullptr && i < m_ctx.store->Count(); ++i) {
    // A record is listed under its own kind and under its group, so choosing a group node shows
    // the formulas of its sub-kinds too.
    const uint8_t kind = m_ctx.store->Record(i)->nKind;
    if (kind == k || GetFormerKindGroup(kind) == k) m_rows.push_back({false, i});
  }
  // Sorting by description is not offered: column 2 leaves the store's order. The stable sort
  // keeps that order among equal names or kinds, and names compare byte by byte, not by language
  // rules.
  if (m_nSortColumn == 0 || m_nSortColumn == 1) {
    const bool byName = m_nSortColumn == 0;
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row& a, const Row& b) {
      return byName ? RowName(a) < RowName(b) : RowKind(a) < RowKind(b);
    });
  }
  // Specials are added after the sort, so they stay at the end in their own order whichever column
  // is chosen.
  for (size_t i = 0; m_ctx.specials != nullptr && i < m_ctx.specials->size(); ++i)
    if ((*m_ctx.specials)[i].kind == k) m_rows.push_back({true, int(i)});
  for (size_t r = 0; r < m_rows.size(); ++r) {
    const Row& row = m_rows[r];
    const uint8_t kind = RowKind(row);
    const char* kindName = m_ctx.categories != nullptr ? GetFormerKindName(*m_ctx.categories, kind) : nullptr;
    std::string desc;
    if (row.special) {
      const ST_SpecialFormer& s = (*m_ctx.specials)[size_t(row.value)];
      desc = FieldText(s.szDesc, sizeof s.szDesc);
    } else {
      const ST_FormerIdx* rec = m_ctx.store->Record(row.value);
      desc = FieldText(rec->szDesc, sizeof rec->szDesc);
    }
    // Rows go in at their m_rows index, which lets SelectedRow use a list position directly as an
    // index into m_rows. The list must not be reordered on its own.
    const int at = list->InsertItem(int(r), RowName(row).c_str());
    list->SetItemText(at, 1, kindName != nullptr ? kindName : "");
    list->SetItemText(at, 2, desc.c_str());
    list->SetItemData(at, row.special ? DWORD_PTR((*m_ctx.specials)[size_t(row.value)].id) : DWORD_PTR(row.value));
  }
  ShowChooserControls();
  // The rebuilt list has no selection, so the parameter boxes and the formula name in the title
  // are cleared with it.
  ShowParams(false);
  SetWindowText(ModeCaption().c_str());
}

// Hides the name and value boxes even when show is true; ShowRow then reveals just the slots the
// formula uses, so none are left over from the previous row.
void CFormerManagerDlg::ShowParams(bool show) {
  const bool chooser = m_byMode != 0;
  GetDlgItem(IDC_MANAGER_PARAMS_LABEL)->ShowWindow(chooser && show ? SW_SHOW : SW_HIDE);
  for (int k = 0; k < FORMER_MAX_PARAMS; ++k) {
    GetDlgItem(int(IDC_MANAGER_PARAM_NAME_FIRST) + k)->ShowWindow(SW_HIDE);
    GetDlgItem(int(IDC_MANAGER_PARAM_VALUE_FIRST) + k)->ShowWindow(SW_HIDE);
  }
}

// Gives -1 when nothing is selected or when the list and m_rows disagree in length, so callers may
// index m_rows with any result that is not negative.
int CFormerManagerDlg::SelectedRow() const {
  const auto* list = static_cast<const CListCtrl*>(GetDlgItem(IDC_MANAGER_LIST));
  const int row = list->GetNextItem(-1, LVNI_SELECTED);
  return row >= 0 && row < int(m_rows.size()) ? row : -1;
}

void CFormerManagerDlg::SelectRow(int row) {
  auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_MANAGER_LIST));
  if (row < 0 || row >= int(m_rows.size())) return;
  list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ShowRow(row);
}

// Searches the current category only. As specials come last, a stored formula wins over a special
// of the same name.
int CFormerManagerDlg::FindRow(const char* name) const {
  for (size_t r = 0; r < m_rows.size(); ++r)
    if (RowName(m_rows[r]) == name) return int(r);
  return -1;
}

void CFormerManagerDlg::OnListItemChanged(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const auto* nm = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
  if (nm->uNewState & LVIS_SELECTED) ShowRow(nm->iItem);
}

void CFormerManagerDlg::ShowRow(int row) {
  if (m_byMode == 0 || row < 0 || row >= int(m_rows.size())) return;
  const Row& r = m_rows[size_t(row)];
  // Specials have no stored image and so no parameters to edit; they take the same path as a
  // record whose image cannot be had.
  std::shared_ptr<const FormerImage> image = r.special ? nullptr : m_ctx.store->GetFormerImage(r.value);
  if (image == nullptr) {
    ShowParams(false);
    return;
  }
  SetWindowText((ModeCaption() + RowName(r)).c_str());
  const ST_FormerBody h = image->Header();
  ShowParams(true);
  for (int k = 0; k < FORMER_MAX_PARAMS; ++k) {
    const ST_FormerParam& p = h.aParams[k];
    // Unused slots are skipped rather than ending the loop, so a gap between parameters does not
    // hide the later ones.
    if (p.szName[0] == 0) continue;
    SetDlgItemText(int(IDC_MANAGER_PARAM_NAME_FIRST) + k, FieldText(p.szName, sizeof p.szName).c_str());
    SetDlgItemText(int(IDC_MANAGER_PARAM_VALUE_FIRST) + k, Number(p.fValue));
    GetDlgItem(int(IDC_MANAGER_PARAM_NAME_FIRST) + k)->ShowWindow(SW_SHOW);
    GetDlgItem(int(IDC_MANAGER_PARAM_VALUE_FIRST) + k)->ShowWindow(SW_SHOW);
  }
  // The description is offered as the field name; Choose reads the box back, so the user may
  // change it first.
  if (RowKind(r) == FORMER_KIND_COMPOSITE) {
    const ST_FormerIdx* rec = m_ctx.store->Record(r.value);
    SetDlgItemText(IDC_MANAGER_FIELD, FieldText(rec->szDesc, sizeof rec->szDesc).c_str());
  }
}

void CFormerManagerDlg::OnListDblClk(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  ActOnSelected();
}

void CFormerManagerDlg::ActOnSelected() {
  const int row = SelectedRow();
  if (row < 0) return;
  if (m_byMode == 0) Edit(row);
  else if (Choose(row)) EndDialog(IDOK);
}

void CFormerManagerDlg::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  m_nSortColumn = reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem;
  FillList();
}

// In manager mode this returns without closing, so a confirm command does not dismiss the window.
void CFormerManagerDlg::OnOK() {
  if (m_byMode == 0) return;
  const int row = SelectedRow();
  if (row >= 0 && Choose(row)) EndDialog(IDOK);
}

bool CFormerManagerDlg::Choose(int row) {
  const Row r = m_rows[size_t(row)];
  // Tested before any result member is written, so a refusal leaves the dialog open and the
  // earlier results untouched.
  if (RowKind(r) == FORMER_KIND_TICK_ONLY && !(m_byMode & FORMER_CHOOSE_TICK)) {
    AfxMessageBox(kTickOnly);
    return false;
  }
  m_strName = RowName(r).c_str();
  if (r.special) {
    m_nRecord = -1;
    m_nChosenId = (*m_ctx.specials)[size_t(r.value)].id;
  } else {
    // For a stored formula both results are its record index; for a special the record is -1 and
    // only the id identifies it.
    m_nRecord = m_nChosenId = r.value;
    if (std::shared_ptr<const FormerImage> image = m_ctx.store->GetFormerImage(r.value)) {
      ST_FormerBody h = image->Header();
      bool changed = false;
      for (int k = 0; k < FORMER_MAX_PARAMS; ++k) {
        if (h.aParams[k].szName[0] == 0) continue;
        CString text;
        GetDlgItemText(int(IDC_MANAGER_PARAM_VALUE_FIRST) + k, text);
        char* end = nullptr;
        const float v = std::strtof(text, &end);
        // Text without a leading number, infinities and NaN keep the stored value. With 5 stored,
        // typing 10 replaces it, an empty box leaves 5, and 5.0 counts as unchanged.
        if (end == static_cast<const char*>(text) || !std::isfinite(v) || v == h.aParams[k].fValue) continue;
        h.aParams[k].fValue = v;
        changed = true;
      }
      // The header is written back once with its changes together, and not at all if no value
      // differs, so merely choosing a formula does not touch the store.
      if (changed) m_ctx.store->WriteFormerParamBlock(r.value, h);
    }
  }
  if ((m_byMode & FORMER_CHOOSE_COMPARISON) && m_byCategory != 5 && m_byCategory != 6) {
    // Kept in a global so the caller can read the leg and the next chooser opens on it.
    for (int leg = 0; leg < 3; ++leg)
      if (IsDlgButtonChecked(int(IDC_MANAGER_LEG_FIRST) + leg)) g_nCompLeg = leg;
  }
  if (m_byMode & FORMER_CHOOSE_COMPOSITE) {
    GetDlgItemText(IDC_MANAGER_DECIMALS, m_strDecimals);
    GetDlgItemText(IDC_MANAGER_FIELD, m_strFieldName);
  }
  return true;
}

void CFormerManagerDlg::OnModify() {
  const int row = SelectedRow();
  if (row >= 0) Edit(row);
}

void CFormerManagerDlg::Edit(int row) {
  const Row r = m_rows[size_t(row)];
  const ST_FormerIdx* rec = r.special ? nullptr : m_ctx.store->Record(r.value);
  // Specials have no record and are refused along with built-in and locked formulas, before any
  // password is asked for.
  if (rec == nullptr || (rec->nFlags & (FORMER_FLAG_BUILTIN | FORMER_FLAG_LOCKED))) {
    AfxMessageBox(kNoRights);
    return;
  }
  if ((rec->nFlags & FORMER_FLAG_PROTECTED) && g_passwordHooks.verify != nullptr && !g_passwordHooks.verify(this)) {
    AfxMessageBox(kNoRights);
    return;
  }
  CFormerEditDlg dlg(m_ctx.store, m_ctx.categories, rec->nKind, r.value, this, m_ctx.help, m_ctx.explainFile);
  dlg.DoModal();
  FillList();
}

void CFormerManagerDlg::OnNew() {
  // The record index -1 stands for a formula not yet in the store, and the current category
  // supplies its kind.
  CFormerEditDlg dlg(m_ctx.store, m_ctx.categories, m_byCategory, -1, this, m_ctx.help, m_ctx.explainFile);
  dlg.DoModal();
  FillList();
}

void CFormerManagerDlg::OnPassword() {
  if (g_passwordHooks.change != nullptr) g_passwordHooks.change(this);
}

void CFormerManagerDlg::OnImport() {
  CFileDialog dlg(TRUE, "scr", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "Text file(*.txt)|*.txt||", this);
  // Only the pointer is stored, so the string must stay alive and unchanged until DoModal returns;
  // as part of m_ctx it does.
  dlg.m_ofn.lpstrInitialDir = m_ctx.appDir.c_str();
  if (dlg.DoModal() != IDOK) return;
  ImportFile(static_cast<const char*>(dlg.GetPathName()));
}

void CFormerManagerDlg::ImportFile(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  std::string text;
  FormerImportResult r;
  // The size is checked before reading, so an oversized file is never loaded; exactly 16 MiB is
  // still accepted. The error code form of file_size reports a missing file without throwing.
  if (ec || size > FORMER_EXCHANGE_MAX || !ReadWholeFile(path, text)) {
    r.messages = {"Error!", "Translate Finish, Ok:0 Err:0"};
  } else {
    r = ImportFormerExchange(*m_ctx.store, text);
  }
  for (const std::string& m : r.messages) AfxMessageBox(m.c_str());
  // Refreshed even after a failure, because blocks stored before the failing one remain in the
  // store.
  FillList();
}

void CFormerManagerDlg::OnNotes() {
  const int row = SelectedRow();
  // The notes are looked up by name, so a special's row works here just as a stored formula's
  // does.
  if (row >= 0 && m_ctx.store != nullptr) ShowFormerNotes(*m_ctx.store, RowName(m_rows[size_t(row)]));
}
