/*
 * Edits the sets of quote columns through a working copy. ShowSet parses a set's text into
 * m_fields, the buttons change that vector and redraw the list from it, and OnSave turns it back
 * into text for the global table and the settings file. One index names a set in the combo box, in
 * g_titleSetNames and in g_titleSetFields, so all three must keep the same order. Whatever leaves
 * a changed set has to ask about saving first, because ShowSet discards the copy. The second
 * dialog only obtains an acceptable, unused name.
 */
#include "market/title_set_dlg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/app_paths.h"
#include "core/ini_helpers.h"
#include "core/quote_columns.h"
#include "core/quote_fields.h"
#include "core/table_line.h"
#include "market/block_files.h"
#include "pages/title_sets.h"
#include "platform/ui/answerer.h"
#include "platform/ui/controls.h"
#include "res/title_ids.h"

BEGIN_MESSAGE_MAP(CTitleSetDlg, CDialog)
  ON_BN_CLICKED(IDC_TITLE_CHOOSE, OnChoose)
  ON_LBN_DBLCLK(IDC_TITLE_AVAILABLE, OnChoose)
  ON_BN_CLICKED(IDC_TITLE_REMOVE, OnRemove)
  ON_LBN_DBLCLK(IDC_TITLE_CHOSEN, OnRemove)
  ON_BN_CLICKED(IDC_TITLE_UP, OnUp)
  ON_BN_CLICKED(IDC_TITLE_DOWN, OnDown)
  ON_CBN_SELCHANGE(IDC_TITLE_SETS, OnSetChange)
  ON_BN_CLICKED(IDC_TITLE_SAVE, OnSave)
  ON_EN_CHANGE(IDC_TITLE_NEW_NAME, OnNameChange)
  ON_BN_CLICKED(IDC_TITLE_ADD, OnAdd)
  ON_BN_CLICKED(IDC_TITLE_DELETE, OnDelete)
END_MESSAGE_MAP()

namespace {

// A field id is an index into the column table; an id outside it gives null.
const ST_TableLine* Column(int field) {
  return field >= 0 && field < g_quoteColumns.GetSize() ? static_cast<const ST_TableLine*>(g_quoteColumns[field]) : nullptr;
}

// The set's field ids that name a column, in order.
std::vector<int> FieldsOf(const CString& text) {
  std::vector<int> out;
  const char* p = text;
  while (*p != '\0') {
    while (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    if (*p == '\0') break;
    char* end = nullptr;
    const long id = std::strtol(p, &end, 10);
    // A character that starts no number is stepped over, otherwise the loop would stand still:
    // "3,x,7" gives 3 and 7.
    if (end == p) {
      ++p;
      continue;
    }
    p = end;
    // Ids without a column are dropped here, which is why ShowFields can use the column's title
    // without a null check. Fields past the 64th are ignored.
    if (Column(static_cast<int>(id)) != nullptr && out.size() < TITLE_SET_MAX_FIELDS) out.push_back(static_cast<int>(id));
  }
  return out;
}

// The name of an edit, blanks dropped, cut to the longest name without splitting a character.
CString NameOf(CWnd* dialog, UINT id) {
  CString name;
  dialog->GetDlgItemText(static_cast<int>(id), name);
  name.Trim();
  const char* p = name;
  int cut = 0;
  for (int i = 0; i < name.GetLength() && i < TITLE_SET_NAME_MAX;) {
    // A byte from 0x81 up leads a two-byte character, unless it is the last byte. Seven letters
    // and one such character make 9 bytes, so the cut falls after the seventh letter, not inside
    // the character.
    const int step = (static_cast<unsigned char>(p[i]) >= 0x81 && i + 1 < name.GetLength()) ? 2 : 1;
    if (i + step > TITLE_SET_NAME_MAX) break;
    i += step;
    cut = i;
  }
  return name.Left(cut);
}

}  // namespace

CTitleSetDlg::CTitleSetDlg(int initialSet, CWnd* pParent) : CDialog(IDD_TITLE_SET, pParent), m_nInitial(initialSet) {}

// A control the dialog does not have is passed over silently.
void CTitleSetDlg::Enable(UINT id, bool on) {
  if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->EnableWindow(on ? TRUE : FALSE);
}

BOOL CTitleSetDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  auto* available = dynamic_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_TITLE_AVAILABLE)));
  auto* chosen = dynamic_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_TITLE_CHOSEN)));
  auto* sets = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_TITLE_SETS)));
  if (available == nullptr || chosen == nullptr || sets == nullptr) return TRUE;
  for (CListBox* list : {available, chosen}) {
    list->ResetContent();
    // Rows become a third taller: 12 pixels turn into 16.
    list->SetItemHeight(0, static_cast<UINT>(list->GetItemHeight(0) * 4 / 3));
  }
  for (int f = 0; f < g_quoteColumns.GetSize(); ++f) {
    // The name column is not offered for choosing.
    if (f == FIELD_NAME) continue;
    const int at = available->AddString(Column(f)->title);
    // The row carries its field id, because rows and ids part ways once the name column is
    // skipped.
    available->SetItemData(at, static_cast<DWORD_PTR>(f));
  }
  for (UINT id : {IDC_TITLE_ADD, IDC_TITLE_DELETE, IDC_TITLE_SAVE}) Enable(id, false);
  if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(static_cast<int>(IDC_TITLE_NEW_NAME))))
    edit->LimitText(TITLE_SET_NAME_MAX);
  // The sets must be loaded before the combo box is filled from their names.
  LoadTitleSets(MainSettingsFile());
  // Selections are used directly as set indexes, so the combo box must keep this order and not
  // sort.
  for (int i = 0; i < g_titleSetNames.GetSize(); ++i) sets->AddString(g_titleSetNames[i]);
  if (g_titleSetNames.GetSize() > 0) {
    // An initial set out of range falls back to the first one.
    const int first = m_nInitial >= 0 && m_nInitial < g_titleSetNames.GetSize() ? m_nInitial : 0;
    sets->SetCurSel(first);
    ShowSet(first);
    Enable(IDC_TITLE_DELETE, true);
  }
  return TRUE;
}

