/*
 * Keeps the windows around the alert list: one collects reached bounds as rows, one edits the
 * list, and one edits the two prices of a single alert. The editor works on m_copy, taken from
 * g_predictAlerts when it opens; OK writes it back and notifies the owner. Prices are held as
 * integers in the contract's units, turned into text for display and parsed back in the price
 * dialog, with 0 meaning no bound. m_rowRecords ties list rows to records, because a record whose
 * contract is not found gets no row, so every change to m_copy must keep it in step.
 */
#include "frame/price_alerts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "core/messages.h"
#include "pages/code_search_dlg.h"
#include "pages/formatters.h"
#include "platform/afx/cstring.h"
#include "platform/ui/answerer.h"
#include "platform/ui/frame.h"
#include "res/alert_ids.h"
#include "res/search_ids.h"

namespace {

const char* const kKindTexts[3] = {"", "价位上破", "价位下破"};
const char* const kHitTitles[5] = {"名称", "类型", "时间", "最新价", "现手"};
// The list's place: the screen's bottom-right corner, clear of a task bar.
constexpr int kListRightGap = 2;
constexpr int kListBottomGap = 30;

// WM_CHAR is not in the set, so it takes the base class's path instead of being forwarded to the
// owner.
bool IsKeyMessage(UINT m) {
  return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_DEADCHAR || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP ||
         m == WM_SYSCHAR || m == WM_SYSDEADCHAR || m == WM_HOTKEY;
}

// A price in the contract's units; 0 (no bound) prints " －".
CString PriceText(int32_t value, int32_t divisor, int16_t decimals) {
  if (value == 0) return " －";
  char text[32];
  FormatValue(value, divisor, decimals, text, sizeof text);
  return text;
}

// Copies a fixed-size field that need not end in a zero byte; the terminator goes at the length
// GbkSafeLength returns. size must stay below 16, so that a full field still leaves room for it.
CString FixedText(const char* bytes, size_t size) {
  char text[16] = {};
  std::memcpy(text, bytes, size);
  text[GbkSafeLength(text, size)] = '\0';
  return text;
}

// The typed price in the quote's integer units; 0 for an empty or unreadable text.
int32_t ParsePrice(const CString& text, int32_t divisor) {
  double v = std::atof(static_cast<const char*>(text));
  // Half a unit is added away from zero because the cast below truncates: with divisor 100,
  // "12.34" becomes 1234.5 and ends as 1234. Without it a product a hair under 1234 would lose a
  // unit.
  double units = v * divisor + (v < 0 ? -0.5 : 0.5);
  // The range test is negated so that NaN, which fails both comparisons, also gives 0. A cast from
  // outside the int32 range would be undefined.
  if (!(units > -2147483648.0 && units < 2147483647.0)) return 0;
  return static_cast<int32_t>(units);
}

}  // namespace

CPredictAlertListDlg::CPredictAlertListDlg() : CDialog(IDD_PREDICT_ALERT_LIST) {}

BOOL CPredictAlertListDlg::CreateHidden(CWnd* owner) {
  if (!Create(IDD_PREDICT_ALERT_LIST, owner)) return FALSE;
  CRect r;
  GetWindowRect(&r);
  // On a 1920 by 1080 screen a 300 by 200 window gets right 1918 and bottom 1050, so its top-left
  // corner lands at 1618, 850.
  const int right = GetSystemMetrics(SM_CXSCREEN) - kListRightGap;
  const int bottom = GetSystemMetrics(SM_CYSCREEN) - kListBottomGap;
  MoveWindow(CRect(right - r.Width(), bottom - r.Height(), right, bottom), FALSE);
  return TRUE;
}

CListCtrl* CPredictAlertListDlg::List() const { return static_cast<CListCtrl*>(GetDlgItem(IDC_ALERT_HITS)); }

BOOL CPredictAlertListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CListCtrl* list = List();
  if (list == nullptr) return TRUE;
  list->SetExtendedStyle(LVS_EX_FULLROWSELECT);
  const int widths[5] = {60, 66, 50, 70, 60};
  for (int c = 0; c < 5; ++c) list->InsertColumn(c, kHitTitles[c], c >= 3 ? LVCFMT_RIGHT : LVCFMT_LEFT, widths[c]);
  return TRUE;
}

