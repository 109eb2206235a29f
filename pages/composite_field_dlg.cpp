/*
 * Edits the table g_compositeFields, in which a record ties a contract and up to three related
 * ones to a list of formula fields. The four keys in m_keys and the fields in m_items are a
 * working copy: LoadRecord fills it from a record, the contract and field controls change it, and
 * SaveCompositeField compares it with the table and writes it back after a question. m_nCurRecord
 * links the copy to its record, -1 meaning a new one, and is also the row in the record list.
 * Table changes raise m_bTableChanged, which becomes g_bCompositeDirty when the dialog lets go of
 * the code search or is destroyed.
 */
#include "pages/composite_field_dlg.h"

#include <cstdio>
#include <cstring>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/messages.h"
#include "pages/code_search_dlg.h"
#include "pages/multi_contracts.h"
#include "platform/ui/controls.h"
#include "res/composite_ids.h"
#include "res/search_ids.h"

namespace {

CompositeDlgHooks g_hooks;

constexpr int kContracts = 4;
// A combo's selection index equals the stored selector: entry 0 is "否", entries 1 to 12 are C1 to
// C12. Entry 13 exists only in contract A's combo and needs translating to SEL_ALL.
constexpr int kRelativeMax = 12;   // C1 .. C12
constexpr int kAllContracts = 13;  // contract A's "全部合约", stored as SEL_ALL
constexpr size_t kKeyCompared = 7;
constexpr size_t kItemCompared = 52;  // up to and with the decimals: not the field id

bool IsEmptyKey(const ST_ContractKey& key) { return key.market == 0; }

// Only futures of a listed variety have relative contracts.
bool AllowsRelative(const ST_ContractKey& key) {
  // The index goes straight into g_pQhContracts, so call Refresh on the key first; the bounds are
  // still checked here because a key without a record keeps its old index.
  return IsQhMarket(key.market) && g_pQhContracts != nullptr && key.index >= 0 && key.index < g_nQhCodes &&
         (g_pQhContracts[key.index].varietyFlags & QH_VF_LISTED) != 0;
}

// The key's record with its index hint repaired; null for an empty or unknown key.
const ST_CodeRec* Refresh(ST_ContractKey* key) {
  if (IsEmptyKey(*key)) return nullptr;
  const ST_CodeRec* rec = FindCodeRec(key, false);
  if (rec != nullptr) key->index = static_cast<int16_t>(GetCodeRecIndex(rec));
  return rec;
}

// The copy is not told the size of out, so n has to suit 16 bytes; callers pass the size of a
// record's name or code field.
CString Trimmed(const char* text, int n) {
  char out[16];
  CopyTrimRight(out, text, n);
  return out;
}

// Selector 0 gives blank text for the record list, although the combo words the same choice as
// "否".
CString RelativeText(uint8_t selector) {
  if (selector == 0) return "";
  if (selector == SEL_ALL) return "全部合约";
  char text[8];
  std::snprintf(text, sizeof text, "C%d", selector);
  return text;
}

}  // namespace

// OnInitDialog looks at chooseField once to enable the add button, so hooks installed while the
// dialog is open do not enable it until the next opening.
void InstallCompositeDlgHooks(const CompositeDlgHooks& hooks) { g_hooks = hooks; }

BEGIN_MESSAGE_MAP(CCompositeFieldDlg, CContractInputDlg)
  ON_COMMAND(ID_CODE_CHOSEN, OnCodeChosen)
  ON_MESSAGE(UM_CONTRACT_CLEAR, OnContractClear)
  ON_BN_CLICKED(IDC_COMPOSITE_ADD_FIELD, OnAddField)
  ON_BN_CLICKED(IDC_COMPOSITE_DELETE, OnDeleteCurrent)
  ON_BN_CLICKED(IDC_COMPOSITE_DELETE_ALL, OnDeleteAll)
  ON_NOTIFY(NM_DBLCLK, IDC_COMPOSITE_FIELDS, OnFieldsDblClk)
  ON_NOTIFY(NM_RDBLCLK, IDC_COMPOSITE_FIELDS, OnFieldsRDblClk)
  ON_NOTIFY(NM_CLICK, IDC_COMPOSITE_RECORDS, OnRecordsClick)
