/*
 * Shares one typed number of hands out over many accounts. The client box's text is read into a
 * choice, List turns that choice into rows, and Split gives the rows their hands by the current
 * mode. The figures live in the panel's account records (batchOpenable, batchHands and the like);
 * m_rows holds just the array index behind each row, and RowAccount turns a row back into its
 * record. A push for one account refreshes its row and splits again. Submit marks who takes part,
 * while g_batchMemory carries the group, the modes and their numbers from one window to the next.
 */
#include "trade/ui/dlg_batch_order.h"

#include <cstdio>
#include <cstring>

#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "core/futures_varieties.h"
#include "res/batch_order_ids.h"
#include "res/order_ids.h"
#include "trade/session/closable.h"
#include "trade/session/trade_codes.h"
#include "trade/ui/multi_team_accounts.h"
#include "trade/ui/order_entry.h"
#include "trade/ui/order_rules.h"
#include "trade/ui/small_dialogs.h"
#include "trade/ui/trade_bar.h"

namespace {

// Values of g_nWtFocus that the base's SetInitialFocus has no case for; there they would end on
// the quantity.
constexpr int kFocusClient = 4;
constexpr int kFocusMode = 5;
// Must stay the index of "手数" in the column table of OnInitDialog.
constexpr int kColHands = 5;
constexpr int kShownIdChars = 10;

// The record's text fields have a fixed size and may fill it without a closing zero, so the length
// is bounded by the field.
CString Field(const char* bytes, int size) { return CString(bytes, static_cast<int>(strnlen(bytes, static_cast<size_t>(size)))); }

// A long user id shows its last ten characters.
CString ShownId(const ST_TradeAccount& a) {
  // An id of 10 characters still shows whole; "123456789012" shows as "3456789012".
  const CString id = Field(a.userId, ACC_USER_ID_LEN);
  return id.GetLength() >= 11 ? id.Right(kShownIdChars) : id;
}

// With shown false the cell becomes empty. A cell that already holds the text is left alone, so
// frequent pushes do not redraw the list.
void SetNumber(CListCtrl& list, int row, int col, int32_t n, bool shown) {
  char text[16] = {};
  if (shown) std::snprintf(text, sizeof text, "%d", n);
  if (list.GetItemText(row, col) != text) list.SetItemText(row, col, text);
}

// Finds the account's entry for this group in g_teamAccounts, which can put an account in a group
// other than its own group field. The pointer leads into that global table, so use it before the
// table can change.
const ST_TeamAccount* TeamEntry(const ST_TradeAccount& a, int group) {
  for (const ST_TeamAccount& t : g_teamAccounts)
    if (t.group == group && t.broker == a.broker && strncmp(t.userId, a.userId, TEAM_USER_ID_SIZE) == 0) return &t;
  return nullptr;
}

}  // namespace

// The batch kind makes the base leave m_cbAccount empty and skip its single-account steps;
// OnInitDialog here fills that combo with the modes.
CDlgBatchOrder::CDlgBatchOrder(CTradeAccountArray* accounts, const ST_ContractKey* key, int templateId,
                               const ST_AccountKey* preselected, CTradeBar* bar)
    : CDlgOrder(accounts, key, templateId, ORDER_KIND_BATCH, preselected, bar) {}