BOOL CPredictAlertListDlg::PreTranslateMessage(MSG* pMsg) {
  if (!IsKeyMessage(pMsg->message)) return CDialog::PreTranslateMessage(pMsg);
  CWnd* owner = m_pParentWnd != nullptr ? m_pParentWnd : GetParent();
  // A parent whose window is already gone counts as no owner: Esc then just hides the list, and
  // other keys are dropped.
  if (owner != nullptr && !IsWindow(owner->GetSafeHwnd())) owner = nullptr;
  // The message is tested along with wParam, since WM_HOTKEY carries a hot key id there and not a
  // key code. The release of Esc is swallowed as well, but the press alone closes the list.
  if (pMsg->wParam == VK_ESCAPE && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP)) {
    if (pMsg->message == WM_KEYDOWN) Close(owner);
    return TRUE;
  }
  if (owner != nullptr) owner->PostMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
  return TRUE;
}

// The keyboard goes back to where it was before the list came up.
void CPredictAlertListDlg::Close(CWnd* owner) {
  // The window is hidden, not destroyed, so its rows stay and show again with the next hit.
  ShowWindow(SW_HIDE);
  auto* frame = dynamic_cast<CFrameWnd*>(owner);
  CWnd* back = frame != nullptr && frame->GetActiveView() != nullptr ? frame->GetActiveView() : owner;
  if (back != nullptr) back->SetFocus();
}

void CPredictAlertListDlg::AddAlertRow(int itemValue, const char texts[5][ALERT_TEXT_LEN], int kind) {
  // Shown without activation, so that a hit does not take the keyboard from the window in use.
  if (!IsWindowVisible()) ShowWindow(SW_SHOWNOACTIVATE);
  CListCtrl* list = List();
  if (list != nullptr) {
    int row = list->InsertItem(list->GetItemCount(), texts[0]);
    // texts[1] is not read; a kind other than ALERT_KIND_UPPER shows the lower-bound text.
    list->SetItemText(row, 1, kKindTexts[kind == ALERT_KIND_UPPER ? 1 : 2]);
    for (int c = 2; c < 5; ++c) list->SetItemText(row, c, texts[c]);
    list->SetItemData(row, static_cast<DWORD_PTR>(itemValue));
    list->EnsureVisible(row, FALSE);
  }
  CWnd* owner = m_pParentWnd != nullptr ? m_pParentWnd : GetParent();
  if (owner != nullptr) owner->PostMessage(UM_BEEP, BEEP_FREQUENCY, BEEP_DURATION);
}

// The alert is borrowed and written in place by OnOK, so it must stay at the same address until
// the dialog ends.
CAlertPriceDlg::CAlertPriceDlg(ST_PredictAlert* alert, CWnd* parent) : CDialog(IDD_ALERT_PRICE, parent), m_pAlert(alert) {
  uint8_t flag = 0;
  m_nDivisor = GetPriceUnit(&m_pAlert->key, &m_nDecimals, &flag);
}

BOOL CAlertPriceDlg::Edit() { return DoModal() == IDOK && m_bChanged; }

BOOL CAlertPriceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const UINT ids[2] = {IDC_ALERT_UPPER, IDC_ALERT_LOWER};
  const int32_t values[2] = {m_pAlert->upper, m_pAlert->lower};
  for (int i = 0; i < 2; ++i) {
    char text[32] = {};
    // A missing bound leaves the field empty, which ParsePrice reads back as 0, so OK on an
    // untouched alert without bounds reports no change.
    if (values[i] != 0) FormatValue(values[i], m_nDivisor, m_nDecimals, text, sizeof text);
    SetDlgItemText(static_cast<int>(ids[i]), text);
  }
  return TRUE;
}

void CAlertPriceDlg::OnOK() {
  CString upper, lower;
  GetDlgItemText(IDC_ALERT_UPPER, upper);
  GetDlgItemText(IDC_ALERT_LOWER, lower);
  int32_t u = ParsePrice(upper, m_nDivisor), l = ParsePrice(lower, m_nDivisor);
  // Compared before the record is overwritten, as Edit relies on this flag. Emptying a field
  // removes that bound.
  m_bChanged = u != m_pAlert->upper || l != m_pAlert->lower;
  m_pAlert->upper = u;
  m_pAlert->lower = l;
  EndDialog(IDOK);
}