END_MESSAGE_MAP()

CCompositeFieldDlg::CCompositeFieldDlg(CWnd* pParent)
    : CContractInputDlg(static_cast<int>(ModelessCloseCode(MODELESS_COMPOSITE)), IDD_COMPOSITE_FIELD, pParent) {
  // Both keys must be taken before the memset below; afterwards they would read as empty and
  // OnInitDialog would not look for an existing record.
  m_keys[0] = g_multiContracts.head.keyA;
  m_keys[1] = g_multiContracts.head.keyB;
  std::memset(&g_multiContracts, 0, sizeof g_multiContracts);
  m_bShowEmptyContract = 1;
}

// A dialog the frame destroys while it is open still leaves its changes to be saved.
CCompositeFieldDlg::~CCompositeFieldDlg() {
  if (m_bTableChanged) g_bCompositeDirty = 1;
}

BOOL CCompositeFieldDlg::CreateModeless() { return Create(IDD_COMPOSITE_FIELD, m_pParentWnd); }

CListCtrl* CCompositeFieldDlg::Fields() const { return dynamic_cast<CListCtrl*>(GetDlgItem(IDC_COMPOSITE_FIELDS)); }
CListCtrl* CCompositeFieldDlg::Records() const { return dynamic_cast<CListCtrl*>(GetDlgItem(IDC_COMPOSITE_RECORDS)); }

BOOL CCompositeFieldDlg::OnInitDialog() {
  CContractInputDlg::OnInitDialog();
  CListCtrl* fields = Fields();
  CListCtrl* records = Records();
  if (fields == nullptr || records == nullptr) return TRUE;
  fields->SetExtendedStyle(LVS_EX_FULLROWSELECT);
  fields->InsertColumn(0, "公式ID", LVCFMT_LEFT, 90);
  fields->InsertColumn(1, "字段名", LVCFMT_LEFT, 90);
  fields->InsertColumn(2, "小数位", LVCFMT_LEFT, 60);
  records->SetExtendedStyle(LVS_EX_FULLROWSELECT);
  records->InsertColumn(0, "记录号", LVCFMT_LEFT, 55);
  records->InsertColumn(1, "合约A", LVCFMT_LEFT, 70);
  records->InsertColumn(2, "代码", LVCFMT_LEFT, 60);
  records->InsertColumn(3, "相对合约", LVCFMT_LEFT, 65);
  // Row r has to show record r: a clicked row number is used as a table index, and deletion
  // removes the same number from both.
  for (int r = 0; r < static_cast<int>(g_compositeFields.size()); ++r) WriteRecordRow(records->InsertItem(r, ""), r);
  // The second contract is checked at the start, so the first code chosen goes there and leaves
  // the contract taken over by the constructor in place.
  CheckRadioButton(IDC_CONTRACT_ENTRY_FIRST, IDC_CONTRACT_ENTRY_LAST, IDC_CONTRACT_ENTRY_FIRST + 1);
  for (int i = 0; i < kContracts; ++i) {
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_COMPOSITE_REL_FIRST) + i));
    if (combo == nullptr) continue;
    combo->AddString("否");
    for (int c = 1; c <= kRelativeMax; ++c) combo->AddString(RelativeText(static_cast<uint8_t>(c)));
    if (i == 0) combo->AddString("全部合约");
  }
  if (CWnd* add = GetDlgItem(IDC_COMPOSITE_ADD_FIELD)) add->EnableWindow(g_hooks.chooseField != nullptr);
  Refresh(&m_keys[0]);
  ST_CompositeField* found = IsEmptyKey(m_keys[0]) ? nullptr : FindCompositeField(m_keys[0]);
  if (found != nullptr) {
    const int r = static_cast<int>(found - g_compositeFields.data());
    // Loading replaces all four working keys, so the second key taken over by the constructor
    // survives only when no record is found.
    LoadRecord(r);
    m_nCurRecord = r;
    records->SetItemState(r, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    records->EnsureVisible(r, FALSE);
    SetDlgItemText(IDC_COMPOSITE_STATUS, "修改关联");
  } else {
    SetDlgItemText(IDC_COMPOSITE_STATUS, "新产生关联");
    for (int i = 0; i < kContracts; ++i) ShowContract(i);
  }
  return TRUE;
}

