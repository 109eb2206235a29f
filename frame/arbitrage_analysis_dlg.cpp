/*
 * Moves the shared record g_multiContracts into the controls of a modeless dialog and back. Popup
 * picks and clicks in the stored list change the record at once and redraw it through ShowEntry or
 * ShowRecord, whereas the relative choices, constants, ratio and period stay in the controls until
 * OnOK reads them. List rows stand in the order of the stored layouts, so a row number also serves
 * as the layout index, and m_nFound remembers the layout last found or loaded.
 */
#include "frame/arbitrage_analysis_dlg.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "chart/comp_layouts.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/messages.h"
#include "core/period_codes.h"
#include "pages/code_search_dlg.h"
#include "platform/ui/answerer.h"
#include "platform/ui/controls.h"
#include "platform/ui/wm.h"
#include "res/compare_ids.h"
#include "res/search_ids.h"

namespace {

constexpr int kEntries = 4;
constexpr int kRelativeShown = 6;  // C1 .. C6; 主力 and 指数 are offered but shown as 否

const char* const kRelativeChoices[] = {"否", "C1", "C2", "C3", "C4", "C5", "C6", "主力", "指数"};

struct PeriodButton {
  uint8_t period;
  UINT id;
};
// Read in both directions: ShowRecord checks the button that matches the record's period, and OnOK
// turns the checked button back into a period. Entries written as an offset rely on consecutive
// control ids.
const PeriodButton kPeriodButtons[] = {
    {PERIOD_MIN1, IDC_COMP_PERIOD_MIN1},     {PERIOD_MIN5, IDC_COMP_PERIOD_MIN5},         {PERIOD_MIN15, IDC_COMP_PERIOD_MIN5 + 1},
    {PERIOD_MIN30, IDC_COMP_PERIOD_MIN5 + 2}, {PERIOD_MIN60, IDC_COMP_PERIOD_MIN5 + 3},   {PERIOD_MIN120, IDC_COMP_PERIOD_MIN120},
    {PERIOD_DAY, IDC_COMP_PERIOD_DAY},       {PERIOD_WEEK, IDC_COMP_PERIOD_DAY + 1},      {PERIOD_MONTH, IDC_COMP_PERIOD_MONTH},
};

// Returns a reference into the global record, so an assignment through it changes the record
// itself. The index must be 0 to 3.
ST_ContractKey& EntryKey(int i) {
  ST_MultiContractHead& h = g_multiContracts.head;
  ST_ContractKey* keys[kEntries] = {&h.keyA, &h.keyB, &h.keyD, &h.keyE};
  return *keys[i];
}

// The futures contract's flags byte: bit 0x02 lets it take a relative choice.
uint8_t ContractFlags(const ST_ContractKey& key) {
  // The lookup runs on a copy, so an index it fills in doesn't reach the caller's key. Whatever
  // isn't a known futures contract gives 0, which AllowsRelative reads as no relative choice.
  ST_ContractKey k = key;
  if (!IsQhMarket(k.market) || FindCodeRec(&k, true) == nullptr || g_pQhContracts == nullptr || k.index < 0 ||
      k.index >= g_nQhCodes)
    return 0;
  return g_pQhContracts[k.index].varietyFlags;
}

bool AllowsRelative(const ST_ContractKey& key) { return (ContractFlags(key) & QH_VF_LISTED) != 0; }

CString Trimmed(const char* text, size_t n) { return CString(text, static_cast<int>(strnlen(text, n))); }

// Selector 0 gives an empty text, so the list leaves a cell blank where the combo shows 否.
CString SelectorText(uint8_t selector) {
  return selector >= 1 && selector <= 8 ? CString(kRelativeChoices[selector]) : CString();
}

// A constant of the edits: a finite number, else false.
bool ReadNumber(const CString& text, float* out) {
  const char* s = text;
  char* end = nullptr;
  // strtod reports a range error only through errno, so a value left by an earlier call has to be
  // cleared first.
  errno = 0;
  const double v = std::strtod(s, &end);
  while (end != nullptr && *end == ' ') ++end;
  // "2.5 " passes because trailing blanks were skipped; "2.5x" and an empty text fail, and 1e10
  // fails on the limit of 1e9.
  if (end == s || end == nullptr || *end != '\0' || errno != 0 || !std::isfinite(v) || std::fabs(v) > 1e9) return false;
  *out = static_cast<float>(v);
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CArbitrageAnalysisDlg, CContractInputDlg)
  ON_COMMAND(ID_CODE_CHOSEN, OnCodeChosen)
  ON_MESSAGE(UM_CONTRACT_CLEAR, OnContractClear)
  ON_NOTIFY(NM_CLICK, IDC_COMP_LIST, OnListClick)
  ON_NOTIFY(NM_DBLCLK, IDC_COMP_LIST, OnListDblClk)
  ON_COMMAND(IDC_COMP_DELETE, OnDeleteStored)
END_MESSAGE_MAP()

CArbitrageAnalysisDlg::CArbitrageAnalysisDlg(CWnd* pParent)
    : CContractInputDlg(static_cast<int>(ModelessCloseCode(MODELESS_MULTI)), IDD_ARBITRAGE_ANALYSIS, pParent) {}

CListCtrl* CArbitrageAnalysisDlg::List() { return dynamic_cast<CListCtrl*>(GetDlgItem(IDC_COMP_LIST)); }

void CArbitrageAnalysisDlg::Beep() {
  if (CWnd* owner = m_pOwner) owner->PostMessage(UM_BEEP, BEEP_FREQUENCY, BEEP_DURATION);
}

BOOL CArbitrageAnalysisDlg::OnInitDialog() {
  CContractInputDlg::OnInitDialog();
  if (CListCtrl* list = List()) {
    list->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    const struct { const char* title; int width; } columns[] = {{"序号", 38}, {"合约A", 70}, {"相对", 38}, {"合约B", 70}, {"相对", 38}};
    for (int c = 0; c < 5; ++c) list->InsertColumn(c, columns[c].title, LVCFMT_LEFT, columns[c].width);
  }
  FillList();
  CheckRadioButton(IDC_COMP_ENTRY_FIRST, IDC_COMP_ENTRY_FIRST + 3, IDC_COMP_ENTRY_FIRST);
  for (int i = 0; i < kEntries; ++i) {
    if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_COMP_RELATIVE_FIRST) + i)))
      for (const char* choice : kRelativeChoices) combo->AddString(choice);
  }
  ST_MultiContractHead& h = g_multiContracts.head;
  // Entries are checked in order up to the first empty or unknown one. A choice of C1 to C6 that
  // doesn't resolve falls back to 0; it is tried on a copy, so the key keeps its contract.
  for (int i = 0; i < kEntries; ++i) {
    ST_ContractKey& key = EntryKey(i);
    if (key.market == 0) break;
    ST_ContractKey k = key;
    if (FindCodeRec(&k, true) == nullptr) break;
    if (i < 2) (i == 0 ? h.flagsA : h.flagsB) = ContractFlags(key);
    ST_ContractKey resolved = key;
    if (key.selector >= 1 && key.selector <= 6 && ResolveRelativeContract(&resolved) == 0) key.selector = 0;
  }
  // Searched after the loop, so that the record passed in has its refreshed flags and selectors.
  // Without a match the contracts stay, and the constants, ratio, period and chart layout get
  // defaults.
  m_nFound = FindCompLayout(g_multiContracts);
  if (m_nFound < 0) {
    h.k1 = 1.0f;
    h.k2 = 0;
    h.ratio = 1;
    h.period = PERIOD_DAY;
    std::memset(g_multiContracts.chartLayout, 0, sizeof g_multiContracts.chartLayout);
  } else {
    LoadCompLayout(m_nFound, &g_multiContracts);
    if (CListCtrl* list = List()) list->SetItemState(m_nFound, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  ShowRecord();
  return TRUE;
}

void CArbitrageAnalysisDlg::FillList() {
  CListCtrl* list = List();
  if (list == nullptr) return;
  list->DeleteAllItems();
  for (int i = 0, n = CompLayoutCount(); i < n; ++i) {
    ST_MultiContracts r;
    // Skipping a layout that can't be loaded would shift the later rows away from their stored
    // index, so the list ends here.
    if (!LoadCompLayout(i, &r)) break;
    char number[12];
    std::snprintf(number, sizeof number, "%d", i + 1);
    const int row = list->InsertItem(i, number);
    const ST_ContractKey* legs[2] = {&r.head.keyA, &r.head.keyB};
    for (int leg = 0; leg < 2; ++leg) {
      ST_ContractKey k = *legs[leg];
      const ST_CodeRec* rec = FindCodeRec(&k, true);
      // Leg 0 fills columns 1 and 2, leg 1 fills columns 3 and 4.
      list->SetItemText(row, 1 + 2 * leg, rec != nullptr ? Trimmed(rec->name, sizeof rec->name) : CString());
      list->SetItemText(row, 2 + 2 * leg, SelectorText(legs[leg]->selector));
    }
  }
}

void CArbitrageAnalysisDlg::ShowEntry(int i) {
  ST_ContractKey& key = EntryKey(i);
  // This corrects the record and not just the control: a selector of 7 becomes 0 as soon as its
  // entry is shown.
  if (key.selector > kRelativeShown) key.selector = 0;
  ST_ContractKey k = key;
  const ST_CodeRec* rec = key.market != 0 ? FindCodeRec(&k, true) : nullptr;
  if (rec == nullptr) key.selector = 0;
  SetDlgItemText(static_cast<int>(IDC_COMP_CODE_FIRST) + i, rec != nullptr ? Trimmed(rec->code, sizeof rec->code) : CString());
  SetDlgItemText(static_cast<int>(IDC_COMP_NAME_FIRST) + i, rec != nullptr ? Trimmed(rec->name, sizeof rec->name) : CString());
  if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_COMP_RELATIVE_FIRST) + i))) {
    combo->EnableWindow(rec != nullptr && AllowsRelative(key) ? TRUE : FALSE);
    combo->SetCurSel(key.selector);
  }
}