BEGIN_MESSAGE_MAP(CPredictAlertDlg, CContractInputDlg)
  ON_BN_CLICKED(IDC_ALERT_SET_PRICE, OnSetPrice)
  ON_NOTIFY(NM_DBLCLK, IDC_ALERT_LIST, OnListDblClk)
  ON_BN_CLICKED(IDC_ALERT_DELETE, OnDelete)
  ON_BN_CLICKED(IDC_ALERT_CLEAR, OnClear)
  ON_BN_CLICKED(IDC_ALERT_ADD, OnAdd)
  ON_COMMAND(ID_CODE_CHOSEN, OnCodeChosen)
END_MESSAGE_MAP()

CPredictAlertDlg::CPredictAlertDlg(const ST_ContractKey* contract, CWnd* owner)
    : CContractInputDlg(static_cast<int>(ModelessCloseCode(MODELESS_ALERT)), IDD_PREDICT_ALERT, owner) {
  // With NULL the key stays zeroed, and OnInitDialog appends a record only if FindCodeRec finds
  // the key.
  if (contract != nullptr) m_contract = *contract;
}

BOOL CPredictAlertDlg::CreateModeless() { return Create(IDD_PREDICT_ALERT, m_pParentWnd); }

CListCtrl* CPredictAlertDlg::List() const { return static_cast<CListCtrl*>(GetDlgItem(IDC_ALERT_LIST)); }

BOOL CPredictAlertDlg::OnInitDialog() {
  CContractInputDlg::OnInitDialog();
  CListCtrl* list = List();
  if (list == nullptr) return TRUE;
  list->SetExtendedStyle(LVS_EX_FULLROWSELECT);
  const char* const titles[5] = {"代码", "名称", "昨收(昨结算)", "上破价", "下破价"};
  const int widths[5] = {60, 80, 92, 80, 80};
  for (int c = 0; c < 5; ++c) list->InsertColumn(c, titles[c], c >= 2 ? LVCFMT_RIGHT : LVCFMT_LEFT, widths[c]);
  // Copied before the rows are built, because AddRow and WriteRow read records from m_copy by
  // index.
  m_copy = g_predictAlerts;
  for (int i = 0; i < static_cast<int>(m_copy.size()); ++i) AddRow(i);
  ST_ContractKey key = m_contract;
  if (const ST_CodeRec* rec = FindCodeRec(&key, false)) AppendRecord(rec, GetCodeRecIndex(rec));
  return TRUE;
}

void CPredictAlertDlg::AppendRecord(const ST_CodeRec* rec, int index) {
  // Records without a row count towards the cap too, so the list can be full while showing fewer
  // rows.
  if (m_copy.size() >= PREDICT_ALERTS_MAX) return;
  ST_PredictAlert a{};
  a.key.market = rec->market;
  std::memcpy(a.key.code, rec->code, sizeof a.key.code);
  a.key.index = static_cast<int16_t>(index);
  m_copy.push_back(a);
  // The record must be in m_copy before AddRow looks it up. If no row results, the record stays
  // and the selection does not move.
  if (AddRow(static_cast<int>(m_copy.size()) - 1)) SelectRow(List()->GetItemCount() - 1);
}

void CPredictAlertDlg::OnAdd() { TogglePopup(); }

void CPredictAlertDlg::OnCodeChosen() {
  int index = -1;
  const ST_CodeRec* rec = ChosenCodeRec(&index);
  // AppendRecord uses List() unchecked when it selects the new row, so a missing list control is
  // stopped here.
  if (rec == nullptr || List() == nullptr) return;
  AppendRecord(rec, index);
  if (m_pPopup != nullptr) m_pPopup->SetSearchText("");
}

bool CPredictAlertDlg::AddRow(int record) {
  ST_ContractKey key = m_copy[static_cast<size_t>(record)].key;
  if (FindCodeRec(&key, false) == nullptr) return false;
  CListCtrl* list = List();
  int row = list->InsertItem(list->GetItemCount(), "");
  // Rows are added at the end, so this push keeps m_rowRecords[row] matched to the new row;
  // sorting the control would break that.
  m_rowRecords.push_back(record);
  WriteRow(row, record);
  return true;
}