// Refresh works on the stored key itself, so drawing a row also repairs the index in the table. A
// contract that is not found keeps its row, with name and code blank.
void CCompositeFieldDlg::WriteRecordRow(int row, int r) {
  CListCtrl* records = Records();
  if (records == nullptr || row < 0 || r < 0 || r >= static_cast<int>(g_compositeFields.size())) return;
  ST_ContractKey& key = g_compositeFields[static_cast<size_t>(r)].keyA;
  const ST_CodeRec* rec = Refresh(&key);
  records->SetItemText(row, 0, CString(std::to_string(r).c_str()));
  records->SetItemText(row, 1, rec != nullptr ? Trimmed(rec->name, sizeof rec->name) : CString());
  records->SetItemText(row, 2, rec != nullptr ? Trimmed(rec->code, sizeof rec->code) : CString());
  records->SetItemText(row, 3, RelativeText(key.selector));
}

// The result is -1 when no entry is checked, which is the state OnCodeChosen leaves after filling
// the fourth contract.
int CCompositeFieldDlg::CheckedContract() const {
  for (int i = 0; i < kContracts; ++i)
    if (IsDlgButtonChecked(static_cast<int>(IDC_CONTRACT_ENTRY_FIRST) + i)) return i;
  return -1;
}

// Brings one contract's controls in line with its key and may correct the key's selector on the
// way: SEL_ALL in a slot other than the first, or a number above 12, falls back to 0.
void CCompositeFieldDlg::ShowContract(int i) {
  ST_ContractKey& key = m_keys[i];
  const ST_CodeRec* rec = Refresh(&key);
  SetDlgItemText(static_cast<int>(IDC_COMPOSITE_CODE_FIRST) + i, rec != nullptr ? Trimmed(rec->code, sizeof rec->code) : CString());
  SetDlgItemText(static_cast<int>(IDC_COMPOSITE_NAME_FIRST) + i, rec != nullptr ? Trimmed(rec->name, sizeof rec->name) : CString());
  auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_COMPOSITE_REL_FIRST) + i));
  if (combo == nullptr) return;
  if (rec != nullptr && AllowsRelative(key)) {
    combo->EnableWindow(TRUE);
    if (key.selector == SEL_ALL && i == 0) {
      combo->SetCurSel(kAllContracts);
      return;
    }
    if (key.selector > kRelativeMax) key.selector = 0;
    combo->SetCurSel(key.selector);
    return;
  }
  // A known contract that allows no relative choice loses its selector. With no record found the
  // selector is left as it was and only the combo is disabled.
  if (rec != nullptr) key.selector = 0;
  combo->SetCurSel(-1);
  combo->EnableWindow(FALSE);
}

// Counts up to the first item with an empty formula, so the items must stay without gaps; one
// behind a gap would be neither listed nor editable.
int CCompositeFieldDlg::FieldCount() const {
  int n = 0;
  while (n < COMPOSITE_ITEMS && m_items[n].szFormula[0] != '\0') ++n;
  return n;
}

void CCompositeFieldDlg::FillFields() {
  CListCtrl* fields = Fields();
  if (fields == nullptr) return;
  fields->DeleteAllItems();
  for (int i = 0, n = FieldCount(); i < n; ++i) {
    const ST_CompositeFieldItem& item = m_items[i];
    // strnlen bounds the read at 8 and 16 bytes, so a formula ID or name that fills its array
    // without a terminator still displays.
    const int row = fields->InsertItem(i, CString(item.szFormula, static_cast<int>(strnlen(item.szFormula, 8))));
    fields->SetItemText(row, 1, CString(item.szField, static_cast<int>(strnlen(item.szField, 16))));
    fields->SetItemText(row, 2, item.nDecimals == COMPOSITE_DEFAULT_DECIMALS ? CString() : CString(std::to_string(item.nDecimals).c_str()));
  }
}