// The base goes first because it subclasses the controls used here. The list must be filled before
// OnModeChanged, which picks the unit by whether there are rows and splits over them.
BOOL CDlgBatchOrder::OnInitDialog() {
  CDlgOrder::OnInitDialog();
  // The base's OnInitDialog ends by clearing this flag. It is set again so that writing the
  // quantity below does not split through EN_CHANGE.
  m_nInitialising = 1;
  m_cbClient.SubclassDlgItem(IDC_BATCH_CLIENT, this);
  m_list.SubclassDlgItem(IDC_BATCH_ACCOUNTS, this);
  // The mode combo stands where the account combo would, moved beside its label.
  CRect place(30, 224, 206, 236);
  // The rectangle is in dialog units; this turns it into pixels for MoveWindow.
  MapDialogRect(&place);
  m_cbAccount.MoveWindow(&place, FALSE);
  // 1. The clients.
  FillClientCombo();
  if (m_bHasPreselected && Closing() && m_pAccounts != nullptr) {
    // Closing for a given account starts with that account's group, so its companions are listed
    // too. An account that is not found leaves the remembered group.
    const int a = FindAccountIndex(m_pAccounts->GetData(), m_pAccounts->GetSize(), m_preselected);
    if (a >= 0) g_batchMemory.group = (*m_pAccounts)[a].group;
  }
  // 2. The modes.
  for (int m = 0; m < BATCH_MODE_COUNT; ++m) m_cbAccount.AddString(BatchModeName(m));
  // One digit per mode, copied from a literal of eight; a ninth mode would need a longer literal.
  std::memcpy(m_cbAccount.m_achKeys, "12345678", BATCH_MODE_COUNT);
  m_cbAccount.m_nKeyCount = BATCH_MODE_COUNT;
  // Tells which side the shown mode belongs to; OnOpenCloseChanged compares it with the new
  // offset.
  m_bModeForClosing = Closing();
  // Opening and closing each remember a mode of their own.
  m_nMode = Closing() ? g_batchMemory.closeMode : g_batchMemory.openMode;
  if (m_nMode < 0 || m_nMode >= BATCH_MODE_COUNT) m_nMode = 0;
  m_cbAccount.SetCurSel(m_nMode);
  // 3. The account list.
  m_list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP);
  // ShowRow writes columns 2, 3 and 4 by number, so the order here is fixed.
  const struct {
    const char* title;
    int format, width;
  } columns[] = {{"", LVCFMT_CENTER, 17}, {"帐号", LVCFMT_RIGHT, 88}, {"可开", LVCFMT_RIGHT, 40},
                 {"可平", LVCFMT_RIGHT, 40}, {"可平今", LVCFMT_RIGHT, 40}, {"手数", LVCFMT_RIGHT, 40}};
  for (int c = 0; c < 6; ++c) m_list.InsertColumn(c, columns[c].title, columns[c].format, columns[c].width);
  // 4. The remembered group, applied whatever was listed before.
  if (g_batchMemory.group < 0 || g_batchMemory.group > 99) g_batchMemory.group = 0;
  // Group 0 stands for no group and leaves the box empty. Group 12 is written as "12", as if
  // typed, and goes through the same reading as the user's text.
  char group[8] = {};
  if (g_batchMemory.group != 0) std::snprintf(group, sizeof group, "%d", g_batchMemory.group);
  m_cbClient.SetWindowText(group);
  // Forced, because lastSelection may still hold the same choice from an earlier window while this
  // list is empty.
  ApplyClientText(true);
  OnModeChanged();
  m_nInitialising = 0;
  // The base leaves the focus to this call for the batch kind, since the client box and the modes
  // are ready only now.
  SetInitialFocus();
  // FALSE keeps the focus just set; TRUE would let the dialog move it to its first control.
  return FALSE;
}

// With more than one account, two general entries come before the accounts. ApplyClientText
// selects them by position, 0 for all and 1 for a group, so they must stay first. A single account
// leaves nothing to choose and the box is disabled.
void CDlgBatchOrder::FillClientCombo() {
  m_cbClient.ResetContent();
  const int count = m_pAccounts != nullptr ? m_pAccounts->GetSize() : 0;
  if (count > 1) {
    m_cbClient.SetItemData(m_cbClient.AddString("全部帐户"), BATCH_ITEM_ALL);
    m_cbClient.SetItemData(m_cbClient.AddString("分组(1..99, 输入数字)"), BATCH_ITEM_GROUP);
  }
  for (int i = 0; i < count; ++i) {
    const ST_TradeAccount& a = (*m_pAccounts)[i];
    // A broker number outside the name table gives an empty name.
    const CString broker = a.broker < g_astrBrokerName.GetSize() ? g_astrBrokerName[a.broker] : CString();
    const int item = m_cbClient.AddString(Field(a.userId, ACC_USER_ID_LEN) + "-" + Field(a.name, ACC_NAME_LEN) + "@" + broker);
    m_cbClient.SetItemData(item, BatchAccountItem(a));
  }
  m_cbClient.SetCurSel(0);
  m_cbClient.EnableWindow(count > 1);
}