void CArbitrageAnalysisDlg::ShowRecord() {
  for (int i = 0; i < kEntries; ++i) ShowEntry(i);
  const ST_MultiContractHead& h = g_multiContracts.head;
  CheckRadioButton(IDC_COMP_RATIO, IDC_COMP_SPREAD, h.ratio ? IDC_COMP_RATIO : IDC_COMP_SPREAD);
  for (const PeriodButton& b : kPeriodButtons) CheckDlgButton(static_cast<int>(b.id), b.period == h.period ? 1 : 0);
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(h.k1));
  SetDlgItemText(IDC_COMP_K1, text);
  std::snprintf(text, sizeof text, "%g", static_cast<double>(h.k2));
  SetDlgItemText(IDC_COMP_K2, text);
}

int CArbitrageAnalysisDlg::CheckedEntry() const {
  for (int i = 0; i < kEntries; ++i)
    if (IsDlgButtonChecked(static_cast<int>(IDC_COMP_ENTRY_FIRST) + i)) return i;
  return 0;
}

void CArbitrageAnalysisDlg::OnCodeChosen() {
  int index = -1;
  const ST_CodeRec* rec = ChosenCodeRec(&index);
  if (rec == nullptr) return;
  const int i = CheckedEntry();
  ST_ContractKey& key = EntryKey(i);
  // Starting from an empty key drops the old contract's selector, so the new contract begins
  // without a relative choice.
  key = ST_ContractKey{};
  key.market = rec->market;
  std::memcpy(key.code, rec->code, sizeof key.code);
  key.index = static_cast<int16_t>(index);
  ShowEntry(i);
  if (m_pPopup != nullptr) m_pPopup->SetSearchText("");
  // Successive picks fill A, B, D and E in turn; after entry 3, (3 + 1) % 4 leads back to entry 0.
  const int next = (i + 1) % kEntries;
  CheckRadioButton(IDC_COMP_ENTRY_FIRST, IDC_COMP_ENTRY_FIRST + 3, IDC_COMP_ENTRY_FIRST + next);
}