void CCompositeFieldDlg::LoadRecord(int r) {
  if (r < 0 || r >= static_cast<int>(g_compositeFields.size())) return;
  ST_CompositeField& field = g_compositeFields[static_cast<size_t>(r)];
  ST_ContractKey* keys[kContracts] = {&field.keyA, &field.related[0], &field.related[1], &field.related[2]};
  for (int i = 0; i < kContracts; ++i) {
    // The stored key is refreshed and resolved before it is copied, so both sides start out with
    // the same index and contract. EditField relies on this when it compares whole keys.
    if (Refresh(keys[i]) != nullptr) ResolveRelativeContract(keys[i]);
    m_keys[i] = *keys[i];
    ShowContract(i);
  }
  for (int i = 0; i < COMPOSITE_ITEMS; ++i) m_items[i] = field.Item(i);
  m_wReserved = field.reserved2;
  FillFields();
}

// Leaves m_nCurRecord alone; the callers set it to -1 themselves, so that the next save creates a
// record instead of overwriting one.
void CCompositeFieldDlg::ClearWorkingCopy() {
  for (ST_ContractKey& key : m_keys) key = ST_ContractKey{};
  for (ST_CompositeFieldItem& item : m_items) item = ST_CompositeFieldItem{};
  m_wReserved = 0;
  for (int i = 0; i < kContracts; ++i) ShowContract(i);
  if (CListCtrl* fields = Fields()) fields->DeleteAllItems();
}

void CCompositeFieldDlg::OnCodeChosen() {
  int index = -1;
  const ST_CodeRec* rec = ChosenCodeRec(&index);
  const int i = CheckedContract();
  if (rec == nullptr || i < 0) return;
  ST_ContractKey& key = m_keys[i];
  // Resetting the whole key first drops the selector of the previous contract, so a new choice
  // starts as not relative.
  key = ST_ContractKey{};
  key.market = rec->market;
  std::memcpy(key.code, rec->code, sizeof key.code);
  key.index = static_cast<int16_t>(index);
  ShowContract(i);
  if (m_pPopup != nullptr) m_pPopup->SetSearchText("");
  // The check moves on so that codes can be entered in a row: after slot 0 comes slot 1, and after
  // slot 3 none is checked, so further codes are ignored until an entry is picked.
  if (i + 1 < kContracts)
    CheckRadioButton(IDC_CONTRACT_ENTRY_FIRST, IDC_CONTRACT_ENTRY_LAST, IDC_CONTRACT_ENTRY_FIRST + static_cast<UINT>(i) + 1);
  else
    CheckDlgButton(static_cast<int>(IDC_CONTRACT_ENTRY_LAST), BST_UNCHECKED);
}

// Empties only the checked slot and does not move later contracts up; SaveCompositeField drops
// whatever stands behind an empty slot.
LRESULT CCompositeFieldDlg::OnContractClear(WPARAM, LPARAM) {
  const int i = CheckedContract();
  if (i < 0) return 0;
  m_keys[i] = ST_ContractKey{};
  ShowContract(i);
  return 0;
}

void CCompositeFieldDlg::OnAddField() {
  const int n = FieldCount();
  if (n >= COMPOSITE_ITEMS) {
    MessageBox("一个合约的复合字段不超过5个", nullptr, MB_OK);
    return;
  }
  if (g_hooks.chooseField == nullptr) return;
  // The hook fills a local item, so a cancelled choice or an empty formula leaves the working copy
  // untouched. The table itself changes only on saving.
  ST_CompositeFieldItem item{};
  item.nDecimals = COMPOSITE_DEFAULT_DECIMALS;
  if (!g_hooks.chooseField(this, &item) || item.szFormula[0] == '\0') return;
  // The strings and the parameter count come from the hook, so they are terminated and capped
  // before other code relies on them.
  item.szFormula[sizeof item.szFormula - 1] = '\0';
  item.szField[sizeof item.szField - 1] = '\0';
  if (item.nParams > COMPOSITE_PARAMS) item.nParams = COMPOSITE_PARAMS;
  m_items[n] = item;
  FillFields();
}