// Reads the box, rewrites it to show what was understood, and relists if the choice is new.
// Without an account array it does nothing, so m_rows stays empty and the row methods have no
// record to look up.
void CDlgBatchOrder::ApplyClientText(bool force) {
  if (m_pAccounts == nullptr) return;
  CString text;
  m_cbClient.GetWindowText(text);
  const int selected = m_cbClient.GetCurSel();
  // Typed text may match no item; the selection is then negative and the data 0.
  const uint32_t data = selected >= 0 ? static_cast<uint32_t>(m_cbClient.GetItemData(selected)) : 0;
  const bool many = m_pAccounts->GetSize() > 1;
  ST_BatchClientChoice choice = ReadBatchClientText(text, selected, data, m_pAccounts->GetData(), m_pAccounts->GetSize());
  // With one account there is nothing else to choose.
  if (!many) choice = {};
  uint32_t selection = BATCH_ITEM_ALL;
  if (choice.kind == BatchClient::Group) {
    selection = BATCH_ITEM_GROUP;
    // Up to two characters is a bare number: "7" becomes "组7". The item is selected first because
    // selecting replaces the edit's text.
    if (text.GetLength() <= 2) {
      m_cbClient.SetCurSel(1);
      CString shown;
      shown.Format("组%d", choice.group);
      m_cbClient.SetWindowText(shown);
    }
  } else if (choice.kind == BatchClient::Account) {
    selection = BatchAccountItem((*m_pAccounts)[choice.account]);
    for (int i = 0; i < m_cbClient.GetCount(); ++i)
      if (static_cast<uint32_t>(m_cbClient.GetItemData(i)) == selection) m_cbClient.SetCurSel(i);
  } else {
    m_cbClient.SetCurSel(0);
  }
  const int group = choice.kind == BatchClient::Group ? choice.group : 0;
  // Leaving the box without a change must not relist, which would tick all rows again and drop
  // hands typed by row. Groups share one selection value, so going from group 3 to group 5 is seen
  // only by the number.
  if (!force && selection == g_batchMemory.lastSelection && (choice.kind != BatchClient::Group || group == g_batchMemory.group))
    return;
  g_batchMemory.lastSelection = selection;
  // Choosing a single account leaves the remembered group, so the next window opens with the group
  // again.
  if (choice.kind != BatchClient::Account) g_batchMemory.group = group;
  List(choice);
}

// Builds the rows and m_rows in step and resets the batch figures of the records it lists; records
// left out keep their old figures, which is why Submit excludes them itself.
void CDlgBatchOrder::List(const ST_BatchClientChoice& choice) {
  m_list.DeleteAllItems();
  m_rows.clear();
  for (int i = 0; i < m_pAccounts->GetSize(); ++i) {
    ST_TradeAccount& a = (*m_pAccounts)[i];
    const ST_TeamAccount* team = nullptr;
    if (choice.kind == BatchClient::Account && i != choice.account) continue;
    if (choice.kind == BatchClient::Group) {
      // An account is in the group by its own field or by a team entry. If it has an entry, the
      // weight there replaces its own: 1 in the record and 2 in the entry splits with 2.
      team = TeamEntry(a, choice.group);
      if (a.group != choice.group && team == nullptr) continue;
    }
    // Copied by value: the records are packed.
    float weight = a.weight;
    if (team != nullptr) weight = team->weight;
    a.batchWeight = weight;
    a.batchMarginRatio = 0;
    // -1 means not known and shows blank, unlike 0.
    a.batchOpenable = -1;
    a.batchLongClosable = a.batchShortClosable = a.batchLongTodayClosable = a.batchShortTodayClosable = 0;
    a.excluded = 0;
    const int row = m_list.InsertItem(m_list.GetItemCount(), "");
    m_list.SetItemText(row, 1, ShownId(a));
    SetNumber(m_list, row, kColHands, a.batchHands, true);
    m_list.SetItemData(row, static_cast<DWORD_PTR>(i));
    m_list.SetCheck(row, TRUE);
    m_rows.push_back(i);
  }
  const bool any = !m_rows.empty();
  for (UINT id : {IDC_BATCH_MODE_LABEL, IDC_BATCH_MODE})
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(any ? SW_SHOW : SW_HIDE);
  if (!any) SetDlgItemText(IDC_BATCH_UNIT, "手数");
  // Fetches ratios and closable hands for the new rows. It returns early without a contract, so
  // Split is called on its own afterwards.
  if (!ModifiesTrigger()) SelectAccount(nullptr, TRUE);
  Split();
}

