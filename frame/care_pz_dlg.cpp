/*
 * Edits the followed contracts on a copy. The constructor takes keys and names from g_carePz into
 * m_edits, popup picks and clears change m_edits and redraw the slot through ShowSlot, and OnOK
 * adds what the combos and name fields hold. The frame then fetches the result slot by slot with
 * GetCarePzEdit; g_carePz itself isn't written here.
 */
#include "frame/care_pz_dlg.h"

#include <algorithm>
#include <cstring>

#include "core/care_pz.h"
#include "core/code_tables.h"
#include "core/messages.h"
#include "platform/ui/controls.h"
#include "pages/code_search_dlg.h"
#include "res/resource.h"
#include "res/search_ids.h"

namespace {

constexpr int kRelativeMax = 6;  // C1 .. C6

// Only futures of a listed variety have relative months.
bool HasRelativeMonths(const ST_ContractKey& key, int index) {
  // The index is the contract's position in the futures tables; -1, used for a contract that
  // wasn't found, gives false.
  return IsQhMarket(key.market) && g_pQhContracts != nullptr && index >= 0 && index < g_nQhCodes &&
         (g_pQhContracts[index].varietyFlags & QH_VF_LISTED) != 0;
}

CString Trimmed(const char* text, size_t n) { return CString(text, static_cast<int>(strnlen(text, n))); }

}  // namespace

BEGIN_MESSAGE_MAP(CCarePzDlg, CContractInputDlg)
  ON_COMMAND(ID_CODE_CHOSEN, OnCodeChosen)
  ON_MESSAGE(UM_CONTRACT_CLEAR, OnContractClear)
  ON_COMMAND_RANGE(IDC_CARE_PZ_SLOT_FIRST, IDC_CARE_PZ_SLOT_FIRST + CARE_PZ_SLOTS - 1, OnSlotClicked)
END_MESSAGE_MAP()

CCarePzDlg::CCarePzDlg(int slot, CWnd* pFrame)
    : CContractInputDlg(static_cast<int>(ModelessCloseCode(MODELESS_CARE_PZ)), IDD_CARE_PZ, pFrame),
      m_nSlot(slot >= 0 && slot < CARE_PZ_SLOTS ? slot : 0) {
  for (int i = 0; i < CARE_PZ_SLOTS; ++i) {
    m_edits[i].key = g_carePz[i].key;
    std::memcpy(m_edits[i].name, g_carePz[i].szName, sizeof m_edits[i].name);
  }
}

ST_CarePzEdit CCarePzDlg::GetCarePzEdit(int slot) const {
  return slot >= 0 && slot < CARE_PZ_SLOTS ? m_edits[slot] : ST_CarePzEdit{};
}

BOOL CCarePzDlg::OnInitDialog() {
  CContractInputDlg::OnInitDialog();
  for (int i = 0; i < CARE_PZ_SLOTS; ++i) {
    if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_CARE_PZ_REL_FIRST) + i))) {
      combo->AddString("否");
      // A single digit is appended to the C, which works as long as kRelativeMax stays below 10.
      for (int c = 1; c <= kRelativeMax; ++c) combo->AddString(CString("C") + static_cast<char>('0' + c));
    }
    SetDlgItemText(static_cast<int>(IDC_CARE_PZ_SHORT_FIRST) + i, m_edits[i].name);
    ShowSlot(i);
  }
  CheckRadioButton(IDC_CARE_PZ_SLOT_FIRST, IDC_CARE_PZ_SLOT_FIRST + 2, IDC_CARE_PZ_SLOT_FIRST + m_nSlot);
  return TRUE;
}

int CCarePzDlg::CheckedSlot() const {
  for (int i = 0; i < CARE_PZ_SLOTS; ++i) {
    if (IsDlgButtonChecked(static_cast<int>(IDC_CARE_PZ_SLOT_FIRST) + i)) return i;
  }
  // With no radio checked, the slot given at opening is used.
  return m_nSlot;
}