LRESULT CArbitrageAnalysisDlg::OnContractClear(WPARAM, LPARAM) {
  const int i = CheckedEntry();
  EntryKey(i) = ST_ContractKey{};
  ShowEntry(i);
  return 0;
}

// Replaces the whole record, including picks not yet confirmed. Loading into a local first means
// that a failed load leaves the record and m_nFound as they were.
void CArbitrageAnalysisDlg::TakeStored(int row) {
  ST_MultiContracts r;
  if (!LoadCompLayout(row, &r)) return;
  g_multiContracts = r;
  m_nFound = row;
  ShowRecord();
}

void CArbitrageAnalysisDlg::OnListClick(NMHDR*, LRESULT* result) {
  *result = 0;
  CListCtrl* list = List();
  const int row = list != nullptr ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
  // A click on the row already loaded is ignored, so it doesn't overwrite changes made since.
  if (row >= 0 && row != m_nFound) TakeStored(row);
}

void CArbitrageAnalysisDlg::OnListDblClk(NMHDR*, LRESULT* result) {
  *result = 0;
  CListCtrl* list = List();
  const int row = list != nullptr ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
  if (row < 0) return;
  TakeStored(row);
  // A stored analysis opens as it was kept, without the checks of OK.
  CContractInputDlg::OnOK();
}