// Changes a field's parameters in the working copy, and at once in the loaded record too if all
// four contracts still match it. With a changed contract the edit waits for SaveCompositeField.
void CCompositeFieldDlg::EditField(int n) {
  if (n < 0 || n >= FieldCount() || g_hooks.editParams == nullptr) return;
  ST_CompositeFieldItem& item = m_items[n];
  if (!g_hooks.editParams(this, &item)) return;
  if (m_nCurRecord >= 0 && m_nCurRecord < static_cast<int>(g_compositeFields.size())) {
    ST_CompositeField& stored = g_compositeFields[static_cast<size_t>(m_nCurRecord)];
    const ST_ContractKey* keys[kContracts] = {&stored.keyA, &stored.related[0], &stored.related[1], &stored.related[2]};
    bool same = true;
    for (int i = 0; i < kContracts && same; ++i) same = std::memcmp(keys[i], &m_keys[i], sizeof m_keys[i]) == 0;
    if (same) {
      // kept is a copy of the stored item, so only SetItem brings the change into the record. Just
      // the parameters and their count are taken over; other unsaved differences stay out.
      ST_CompositeFieldItem kept = stored.Item(n);
      kept.nParams = item.nParams;
      std::memcpy(kept.params, item.params, sizeof kept.params);
      stored.SetItem(n, kept);
    }
  }
  m_bTableChanged = 1;
}

void CCompositeFieldDlg::DeleteField(int n) {
  const int count = FieldCount();
  if (n < 0 || n >= count) return;
  // Later items move down to keep the list free of gaps: deleting item 1 of a, b, c leaves a, c.
  // The last slot is cleared separately because nothing follows to overwrite it.
  for (int i = n; i + 1 < COMPOSITE_ITEMS; ++i) m_items[i] = m_items[i + 1];
  m_items[COMPOSITE_ITEMS - 1] = ST_CompositeFieldItem{};
  if (CListCtrl* fields = Fields()) fields->DeleteItem(n);
}

void CCompositeFieldDlg::OnFieldsDblClk(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  // A double click beside the rows arrives with item -1, which EditField rejects; DeleteField does
  // the same for the right button.
  EditField(reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iItem);
}

void CCompositeFieldDlg::OnFieldsRDblClk(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  DeleteField(reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iItem);
}

void CCompositeFieldDlg::OnRecordsClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  ClickRecord(reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iItem);
}