void CPredictAlertDlg::WriteRow(int row, int record) {
  ST_PredictAlert& a = m_copy[static_cast<size_t>(record)];
  const ST_CodeRec* rec = FindCodeRec(&a.key, false);
  if (rec == nullptr) return;
  int16_t decimals = 0;
  uint8_t flag = 0;
  int32_t divisor = GetPriceUnit(&a.key, &decimals, &flag);
  CListCtrl* list = List();
  list->SetItemText(row, 0, FixedText(rec->code, sizeof rec->code));
  list->SetItemText(row, 1, FixedText(rec->name, sizeof rec->name));
  list->SetItemText(row, 2, PriceText(rec->priceBase, divisor, decimals));
  list->SetItemText(row, 3, PriceText(a.upper, divisor, decimals));
  list->SetItemText(row, 4, PriceText(a.lower, divisor, decimals));
}

int CPredictAlertDlg::SelectedRecord() const {
  CListCtrl* list = List();
  int row = list == nullptr ? -1 : list->GetNextItem(-1, LVNI_SELECTED);
  return row >= 0 && row < static_cast<int>(m_rowRecords.size()) ? m_rowRecords[static_cast<size_t>(row)] : -1;
}

void CPredictAlertDlg::SelectRow(int row) {
  CListCtrl* list = List();
  if (list == nullptr || row < 0 || row >= list->GetItemCount()) return;
  list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list->EnsureVisible(row, FALSE);
}

void CPredictAlertDlg::OnSetPrice() {
  int record = SelectedRecord();
  if (record < 0) return;
  // The dialog holds a pointer into m_copy, so the vector must not grow or shrink while it is
  // open.
  CAlertPriceDlg dlg(&m_copy[static_cast<size_t>(record)], this);
  if (!dlg.Edit()) return;
  // The modal dialog ran handlers: the row is looked up again.
  CListCtrl* list = List();
  int row = list == nullptr ? -1 : list->GetNextItem(-1, LVNI_SELECTED);
  if (row >= 0) WriteRow(row, record);
}

void CPredictAlertDlg::OnListDblClk(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  OnSetPrice();
}

void CPredictAlertDlg::OnDelete() {
  CListCtrl* list = List();
  int row = list == nullptr ? -1 : list->GetNextItem(-1, LVNI_SELECTED);
  if (row < 0 || row >= static_cast<int>(m_rowRecords.size())) return;
  int record = m_rowRecords[static_cast<size_t>(row)];
  m_copy.erase(m_copy.begin() + record);
  m_rowRecords.erase(m_rowRecords.begin() + row);
  // Records behind the erased one moved down by one. With row records {0, 2, 3}, deleting row 1
  // erases record 2 and leaves {0, 3}, which becomes {0, 2}.
  for (int& r : m_rowRecords)
    if (r > record) --r;
  list->DeleteItem(row);
  // The row that moved up is selected, or the new last row if the last was deleted. An emptied
  // list gives -1, which SelectRow ignores.
  SelectRow(row < list->GetItemCount() ? row : list->GetItemCount() - 1);
}

void CPredictAlertDlg::OnClear() {
  // This also drops the records that have no row.
  m_copy.clear();
  m_rowRecords.clear();
  if (CListCtrl* list = List()) list->DeleteAllItems();
}

void CPredictAlertDlg::OnOK() {
  // Equal sizes are compared byte by byte, order included. The empty case is tested first, so
  // memcmp is not called on an empty vector's data.
  bool same = m_copy.size() == g_predictAlerts.size() &&
              (m_copy.empty() || std::memcmp(m_copy.data(), g_predictAlerts.data(), m_copy.size() * sizeof(ST_PredictAlert)) == 0);
  if (!same) {
    // The global list is replaced before anything is posted, so the frame finds the new alerts
    // when it handles the message.
    g_predictAlerts = m_copy;
    g_bAlertsChanged = 1;
    CWnd* frame = m_pOwner;
    // With alerts on, the frame is told to resubscribe. With them off, the user is asked whether
    // to switch them on, but not when the saved list is empty.
    if (g_bPredictAlertOn) {
      if (frame != nullptr) frame->PostMessage(UM_ACTION, ACT_RESUBSCRIBE, 0);
    } else if (!g_predictAlerts.empty() && MessageBox("预警开关未打开, 打开吗?", nullptr, MB_OKCANCEL) == IDOK) {
      if (frame != nullptr) frame->PostMessage(WM_COMMAND, ID_ALERT_SWITCH, 0);
    }
  }
  CContractInputDlg::OnOK();
}