// Checks both the row and the stored index. The pointer leads into the panel's array, so take it
// anew after anything that can change the accounts.
ST_TradeAccount* CDlgBatchOrder::RowAccount(int row) {
  if (row < 0 || row >= static_cast<int>(m_rows.size()) || m_pAccounts == nullptr) return nullptr;
  const int a = m_rows[static_cast<size_t>(row)];
  return a >= 0 && a < m_pAccounts->GetSize() ? &(*m_pAccounts)[a] : nullptr;
}

// The high word of a push's wParam is the account id. An account that is not listed gives -1,
// which RowAccount answers with null.
int CDlgBatchOrder::RowOf(WPARAM wParam) const {
  const int id = static_cast<int>(HIWORD(wParam));
  for (size_t r = 0; r < m_rows.size(); ++r) {
    const int a = m_rows[r];
    if (a < m_pAccounts->GetSize() && (*m_pAccounts)[a].accountId == id) return static_cast<int>(r);
  }
  return -1;
}

// Selling closes long positions and buying closes short ones, so the direction picks the side.
int32_t CDlgBatchOrder::ClosableOf(const ST_TradeAccount& a, bool today) const {
  const bool sell = m_nDirection == 1;
  if (today) return sell ? a.batchLongTodayClosable : a.batchShortTodayClosable;
  return sell ? a.batchLongClosable : a.batchShortClosable;
}

// Updates just the record; the caller shows the row and splits.
void CDlgBatchOrder::RefreshRow(int row) {
  ST_TradeAccount* a = RowAccount(row);
  if (a == nullptr || m_pBar == nullptr || m_pCodeRec == nullptr) return;
  const ST_ClosableQty c = GetClosableQty(*m_pBar, *a, m_key);
  a->batchLongClosable = c.longLots;
  a->batchShortClosable = c.shortLots;
  a->batchLongTodayClosable = c.longToday;
  a->batchShortTodayClosable = c.shortToday;
}

// Ignores the account passed in and fetches for the whole list. UpdateClosable(1) then works out
// the openable hands from the ratios, shows the rows and splits.
void CDlgBatchOrder::SelectAccount(ST_TradeAccount*, BOOL reset) {
  if (m_pCodeRec == nullptr || m_pBar == nullptr) return;
  char instrument[QH_INSTRUMENT_LEN + 1] = {};
  std::snprintf(instrument, sizeof instrument, "%s", static_cast<const char*>(m_strContract));
  for (size_t r = 0; r < m_rows.size(); ++r) {
    ST_TradeAccount* a = RowAccount(static_cast<int>(r));
    if (a == nullptr) continue;
    if (reset) a->batchOpenable = -1;
    // Starts from the old ratio, so it is kept if the call writes none.
    double ratio = a->batchMarginRatio;  // the record is packed
    GetMarginRatio(*a, m_key, m_nHedge, instrument, &ratio, m_pBar, 0);
    a->batchMarginRatio = ratio;
    RefreshRow(static_cast<int>(r));
  }
  UpdateClosable(1);
}