// An index out of range, such as -1 for no selection, shows an empty set. Edits not yet saved are
// lost here, so callers save before calling.
void CTitleSetDlg::ShowSet(int index) {
  m_nCurrent = index;
  m_fields = index >= 0 && index < g_titleSetFields.GetSize() ? FieldsOf(g_titleSetFields[index]) : std::vector<int>();
  m_bChanged = false;
  Enable(IDC_TITLE_SAVE, false);
  ShowFields(m_fields.empty() ? -1 : 0);
}

// Rebuilds the whole list so that row n is always m_fields[n]; remove, up and down rely on that. A
// selection of -1 selects nothing.
void CTitleSetDlg::ShowFields(int selected) {
  auto* chosen = dynamic_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_TITLE_CHOSEN)));
  if (chosen == nullptr) return;
  chosen->ResetContent();
  for (int f : m_fields) {
    const int at = chosen->AddString(Column(f)->title);
    chosen->SetItemData(at, static_cast<DWORD_PTR>(f));
  }
  chosen->SetCurSel(selected);
}

void CTitleSetDlg::MarkChanged() {
  m_bChanged = true;
  Enable(IDC_TITLE_SAVE, true);
}

void CTitleSetDlg::OnChoose() {
  auto* available = dynamic_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_TITLE_AVAILABLE)));
  if (available == nullptr || m_nCurrent < 0 || available->GetCount() <= 0) return;
  std::vector<int> picked(static_cast<size_t>(available->GetCount()));
  // A failed call returns a negative number, and the loop then adds nothing.
  const int n = available->GetSelItems(static_cast<int>(picked.size()), picked.data());
  bool added = false;
  // In list order, up to the first field the set already has.
  for (int i = 0; i < n; ++i) {
    const int field = static_cast<int>(available->GetItemData(picked[static_cast<size_t>(i)]));
    if (std::find(m_fields.begin(), m_fields.end(), field) != m_fields.end()) break;
    if (static_cast<int>(m_fields.size()) >= TITLE_SET_MAX_FIELDS) {
      AfxMessageBox(kTitleSetTooMany);
      break;
    }
    m_fields.push_back(field);
    added = true;
  }
  // With nothing added, the selection and the changed flag stay as they were.
  if (!added) return;
  ShowFields(static_cast<int>(m_fields.size()) - 1);
  MarkChanged();
}

void CTitleSetDlg::OnRemove() {
  auto* chosen = dynamic_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_TITLE_CHOSEN)));
  const int sel = chosen != nullptr ? chosen->GetCurSel() : -1;
  if (sel < 0 || sel >= static_cast<int>(m_fields.size())) return;
  m_fields.erase(m_fields.begin() + sel);
  // The selection stays in place and so lands on the next field. Removing the last of three moves
  // it from 2 to 1; removing the only field gives -1.
  ShowFields(std::min(sel, static_cast<int>(m_fields.size()) - 1));
  MarkChanged();
}

void CTitleSetDlg::OnUp() {
  auto* chosen = dynamic_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_TITLE_CHOSEN)));
  const int sel = chosen != nullptr ? chosen->GetCurSel() : -1;
  // The first field has nothing above it, so row 0 is refused along with no selection.
  if (sel < 1 || sel >= static_cast<int>(m_fields.size())) return;
  std::swap(m_fields[static_cast<size_t>(sel)], m_fields[static_cast<size_t>(sel - 1)]);
  // The selection follows the moved field, so repeated clicks carry it further.
  ShowFields(sel - 1);
  MarkChanged();
}

void CTitleSetDlg::OnDown() {
  auto* chosen = dynamic_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_TITLE_CHOSEN)));
  const int sel = chosen != nullptr ? chosen->GetCurSel() : -1;
  // The last field has nothing below it to swap with.
  if (sel < 0 || sel + 1 >= static_cast<int>(m_fields.size())) return;
  std::swap(m_fields[static_cast<size_t>(sel)], m_fields[static_cast<size_t>(sel + 1)]);
  ShowFields(sel + 1);
  MarkChanged();
}

