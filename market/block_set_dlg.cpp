/*
 * Edits one user block at a time on a working copy. m_rows holds the entries and the list box
 * shows them in the same order, so a list position serves directly as an index into m_rows.
 * Changes go to both, MarkChanged enables saving, and only OnSave writes the rows to the block's
 * file. m_nCurBlock, a combo position, and m_strCurBlockId belong together and have to change
 * together; -1 means that no block is open. LoadBlock replaces the rows, so choosing another block
 * asks about unsaved changes first.
 */
#include "market/block_set_dlg.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/ini_helpers.h"
#include "core/messages.h"
#include "market/block_files.h"
#include "market/block_name_dlg.h"
#include "market/report_hooks.h"
#include "pages/code_search_dlg.h"
#include "platform/afx/atomic_file.h"
#include "platform/ui/answerer.h"
#include "platform/ui/controls.h"
#include "res/block_ids.h"
#include "res/search_ids.h"

namespace {

constexpr int kNameMax = 8;
constexpr int kSelectorMax = 3;
constexpr int SELECTOR_MAIN = 240;
constexpr int SELECTOR_ALL = 255;

bool HasRelativeMonths(const ST_BlkItem& row) {
  return IsQhMarket(row.market) && row.index >= 0 && row.index < g_nQhCodes &&
         (g_pQhContracts[row.index].varietyFlags & QH_VF_LISTED) != 0;
}

// The selector a text of the edit names: empty 0, 1 to 24 the month, 240 the main contract, and 25
// the start of 255, all contracts; false for any other text.
bool SelectorOfText(const CString& text, int* selector) {
  if (text.IsEmpty()) {
    *selector = 0;
    return true;
  }
  if (text.GetLength() > kSelectorMax || text[0] == '0') return false;
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  const int v = std::atoi(text);
  // The edit reports its text while the user types, so what leads to a valid number must pass too:
  // 240 goes through 2 and 24, and 255 through 2 and 25. As 25 is no month, it can stand for 255
  // at once, while 26 is refused.
  if (v >= 1 && v <= 24) *selector = v;
  else if (v == 25 || v == SELECTOR_ALL) *selector = SELECTOR_ALL;
  else if (v == SELECTOR_MAIN) *selector = SELECTOR_MAIN;
  else return false;
  return true;
}

// Code and name fields have a fixed size and may fill it without an ending zero, so the length is
// bounded by the field.
CString Trimmed(const char* text, size_t n) { return CString(text, static_cast<int>(strnlen(text, n))); }

bool IsStock(const ST_BlkItem& row) { return !IsQhMarket(row.market); }

const ST_CodeRec* RecOf(const ST_BlkItem& row) {
  if (IsStock(row)) return row.index >= 0 && row.index < g_nZqCodes ? &g_pZqCodes[row.index] : nullptr;
  return row.index >= 0 && row.index < g_nQhCodes ? &g_pQhCodes[row.index] : nullptr;
}

void RebuildMenu() {
  if (g_reportHooks.rebuildBlockMenu != nullptr) g_reportHooks.rebuildBlockMenu();
}

}  // namespace

BEGIN_MESSAGE_MAP(CBlockSetDlg, CContractInputDlg)
  ON_COMMAND(ID_CODE_CHOSEN, OnCodeChosen)
  ON_LBN_DBLCLK(IDC_BLOCK_SET_LIST, OnListDblClk)
  ON_LBN_SELCHANGE(IDC_BLOCK_SET_LIST, OnListSelChange)
  ON_EN_CHANGE(IDC_BLOCK_SET_SELECTOR, OnSelectorChange)
  ON_EN_CHANGE(IDC_BLOCK_NAME, OnNameChange)
  ON_CBN_SELCHANGE(IDC_BLOCK_SET_COMBO, OnComboChange)
  ON_BN_CLICKED(IDC_BLOCK_SET_CREATE, OnCreate)
  ON_BN_CLICKED(IDC_BLOCK_SET_RENAME, OnRename)
  ON_BN_CLICKED(IDC_BLOCK_SET_CLEAR, OnClear)
  ON_BN_CLICKED(IDC_BLOCK_SET_DELETE, OnDelete)
  ON_BN_CLICKED(IDC_BLOCK_SET_SAVE, OnSave)
END_MESSAGE_MAP()