// Mode 0 only redraws and keeps the shares; 0x80 redraws and splits without touching the openable
// hands. Other modes work those out again, mode 2 after taking the ratio from the account's own
// table.
void CDlgBatchOrder::UpdateClosable(int mode) {
  if (GetSafeHwnd() == 0) return;
  // The openable hands need a futures contract with its variety; the closable show whatever it is.
  const bool futures = m_pVarity != nullptr && m_pQhContract != nullptr && g_pQhHq != nullptr;
  const ST_OrderQuote q = futures ? ReadOrderQuote(g_pQhHq[m_key.index], m_nDivisor) : ST_OrderQuote{};
  for (size_t r = 0; r < m_rows.size(); ++r) {
    ST_TradeAccount* a = RowAccount(static_cast<int>(r));
    if (a == nullptr) continue;
    if (!futures) {
      ShowRow(static_cast<int>(r));
      continue;
    }
    if (mode == 2)
      if (const ST_MarginRatio* m = FindMarginRatio(a->marginRatios, m_key)) a->batchMarginRatio = m->ratio;
    if (mode != 0 && mode != 0x80) {
      const int n = OpenableHands(a->batchMarginRatio, q.high, q.limitUp, m_pVarity->lotSize, a->funds.available);
      // A negative result means no figure, and the earlier one stays.
      if (n >= 0) a->batchOpenable = n;
    }
    ShowRow(static_cast<int>(r));
  }
  // New figures (a direction changed, a submit lowered the counts) share the number out again.
  if (mode != 0) Split();
}

void CDlgBatchOrder::ShowRow(int row) {
  const ST_TradeAccount* a = RowAccount(row);
  if (a == nullptr) return;
  // Openable 0 is shown as a figure and -1 as blank, while closable 0 is blank.
  SetNumber(m_list, row, 2, a->batchOpenable, a->batchOpenable >= 0);
  const int32_t closable = ClosableOf(*a, false);
  const int32_t today = ClosableOf(*a, true);
  SetNumber(m_list, row, 3, closable, closable != 0);
  SetNumber(m_list, row, 4, today, today != 0);
}

// Replaces the hands of every listed row, including those typed in EditRowHands. The ticks play no
// part: an unticked row still gets a share, and Submit leaves it out later.
void CDlgBatchOrder::Split() {
  if (GetSafeHwnd() == 0) return;
  CString text;
  GetDlgItemText(IDC_ORD_QTY, text);
  int number = 0;
  // A number that does not read shares out nothing.
  if (!ParseOrderQuantity(text, &number)) number = 0;
  // Only where the exchange separates today's positions does "平今仓" limit the share to them;
  // elsewhere the whole closable count is the limit.
  const bool today = m_nOffset == 2 && IsCloseTodayExchange(static_cast<char>(m_key.market));
  m_shares.resize(m_rows.size());
  for (size_t r = 0; r < m_rows.size(); ++r) {
    const ST_TradeAccount* a = RowAccount(static_cast<int>(r));
    ST_BatchShare& s = m_shares[r];
    s = {};
    // A row without a record keeps an empty share, so m_shares stays in step with m_rows.
    if (a == nullptr) continue;
    s.openable = a->batchOpenable;
    s.closable = ClosableOf(*a, today);
    s.available = a->funds.available;
    s.weight = a->batchWeight;
  }
  SplitBatch(m_nMode, number, m_shares.data(), static_cast<int>(m_shares.size()));
  for (size_t r = 0; r < m_rows.size(); ++r) {
    ST_TradeAccount* a = RowAccount(static_cast<int>(r));
    if (a == nullptr) continue;
    a->batchHands = m_shares[r].hands;
    SetNumber(m_list, static_cast<int>(r), kColHands, a->batchHands, true);
  }
}