void CTitleSetDlg::OnSave() {
  if (m_nCurrent < 0 || m_nCurrent >= g_titleSetFields.GetSize()) return;
  CString ids;
  // Ids are joined by blanks, as in "3 7 12", a form FieldsOf reads back.
  for (size_t i = 0; i < m_fields.size(); ++i) ids.AppendFormat(i == 0 ? "%d" : " %d", m_fields[i]);
  // The table is updated before the write, since WriteTitleSet receives only the index and not the
  // new text.
  g_titleSetFields[m_nCurrent] = ids;
  WriteTitleSet(m_nCurrent, MainSettingsFile());
  m_bChanged = false;
  Enable(IDC_TITLE_SAVE, false);
}

void CTitleSetDlg::OnSetChange() {
  auto* sets = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_TITLE_SETS)));
  if (sets == nullptr) return;
  // The combo box already shows the new set, but m_nCurrent still names the old one, which is
  // where OnSave writes. ShowSet moves it on, so it must come last.
  if (m_bChanged && AfxMessageBox(kTitleSetChanged, MB_YESNO) == IDYES) OnSave();
  ShowSet(sets->GetCurSel());
}

void CTitleSetDlg::OnNameChange() {
  CString name;
  GetDlgItemText(static_cast<int>(IDC_TITLE_NEW_NAME), name);
  // Tests the text as typed; blanks are trimmed only when OnAdd reads the name.
  Enable(IDC_TITLE_ADD, !name.IsEmpty());
}

// Cancel leaves everything as it is. After a no, the edits are kept until ShowSet replaces them,
// so a refused name or a declined question does not lose them.
void CTitleSetDlg::OnAdd() {
  if (m_bChanged) {
    const int answer = AfxMessageBox(kTitleSetChanged, MB_YESNOCANCEL);
    if (answer == IDCANCEL) return;
    if (answer == IDYES) OnSave();
  }
  const CString name = NameOf(this, IDC_TITLE_NEW_NAME);
  if (!IsAcceptableIniName(name)) {
    AfxMessageBox(kTitleSetNameRefused);
    return;
  }
  if (FindTitleSet(name) >= 0) {
    AfxMessageBox(kTitleSetNameTaken);
    SetDlgItemText(static_cast<int>(IDC_TITLE_NEW_NAME), "");
    return;
  }
  if (AfxMessageBox(kTitleSetAddQuestion, MB_OKCANCEL) != IDOK) return;
  const int index = AddTitleSet(name, MainSettingsFile());
  if (auto* sets = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_TITLE_SETS)))) {
    sets->AddString(name);
    sets->SetCurSel(index);
  }
  ShowSet(index);
  Enable(IDC_TITLE_DELETE, true);
}

void CTitleSetDlg::OnDelete() {
  if (m_nCurrent < 0 || m_nCurrent >= g_titleSetNames.GetSize()) return;
  // The sets at the front of the table belong to the system and cannot be deleted.
  if (m_nCurrent < SYSTEM_TITLE_SETS) {
    AfxMessageBox(kTitleSetSystem);
    return;
  }
  if (AfxMessageBox(g_titleSetNames[m_nCurrent] + "将被删除!", MB_YESNO) != IDYES) return;
  const int gone = m_nCurrent;
  // If the deletion fails the combo box keeps its entry; if it succeeds the same index goes from
  // both, so later sets stay aligned.
  if (!DeleteTitleSet(gone, MainSettingsFile(), g_strBlkAttrCfg)) return;
  auto* sets = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_TITLE_SETS)));
  if (sets != nullptr) sets->DeleteString(static_cast<UINT>(gone));
  if (g_titleSetNames.GetSize() > 0) {
    if (sets != nullptr) sets->SetCurSel(0);
    ShowSet(0);
  } else {
    Enable(IDC_TITLE_DELETE, false);
    m_nCurrent = -1;
  }
}

// A no drops the edits but still closes the dialog. The result is the combo box's selection, or
// the set shown if there is no combo box.
void CTitleSetDlg::OnOK() {
  if (m_bChanged && AfxMessageBox(kTitleSetChangedOnOk, MB_YESNO) == IDYES) OnSave();
  auto* sets = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_TITLE_SETS)));
  m_nResult = sets != nullptr ? sets->GetCurSel() : m_nCurrent;
  EndDialog(IDOK);
}

CTitleSaveAsDlg::CTitleSaveAsDlg(CWnd* pParent) : CDialog(IDD_TITLE_SAVE_AS, pParent) {}

BOOL CTitleSaveAsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(static_cast<int>(IDC_TITLE_SAVE_AS_NAME))))
    edit->LimitText(TITLE_SET_NAME_MAX);
  return TRUE;
}

// Only yields the name: m_strName is set once all checks pass, and no set is created here.
void CTitleSaveAsDlg::OnOK() {
  const CString name = NameOf(this, IDC_TITLE_SAVE_AS_NAME);
  if (!IsAcceptableIniName(name)) {
    AfxMessageBox(kTitleSetNameRefused);
    return;
  }
  if (FindTitleSet(name) >= 0) {
    AfxMessageBox(kTitleSaveAsTaken);
    return;
  }
  m_strName = name;
  EndDialog(IDOK);
}