CBlockSetDlg::CBlockSetDlg(BYTE mode, CWnd* pParent)
    : CContractInputDlg(static_cast<int>(ModelessCloseCode(MODELESS_BLOCK)), IDD_BLOCK_SET, pParent), m_byMode(mode) {}

BOOL CBlockSetDlg::OnInitDialog() {
  CContractInputDlg::OnInitDialog();
  SetWindowText("板块设定");
  // Switched off first, as FillCombo below switches on again what the loaded block allows.
  for (UINT id : {IDC_BLOCK_SET_CREATE, IDC_BLOCK_SET_RENAME, IDC_BLOCK_SET_CLEAR, IDC_BLOCK_SET_DELETE, IDC_BLOCK_SET_SAVE})
    Enable(id, false);
  if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(static_cast<int>(IDC_BLOCK_NAME)))) edit->LimitText(kNameMax);
  if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(static_cast<int>(IDC_BLOCK_SET_SELECTOR)))) edit->LimitText(kSelectorMax);
  FillCombo();
  return TRUE;
}

void CBlockSetDlg::Beep() {
  if (m_pOwner != nullptr) m_pOwner->PostMessage(UM_BEEP, BEEP_FREQUENCY, BEEP_DURATION);
}

void CBlockSetDlg::OnNameChange() {
  CString name;
  GetDlgItemText(static_cast<int>(IDC_BLOCK_NAME), name);
  Enable(IDC_BLOCK_SET_CREATE, !name.IsEmpty());
}

void CBlockSetDlg::OnListSelChange() {
  auto* list = dynamic_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_BLOCK_SET_LIST)));
  ShowSelector();
  if (list == nullptr || list->GetCurSel() < 0) Beep();
}

void CBlockSetDlg::ShowSelector() {
  auto* list = dynamic_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_BLOCK_SET_LIST)));
  const int at = list != nullptr ? list->GetCurSel() : -1;
  // Setting the text raises the edit's change message, which leads to OnSelectorChange. Without
  // the flag, emptying the edit there would turn the row into a fixed contract and mark the block
  // changed.
  m_bShowingSelector = true;
  SetDlgItemText(static_cast<int>(IDC_BLOCK_SET_SELECTOR), "");
  const bool relative = at >= 0 && at < static_cast<int>(m_rows.size()) && HasRelativeMonths(m_rows[static_cast<size_t>(at)]);
  Enable(IDC_BLOCK_SET_SELECTOR, relative);
  if (relative && m_rows[static_cast<size_t>(at)].selector != 0) {
    CString text;
    text.Format("%d", m_rows[static_cast<size_t>(at)].selector);
    SetDlgItemText(static_cast<int>(IDC_BLOCK_SET_SELECTOR), text);
  }
  m_bShowingSelector = false;
}

void CBlockSetDlg::OnSelectorChange() {
  if (m_bShowingSelector) return;
  auto* list = dynamic_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_BLOCK_SET_LIST)));
  const int at = list != nullptr ? list->GetCurSel() : -1;
  if (at < 0 || at >= static_cast<int>(m_rows.size()) || !HasRelativeMonths(m_rows[static_cast<size_t>(at)])) return;
  CString text;
  GetDlgItemText(static_cast<int>(IDC_BLOCK_SET_SELECTOR), text);
  int selector = 0;
  // Typing 26 first stores 2 for the row and is then refused here, so the row ends with selector
  // 0.
  if (!SelectorOfText(text, &selector)) {
    // The edit is emptied, and an empty edit means a fixed contract.
    m_bShowingSelector = true;
    SetDlgItemText(static_cast<int>(IDC_BLOCK_SET_SELECTOR), "");
    m_bShowingSelector = false;
    Beep();
    selector = 0;
  }
  // Completing 25 to 255 shows the user what is stored; the flag keeps the new text from coming
  // back as another change.
  if (selector == SELECTOR_ALL && text != "255") {
    m_bShowingSelector = true;
    SetDlgItemText(static_cast<int>(IDC_BLOCK_SET_SELECTOR), "255");
    m_bShowingSelector = false;
  }
  ST_BlkItem& row = m_rows[static_cast<size_t>(at)];
  if (row.selector == selector) return;
  row.selector = static_cast<uint8_t>(selector);
  // The item's text is replaced by deleting and inserting at the same position, so its data and
  // the selection have to be carried over by hand.
  const DWORD_PTR data = list->GetItemData(at);
  list->DeleteString(static_cast<UINT>(at));
  list->InsertString(at, ItemText(row));
  list->SetItemData(at, data);
  list->SetCurSel(at);
  MarkChanged();
}