// Returns the index of the current record, whether written, unchanged or declined, and -1 when
// there is nothing to store or a new record was declined. It also normalises the working keys,
// even if nothing is saved afterwards.
int CCompositeFieldDlg::SaveCompositeField() {
  int valid = 0;
  for (; valid < kContracts; ++valid) {
    ST_ContractKey& key = m_keys[valid];
    // Contracts must form an unbroken run from the first slot. With slots 0 and 2 filled and 1
    // empty, valid ends at 1 and slot 2 is cleared below.
    if (Refresh(&key) == nullptr) break;
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_COMPOSITE_REL_FIRST) + valid));
    const int sel = combo != nullptr && AllowsRelative(key) ? combo->GetCurSel() : 0;
    key.selector = static_cast<uint8_t>(sel == kAllContracts ? SEL_ALL : (sel > 0 && sel <= kRelativeMax ? sel : 0));
    // Resolving is tried on a copy, so the key keeps what was entered together with its selector.
    // A relative choice that cannot be resolved ends the run like an empty slot.
    ST_ContractKey probe = key;
    if (!ResolveRelativeContract(&probe)) {
      key = ST_ContractKey{};
      break;
    }
  }
  for (int i = valid; i < kContracts; ++i) m_keys[i] = ST_ContractKey{};
  if (valid == 0 || FieldCount() == 0) return -1;

  const bool loaded = m_nCurRecord >= 0 && m_nCurRecord < static_cast<int>(g_compositeFields.size());
  if (loaded) {
    const ST_CompositeField& stored = g_compositeFields[static_cast<size_t>(m_nCurRecord)];
    const ST_ContractKey* keys[kContracts] = {&stored.keyA, &stored.related[0], &stored.related[1], &stored.related[2]};
    bool differ = false;
    for (int i = 0; i < kContracts && !differ; ++i) {
      // Working keys behind the first empty one are all empty by now, so the comparison can stop
      // once both sides are empty.
      if (IsEmptyKey(*keys[i]) && IsEmptyKey(m_keys[i])) break;
      differ = std::memcmp(keys[i], &m_keys[i], kKeyCompared) != 0;
    }
    for (int i = 0; i < COMPOSITE_ITEMS && !differ; ++i) {
      const ST_CompositeFieldItem item = stored.Item(i);
      differ = std::memcmp(&item, &m_items[i], kItemCompared) != 0;
    }
    if (!differ) return m_nCurRecord;
  }
  // Answering no leaves the edits in the working copy; they vanish only when another record is
  // loaded over them.
  if (MessageBox("复合字段关联设置已经改变。\n保存设定吗?", nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return loaded ? m_nCurRecord : -1;
  // The new record is appended before the reference below is taken, since push_back may move the
  // whole table.
  if (!loaded) {
    g_compositeFields.push_back(ST_CompositeField{});
    m_nCurRecord = static_cast<int>(g_compositeFields.size()) - 1;
  }
  ST_CompositeField& field = g_compositeFields[static_cast<size_t>(m_nCurRecord)];
  field.keyA = m_keys[0];
  for (int i = 0; i < COMPOSITE_RELATED; ++i) field.related[i] = m_keys[i + 1];
  for (int i = 0; i < COMPOSITE_ITEMS; ++i) field.SetItem(i, m_items[i]);
  field.reserved2 = m_wReserved;
  AssignCompositeFieldIds(m_nCurRecord);
  // The items are read back after AssignCompositeFieldIds, so the working copy holds the record's
  // current ids and a later save does not write old ones over them.
  for (int i = 0; i < COMPOSITE_ITEMS; ++i) m_items[i] = field.Item(i);
  m_bTableChanged = 1;
  return m_nCurRecord;
}

// Saves the working copy under the old m_nCurRecord before switching. Clicking the current record
// does nothing, so its unsaved edits stay.
void CCompositeFieldDlg::ClickRecord(int r) {
  CListCtrl* records = Records();
  if (records == nullptr || r == m_nCurRecord) return;
  const int saved = SaveCompositeField();
  if (saved >= 0) {
    // A new record's index equals the row count, so it needs a row: with rows 0 to 2, record 3 is
    // inserted, while record 1 is just redrawn.
    if (saved < records->GetItemCount()) WriteRecordRow(saved, saved);
    else WriteRecordRow(records->InsertItem(records->GetItemCount(), ""), saved);
  }
  // A click beside the rows has already saved the copy and ends here with the current record kept.
  // The size is checked after saving, because that may have added a record.
  if (r < 0 || r >= static_cast<int>(g_compositeFields.size())) return;
  SetDlgItemText(IDC_COMPOSITE_STATUS, "修改关联");
  m_nCurRecord = r;
  LoadRecord(r);
}

void CCompositeFieldDlg::OnDeleteCurrent() {
  SetDlgItemText(IDC_COMPOSITE_STATUS, "");
  if (m_nCurRecord < 0 || m_nCurRecord >= static_cast<int>(g_compositeFields.size())) return;
  g_compositeFields.erase(g_compositeFields.begin() + m_nCurRecord);
  if (CListCtrl* records = Records()) {
    records->DeleteItem(m_nCurRecord);
    // Rows behind the deleted one still show their old numbers. After deleting record 2 of five,
    // rows 2 and 3 are written again.
    for (int r = m_nCurRecord; r < records->GetItemCount(); ++r) WriteRecordRow(r, r);
  }
  m_bTableChanged = 1;
  ClearWorkingCopy();
  m_nCurRecord = -1;
}

void CCompositeFieldDlg::OnDeleteAll() {
  if (CListCtrl* records = Records()) records->DeleteAllItems();
  g_compositeFields.clear();
  m_bTableChanged = 1;
  ClearWorkingCopy();
  m_nCurRecord = -1;
}

void CCompositeFieldDlg::OnOK() {
  // The result is not used: the dialog closes even if there was nothing complete to store or the
  // user declined.
  SaveCompositeField();
  CContractInputDlg::OnOK();
}

void CCompositeFieldDlg::ReleaseCodeSearch() {
  if (m_bTableChanged) {
    g_bCompositeDirty = 1;
    // Clearing the flag keeps the destructor or a second call from reporting the same changes
    // again. The owner's message is posted, not sent, so it is handled after this call has
    // returned.
    m_bTableChanged = 0;
    if (m_pOwner != nullptr) m_pOwner->PostMessage(UM_ACTION, ACT_RESUBSCRIBE, 0);
  }
  CContractInputDlg::ReleaseCodeSearch();
}