void CDlgBatchOrder::OnModeChanged() {
  int mode = m_cbAccount.GetCurSel();
  if (mode < 0 || mode >= BATCH_MODE_COUNT) mode = 0;
  // Read from the combo so that Closing() agrees with what is shown.
  if (m_cbOffset.GetCurSel() >= 0) m_nOffset = m_cbOffset.GetCurSel();
  // The closing modes mean nothing while opening.
  if (!Closing() && IsClosingOnlyMode(mode)) {
    mode = BATCH_SAME_HANDS;
    m_cbAccount.SetCurSel(mode);
  }
  m_nMode = mode;
  m_bModeForClosing = Closing();
  (Closing() ? g_batchMemory.closeMode : g_batchMemory.openMode) = mode;
  SetDlgItemText(IDC_BATCH_UNIT, m_rows.empty() ? "手数" : BatchModeUnit(mode));
  // Each mode has its own remembered number, which replaces the typed one.
  SetDlgItemInt(IDC_ORD_QTY, static_cast<UINT>(g_batchMemory.parameters[mode]));
  Split();
}

// Between opening and closing, the other side's mode and number come back. From "平仓" to "平今仓" the
// mode stays, but the closable limit may differ, so the number is split again.
void CDlgBatchOrder::OnOpenCloseChanged() {
  CDlgOrder::OnOpenCloseChanged();
  if (m_nInitialising != 0 || m_nModifiedTrigger >= 0 || Closing() == m_bModeForClosing) {
    if (m_nInitialising == 0) Split();
    return;
  }
  m_cbAccount.SetCurSel(Closing() ? g_batchMemory.closeMode : g_batchMemory.openMode);
  OnModeChanged();
}

LRESULT CDlgBatchOrder::OnOrderUpdate(WPARAM wParam, LPARAM lParam) {
  if (ModifiesTrigger() || m_pCodeRec == nullptr) return 0;
  const int row = RowOf(wParam);
  ST_TradeAccount* a = RowAccount(row);
  const int slot = static_cast<int>(lParam);
  // The answer must be for this window's contract; either quick slot may carry it.
  if (a == nullptr || slot < 0 || slot > 1 || a->quickContract[slot] != m_key.index) return 0;
  const int32_t hands = a->quickOpenable[slot] >= 0 ? a->quickOpenable[slot] : -1;
  // An unchanged figure ends here, so a repeated answer does not undo hands typed by row.
  if (hands == a->batchOpenable) return 0;
  a->batchOpenable = hands;
  ShowRow(row);
  Split();
  return 0;
}

LRESULT CDlgBatchOrder::OnPositionChanged(WPARAM wParam, LPARAM) {
  if (ModifiesTrigger() || m_pCodeRec == nullptr) return 0;
  const int row = RowOf(wParam);
  if (row < 0) return 0;
  RefreshRow(row);
  ShowRow(row);
  Split();
  return 0;
}

// Changed funds change the openable hands of this account alone, yet the split covers all rows
// because a share can depend on the others.
LRESULT CDlgBatchOrder::OnAccountUpdate(WPARAM wParam, LPARAM) {
  if (ModifiesTrigger() || m_pCodeRec == nullptr) return 0;
  const int row = RowOf(wParam);
  ST_TradeAccount* a = RowAccount(row);
  if (a == nullptr) return 0;
  if (m_pVarity != nullptr && m_pQhContract != nullptr && g_pQhHq != nullptr) {
    const ST_OrderQuote q = ReadOrderQuote(g_pQhHq[m_key.index], m_nDivisor);
    const int n = OpenableHands(a->batchMarginRatio, q.high, q.limitUp, m_pVarity->lotSize, a->funds.available);
    if (n >= 0) a->batchOpenable = n;
  }
  ShowRow(row);
  Split();
  return 0;
}

void CDlgBatchOrder::SetInitialFocus() {
  // A disabled box cannot take the focus; the base then puts it on the quantity.
  if (g_nWtFocus == kFocusClient && m_cbClient.IsWindowEnabled()) {
    m_cbClient.SetFocus();
    return;
  }
  if (g_nWtFocus == kFocusMode) {
    m_cbAccount.SetFocus();
    return;
  }
  CDlgOrder::SetInitialFocus();
}