void CBlockSetDlg::Enable(UINT id, bool on) {
  if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->EnableWindow(on ? TRUE : FALSE);
}

void CBlockSetDlg::FillCombo() {
  auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_BLOCK_SET_COMBO)));
  if (combo == nullptr) return;
  combo->ResetContent();
  CStringArray names;
  ReadUserBlocks(&names, nullptr);
  for (int i = 0; i < names.GetSize(); ++i) combo->AddString(names[i]);
  const bool any = combo->GetCount() > 0;
  Enable(IDC_BLOCK_SET_DELETE, any);
  Enable(IDC_BLOCK_SET_RENAME, any);
  if (any) {
    LoadBlock(0);
  } else {
    // OnCodeChosen, OnRename, OnDelete and OnSave test for a negative position and stop.
    m_nCurBlock = -1;
    m_strCurBlockId.Empty();
    m_rows.clear();
    ShowRows();
  }
}

// Drops m_rows without asking, so a caller with unsaved changes has to settle them first. The id
// is looked up by the name at position n, so it is right whatever order the combo keeps. An id
// that does not parse gives an empty list.
void CBlockSetDlg::LoadBlock(int n) {
  auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_BLOCK_SET_COMBO)));
  if (combo == nullptr || n < 0 || n >= combo->GetCount()) return;
  combo->SetCurSel(n);
  m_nCurBlock = n;
  CString name;
  combo->GetLBText(n, name);
  m_strCurBlockId.Empty();
  ReadIniString(kUserBlockSection, name, &m_strCurBlockId, g_strBlkAttrCfg);
  m_rows.clear();
  int id = 0;
  // Read with noExpand, so a relative entry is one row that can be edited, and WriteBlockFile can
  // store the rows without merging. A damaged file shows as no rows here, and OnSave refuses to
  // replace it.
  if (ParseBlockId(m_strCurBlockId, &id)) ReadBlockFile(&m_rows, BlockFilePath(id), TRUE);
  m_bChanged = false;
  Enable(IDC_BLOCK_SET_SAVE, false);
  ShowRows();
}

CString CBlockSetDlg::ItemText(const ST_BlkItem& row) const {
  const ST_CodeRec* rec = RecOf(row);
  CString text = Trimmed(row.code, sizeof row.code) + "\t";
  CString name = rec != nullptr ? Trimmed(rec->name, sizeof rec->name) : CString();
  // The name is filled up to 8 bytes so that the selectors line up: a name of 4 bytes with
  // selector 240 gets 4 blanks, then two more and the number.
  if (!IsStock(row) && row.selector != 0) {
    while (name.GetLength() < kNameMax) name += ' ';
    CString sel;
    sel.Format("  %d", row.selector);
    name += sel;
  }
  return text + name;
}

void CBlockSetDlg::ShowRows() {
  auto* list = dynamic_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_BLOCK_SET_LIST)));
  if (list == nullptr) return;
  list->ResetContent();
  for (const ST_BlkItem& row : m_rows) {
    const int at = list->AddString(ItemText(row));
    list->SetItemData(at, static_cast<DWORD_PTR>((IsStock(row) ? CODE_ID_ZQ : CODE_ID_QH) + row.index));
  }
  // A rebuild leaves the first row selected. Callers that want another one select it afterwards
  // and call ShowSelector again, so that the edit follows the selection.
  if (!m_rows.empty()) list->SetCurSel(0);
  ShowSelector();
  Enable(IDC_BLOCK_SET_CLEAR, !m_rows.empty());
}

void CBlockSetDlg::MarkChanged() {
  m_bChanged = true;
  Enable(IDC_BLOCK_SET_SAVE, true);
}

// False only when the user cancels, and the caller must then stop; that answer needs a type that
// offers Cancel.
bool CBlockSetDlg::AskSave(UINT type) {
  if (!m_bChanged) return true;
  const int answer = AfxMessageBox(kBlockChangedAsk, type);
  if (answer == IDCANCEL) return false;
  if (answer == IDYES) OnSave();
  m_bChanged = false;
  return true;
}