void CArbitrageAnalysisDlg::OnDeleteStored() {
  CListCtrl* list = List();
  const int row = list != nullptr ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
  if (row >= 0) {
    DeleteCompLayout(row);
    FillList();
  }
  // From here on the steps run even when no row was selected: all four entries are emptied and A
  // is checked, while constants, ratio and period in the record stay.
  m_nFound = -1;
  for (int i = 0; i < kEntries; ++i) EntryKey(i) = ST_ContractKey{};
  CheckRadioButton(IDC_COMP_ENTRY_FIRST, IDC_COMP_ENTRY_FIRST + 3, IDC_COMP_ENTRY_FIRST);
  ShowRecord();
}

void CArbitrageAnalysisDlg::OnOK() {
  ST_MultiContractHead& h = g_multiContracts.head;
  if (h.keyA.market == 0 || h.keyB.market == 0 || IsContractKeyStale(&h.keyA) || IsContractKeyStale(&h.keyB)) {
    AfxMessageBox("合约代码输入有误");
    Beep();
    return;
  }
  for (int i = 0; i < kEntries; ++i) {
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_COMP_RELATIVE_FIRST) + i));
    const int sel = combo != nullptr ? combo->GetCurSel() : -1;
    ST_ContractKey& key = EntryKey(i);
    // A and B must have a combo selection if their contract allows a relative choice, and get 0 if
    // it doesn't. For D and E a missing selection simply counts as 0.
    if (i < 2) {
      (i == 0 ? h.flagsA : h.flagsB) = ContractFlags(key);
      if (AllowsRelative(key)) {
        if (sel < 0) {
          Beep();
          return;
        }
        key.selector = static_cast<uint8_t>(sel);
      } else {
        key.selector = 0;
      }
    } else {
      key.selector = static_cast<uint8_t>(sel > 0 ? sel : 0);
    }
  }
  // Both constants are parsed into locals, so a bad text leaves those in the record unchanged. If
  // both are bad, the focus goes to the first.
  float k1 = 1, k2 = 0;
  CString text;
  GetDlgItemText(IDC_COMP_K1, text);
  const bool k1Ok = ReadNumber(text, &k1);
  GetDlgItemText(IDC_COMP_K2, text);
  if (!k1Ok || !ReadNumber(text, &k2)) {
    Beep();
    if (CWnd* edit = GetDlgItem(k1Ok ? IDC_COMP_K2 : IDC_COMP_K1)) edit->SetFocus();
    return;
  }
  h.ratio = IsDlgButtonChecked(IDC_COMP_RATIO) ? 1 : 0;
  h.k1 = k1;
  h.k2 = k2;
  h.period = PERIOD_DAY;
  for (const PeriodButton& b : kPeriodButtons)
    if (IsDlgButtonChecked(static_cast<int>(b.id))) h.period = b.period;
  // The comparison relies on the minute periods having codes below PERIOD_DAY: A on C1 with 5
  // minutes is refused, with days it passes.
  if ((h.keyA.selector != 0 || h.keyB.selector != 0) && h.period < PERIOD_DAY) {
    AfxMessageBox("相对合约连续图 周期只能选日、月、周!");
    return;
  }
  CContractInputDlg::OnOK();
}