// The base's checks come first, and a refusal leaves the marks as they were. Then all accounts are
// excluded and the ticked rows let back in: with five accounts, three listed and one of them
// unticked, two take part.
int CDlgBatchOrder::Submit(UINT id) {
  if (CDlgOrder::Submit(id) != 0) return -1;
  for (int i = 0; i < m_pAccounts->GetSize(); ++i) (*m_pAccounts)[i].excluded = 1;
  for (size_t r = 0; r < m_rows.size(); ++r)
    if (ST_TradeAccount* a = RowAccount(static_cast<int>(r)); a != nullptr && m_list.GetCheck(static_cast<int>(r)))
      a->excluded = 0;
  // Remembered only once the order is accepted; OnModeChanged offers it again.
  g_batchMemory.parameters[m_nMode] = m_nQuantity;
  return 0;
}

// Sets one row's hands without a new split, so the total may differ from the typed number. The
// value lasts until the next Split.
void CDlgBatchOrder::EditRowHands(int row) {
  ST_TradeAccount* a = RowAccount(row);
  if (a == nullptr) return;
  CDlgInputValue dlg("帐号 " + Field(a->userId, ACC_USER_ID_LEN), "下单手数", a->batchHands, this);
  const int32_t closable = ClosableOf(*a, false);
  const int32_t today = ClosableOf(*a, true);
  CString closing;
  // Eight closable with three from today read ", 可平8/3".
  if (closable > 0) closing.Format(", 可平%d", closable);
  if (today > 0) closing.AppendFormat("/%d", today);
  dlg.m_strSecondLine.Format("可开%d%s", a->batchOpenable, static_cast<const char*>(closing));
  if (dlg.DoModal() != IDOK) return;
  // The prompt runs its own message loop, in which the accounts may change, so the record is
  // looked up again.
  a = RowAccount(row);
  if (a == nullptr || dlg.m_nValue < BATCH_MIN_ROW_HANDS || dlg.m_nValue > BATCH_MAX_ROW_HANDS) return;
  a->batchHands = dlg.m_nValue;
  SetNumber(m_list, row, kColHands, a->batchHands, true);
}

// Takes the batch controls' notices before the base sees them; the rest goes on to the base.
LRESULT CDlgBatchOrder::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_BATCH_MODE && code == CBN_SELCHANGE) {
      OnModeChanged();
      return 0;
    }
    if (id == IDC_ORD_QTY && code == EN_CHANGE && m_nInitialising == 0) {
      Split();
      return 0;
    }
    if (id == IDC_BATCH_CLIENT && (code == CBN_KILLFOCUS || code == CBN_SELCHANGE)) {
      // At this notice the edit part still holds the old text, so the chosen item's text is put
      // there for ApplyClientText to read.
      if (code == CBN_SELCHANGE) {
        const int sel = m_cbClient.GetCurSel();
        CString text;
        if (sel >= 0) m_cbClient.GetLBText(sel, text);
        m_cbClient.SetWindowText(text);
      }
      ApplyClientText(false);
      return 0;
    }
    if (code == CBN_SETFOCUS && (id == IDC_BATCH_MODE || id == IDC_BATCH_CLIENT)) {
      SetDlgItemText(IDC_ORD_HINT, id == IDC_BATCH_MODE ? "1..8: 方式切换" : "0:全部帐户 1..99:分组 帐号尾串:单客户");
      return 0;
    }
  } else if (message == WM_NOTIFY) {
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
    if (nm != nullptr && nm->hdr.idFrom == IDC_BATCH_ACCOUNTS && nm->hdr.code == NM_DBLCLK) {
      // A double click outside the rows gives item -1, for which EditRowHands does nothing.
      EditRowHands(nm->iItem);
      return 0;
    }
  }
  return CDlgOrder::WindowProc(message, wParam, lParam);
}