void CBlockSetDlg::OnCodeChosen() {
  int index = -1;
  const ST_CodeRec* rec = ChosenCodeRec(&index);
  if (m_pPopup != nullptr) m_pPopup->SetSearchText("");
  if (rec == nullptr) return;
  if (m_nCurBlock < 0) {
    AfxMessageBox(kNoBlockChosen);
    return;
  }
  // Zeroed, so the selector is 0 and the new row is a fixed contract until the user types a
  // selector for it.
  ST_BlkItem row{};
  row.market = rec->market;
  std::memcpy(row.code, rec->code, sizeof row.code);
  row.index = static_cast<int16_t>(index);
  for (const ST_BlkItem& r : m_rows) {
    // Only fixed rows count as duplicates, because a relative entry that stands for this contract
    // now may stand for another one later.
    if (r.selector == 0 && r.market == row.market && r.index == row.index) {
      AfxMessageBox(ItemText(row) + " 已在用户自选股列表中");
      return;
    }
  }
  m_rows.push_back(row);
  ShowRows();
  if (auto* list = dynamic_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_BLOCK_SET_LIST))))
    list->SetCurSel(static_cast<int>(m_rows.size()) - 1);
  ShowSelector();
  MarkChanged();
}

void CBlockSetDlg::OnListDblClk() {
  auto* list = dynamic_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_BLOCK_SET_LIST)));
  const int at = list != nullptr ? list->GetCurSel() : -1;
  if (at < 0 || at >= static_cast<int>(m_rows.size())) {
    if (m_pOwner != nullptr) m_pOwner->PostMessage(UM_BEEP, BEEP_FREQUENCY, BEEP_DURATION);
    return;
  }
  m_rows.erase(m_rows.begin() + at);
  ShowRows();
  // The selection stays at the same place or moves to the new last row: of 5 rows, removing
  // position 1 selects 1 again, and removing position 4 selects 3.
  if (list->GetCount() > 0) list->SetCurSel(at < list->GetCount() ? at : list->GetCount() - 1);
  ShowSelector();
  MarkChanged();
}

void CBlockSetDlg::OnComboChange() {
  auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_BLOCK_SET_COMBO)));
  if (combo == nullptr) return;
  // The new choice is noted before the combo is set back to the block being saved. LoadBlock comes
  // last because it replaces the rows and the id that OnSave needs; after a No it drops the
  // changes.
  const int chosen = combo->GetCurSel();
  if (m_bChanged && AfxMessageBox(kBlockChangedAsk, MB_YESNO) == IDYES) {
    combo->SetCurSel(m_nCurBlock);
    OnSave();
  }
  LoadBlock(chosen);
}

void CBlockSetDlg::OnCreate() {
  if (!AskSave(MB_YESNOCANCEL)) return;
  CString name;
  GetDlgItemText(static_cast<int>(IDC_BLOCK_NAME), name);
  SetDlgItemText(static_cast<int>(IDC_BLOCK_NAME), "");
  Enable(IDC_BLOCK_SET_CREATE, false);
  name.Trim();
  if (name.IsEmpty()) return;
  // The cut goes through GbkSafeLength because byte 8 may fall inside a two-byte character.
  if (name.GetLength() > kNameMax) name = name.Left(static_cast<int>(GbkSafeLength(name, kNameMax)));
  if (!IsAcceptableIniName(name)) {
    AfxMessageBox(kBlockNameRefused);
    return;
  }
  CString held;
  if (ReadIniString(kUserBlockSection, name, &held, g_strBlkAttrCfg) != 0) {
    AfxMessageBox(kBlockNameExists);
    return;
  }
  if (AfxMessageBox(CString("要新添加板块\"") + name + "\"吗?", MB_OKCANCEL) != IDOK) return;
  auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_BLOCK_SET_COMBO)));
  if (combo == nullptr) return;
  // The INI check above cannot find a block that was created but not saved yet, as that one is
  // only in the combo.
  if (combo->FindStringExact(-1, name) >= 0) {
    AfxMessageBox(name + "已经存在!");
    return;
  }
  // Taken after the other checks, since the counter moves on at once, whether or not the block is
  // ever saved.
  const int id = TakeNewBlockId();
  if (id == 0) {
    AfxMessageBox(kNoFreeBlockId);
    return;
  }
  // AddString returns the position the name got, which need not be the last. The block is not in
  // [UserBlock] until OnSave has written its file.
  m_nCurBlock = combo->AddString(name);
  combo->SetCurSel(m_nCurBlock);
  m_strCurBlockId.Format("%d", id);
  m_rows.clear();
  ShowRows();
  Enable(IDC_BLOCK_SET_DELETE, true);
  Enable(IDC_BLOCK_SET_RENAME, true);
  MarkChanged();
}