void CCarePzDlg::ShowSlot(int i) {
  // The lookup works on a copy, so showing a slot doesn't alter the edit.
  ST_ContractKey key = m_edits[i].key;
  int index = -1;
  const ST_CodeRec* rec = key.market != 0 ? FindCodeRec(&key, false) : nullptr;
  // Futures and stocks lie in separate tables, so the position is the record's distance from the
  // start of its own table.
  if (rec != nullptr) index = IsQhMarket(key.market) ? static_cast<int>(rec - g_pQhCodes) : static_cast<int>(rec - g_pZqCodes);
  SetDlgItemText(static_cast<int>(IDC_CARE_PZ_CODE_FIRST) + i, rec ? Trimmed(rec->code, sizeof rec->code) : CString());
  SetDlgItemText(static_cast<int>(IDC_CARE_PZ_NAME_FIRST) + i, rec ? Trimmed(rec->name, sizeof rec->name) : CString());
  auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_CARE_PZ_REL_FIRST) + i));
  if (combo == nullptr) return;
  bool relative = rec != nullptr && HasRelativeMonths(key, index);
  combo->EnableWindow(relative ? TRUE : FALSE);
  combo->SetCurSel(m_edits[i].key.selector <= kRelativeMax ? m_edits[i].key.selector : 0);
}

void CCarePzDlg::OnCodeChosen() {
  int index = -1;
  const ST_CodeRec* rec = ChosenCodeRec(&index);
  if (rec == nullptr) return;
  int slot = CheckedSlot();
  ST_ContractKey& key = m_edits[slot].key;
  // The old contract's relative choice goes with it. The radio stays on this slot, so a further
  // pick replaces this one.
  key = ST_ContractKey{};
  key.market = rec->market;
  std::memcpy(key.code, rec->code, sizeof key.code);
  key.index = static_cast<int16_t>(index);
  ShowSlot(slot);
}

LRESULT CCarePzDlg::OnContractClear(WPARAM, LPARAM) {
  int slot = CheckedSlot();
  m_edits[slot].key = ST_ContractKey{};
  ShowSlot(slot);
  return 0;
}

void CCarePzDlg::OnSlotClicked(UINT id) {
  int slot = static_cast<int>(id - IDC_CARE_PZ_SLOT_FIRST);
  if (m_pPopup == nullptr || slot < 0 || slot >= CARE_PZ_SLOTS) return;
  CString code;
  GetDlgItemText(static_cast<int>(IDC_CARE_PZ_CODE_FIRST) + slot, code);
  m_pPopup->SetSearchText(code);
}

void CCarePzDlg::OnOK() {
  for (int i = 0; i < CARE_PZ_SLOTS; ++i) {
    ST_ContractKey& key = m_edits[i].key;
    int index = -1;
    // A successful lookup leaves the position in key.index. For an empty or unknown contract index
    // stays -1, and its relative choice is stored as 0 whatever the combo shows.
    if (key.market != 0 && FindCodeRec(&key, false) != nullptr) index = key.index;
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_CARE_PZ_REL_FIRST) + i));
    int sel = combo != nullptr && HasRelativeMonths(key, index) ? combo->GetCurSel() : 0;
    key.selector = static_cast<uint8_t>(sel > 0 && sel <= kRelativeMax ? sel : 0);
    CString name;
    GetDlgItemText(static_cast<int>(IDC_CARE_PZ_SHORT_FIRST) + i, name);
    // Clearing the buffer first leaves zeros behind the copied bytes. They end the string, and the
    // frame later copies the whole field, tail included.
    std::memset(m_edits[i].name, 0, sizeof m_edits[i].name);
    std::memcpy(m_edits[i].name, static_cast<const char*>(name),
                GbkSafeLength(name, CARE_PZ_NAME_LEN));
  }
  CContractInputDlg::OnOK();
}