void CBlockSetDlg::OnRename() {
  auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_BLOCK_SET_COMBO)));
  if (combo == nullptr || m_nCurBlock < 0) return;
  CString old;
  combo->GetLBText(m_nCurBlock, old);
  CBlockNameDlg dlg(old, this);
  if (dlg.DoModal() != IDOK || dlg.m_strName == old) return;
  if (combo->FindStringExact(-1, dlg.m_strName) >= 0) {
    AfxMessageBox(kBlockNameExists);
    return;
  }
  CString held;
  // A block not saved yet has no key, so only the combo changes and OnSave writes the new name
  // later. The block's file is named by its id and needs no renaming.
  if (ReadIniString(kUserBlockSection, old, &held, g_strBlkAttrCfg) != 0) {
    WriteIniString(kUserBlockSection, old, nullptr, g_strBlkAttrCfg);
    WriteIniString(kUserBlockSection, dlg.m_strName, m_strCurBlockId, g_strBlkAttrCfg);
  }
  const int at = m_nCurBlock;
  combo->DeleteString(static_cast<UINT>(at));
  combo->InsertString(at, dlg.m_strName);
  combo->SetCurSel(at);
  RebuildMenu();
}

void CBlockSetDlg::OnClear() {
  if (AfxMessageBox(kClearBlockAsk, MB_YESNO) != IDYES) return;
  m_rows.clear();
  ShowRows();
  MarkChanged();
}

void CBlockSetDlg::OnDelete() {
  auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_BLOCK_SET_COMBO)));
  if (combo == nullptr || m_nCurBlock < 0) return;
  CString name;
  combo->GetLBText(m_nCurBlock, name);
  if (AfxMessageBox(name + "将被删除!", MB_YESNO) != IDYES) return;
  WriteIniString(kUserBlockSection, name, nullptr, g_strBlkAttrCfg);
  // The section named like the block goes too. Without the check, a block called System would take
  // NewBlkId, the id counter, with it.
  if (!IsReservedBlkAttrSection(name)) WriteIniString(name, nullptr, nullptr, g_strBlkAttrCfg);
  // The block's file stays; a new block never takes the id of a file that exists.
  m_bChanged = false;
  FillCombo();
  RebuildMenu();
}

void CBlockSetDlg::OnSave() {
  auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_BLOCK_SET_COMBO)));
  int id = 0;
  if (combo == nullptr || m_nCurBlock < 0 || !ParseBlockId(m_strCurBlockId, &id)) return;
  CString name;
  combo->GetLBText(m_nCurBlock, name);
  const CString path = BlockFilePath(id);
  // Cleared so that a failure that sets no errno is not reported with an older one.
  errno = 0;
  const BlockWriteResult written = WriteBlockFile(m_rows.data(), static_cast<int>(m_rows.size()), path);
  if (written == BlockWriteResult::kDamaged) {
    AfxMessageBox(BlockFileDamagedText(path));
    return;
  }
  if (written == BlockWriteResult::kFailed) {
    AfxMessageBox(WriteFailureText(static_cast<LPCSTR>(path), errno).c_str());
    return;
  }
  // The key follows the file: a refused or failed write has returned above, with [UserBlock] as it
  // was and the save button still enabled.
  WriteIniString(kUserBlockSection, name, m_strCurBlockId, g_strBlkAttrCfg);
  m_bChanged = false;
  Enable(IDC_BLOCK_SET_SAVE, false);
  RebuildMenu();
}

void CBlockSetDlg::ReleaseCodeSearch() {
  // No Cancel is offered, as the release goes ahead either way. Clearing the flag afterwards keeps
  // a second call from asking again.
  if (m_bChanged && AfxMessageBox(kBlockChangedAsk, MB_YESNO) == IDYES) OnSave();
  m_bChanged = false;
  CContractInputDlg::ReleaseCodeSearch();
}
