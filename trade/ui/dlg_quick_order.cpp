/*
 * Runs a keypad-driven order form for futures: a contract code, the hands and a price, sent
 * through the trade bar. Start binds the account and side, then SetContract loads the contract,
 * which pulls in the quote through ShowQuote and the closable and openable hands through
 * SelectAccount. Enter drives the form onward: ResolveTyped turns the typed code into a contract,
 * and Submit checks the fields and sends. The account messages later refresh the hands through
 * SelectAccount or UpdateClosable. m_pCodeRec is the shared sign that a contract is chosen; while
 * it is null, the message handlers ignore updates and Submit refuses.
 */
#include "trade/ui/dlg_quick_order.h"

#include <cstdio>
#include <cstring>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/futures_varieties.h"
#include "core/messages.h"
#include "core/push_subscription.h"
#include "pages/formatters.h"
#include "platform/ui/message_map.h"
#include "platform/ui/window_macros.h"
#include "res/keypad_quick_ids.h"
#include "trade/session/closable.h"
#include "trade/session/trade_codes.h"
#include "trade/ui/dlg_order.h"
#include "trade/ui/order_entry.h"
#include "trade/ui/quick_order_code.h"
#include "trade/ui/trade_bar.h"
#include "trade/ui/trade_config_sheet.h"

namespace {

constexpr COLORREF kBuyFace = RGB(255, 128, 128);
constexpr COLORREF kSellFace = RGB(160, 192, 255);
constexpr int kVarietiesPerRow = 3;
constexpr UINT kQuoteStatics[] = {IDC_KQ_ASK, IDC_KQ_BID, IDC_KQ_ASK_VOL, IDC_KQ_BID_VOL, IDC_KQ_LIMIT_UP, IDC_KQ_LIMIT_DOWN};

// Decimals of a typed number: the digits after its point.
int TypedDecimals(const char* text) {
  // Counts the characters after the first point, trailing zeros included: "3.50" gives 2, "12."
  // gives 0.
  const char* point = std::strchr(text, '.');
  return point == nullptr ? 0 : static_cast<int>(std::strlen(point + 1));
}

}  // namespace

// The focus entry covers each id from IDC_KQ_CONTRACT through IDC_KQ_PRICE, and OnEditFocus casts
// the control to an edit, so a control numbered inside that range has to be one.
BEGIN_MESSAGE_MAP(CDlgQuickOrder, CDialog)
ON_BN_CLICKED(IDC_KQ_DIRECTION, OnDirectionClick)
ON_CONTROL_RANGE(EN_SETFOCUS, IDC_KQ_CONTRACT, IDC_KQ_PRICE, OnEditFocus)
ON_EN_CHANGE(IDC_KQ_PRICE, OnPriceChange)
ON_WM_LBUTTONDOWN()
ON_MESSAGE(UM_ORDER_UPDATE, OnOrderUpdate)
ON_MESSAGE(UM_POSITION_CHANGED, OnPositionChanged)
ON_MESSAGE(UM_ACCOUNT_UPDATE, OnAccountUpdate)
END_MESSAGE_MAP()

CDlgQuickOrder::CDlgQuickOrder(CTradeBar* bar, CWnd* pParent) : CDialog(IDD_KEYPAD_QUICK_ORDER, pParent), m_pBar(bar) {}

BOOL CDlgQuickOrder::Create() { return CDialog::Create(IDD_KEYPAD_QUICK_ORDER, m_pParentWnd); }

BOOL CDlgQuickOrder::OnInitDialog() {
  CDialog::OnInitDialog();
  m_btnDirection.SubclassDlgItem(IDC_KQ_DIRECTION, this);
  m_listVarieties.SubclassDlgItem(IDC_KQ_VARIETIES, this);
  if (auto* contract = static_cast<CEdit*>(GetDlgItem(static_cast<int>(IDC_KQ_CONTRACT)))) {
    // The limit holds for typing only; an instrument code written by SetContract may be longer and
    // still shows whole.
    contract->SetLimitText(QUICK_CODE_MAX);
    m_hContractEdit = contract->GetSafeHwnd();
  }
  if (CWnd* price = GetDlgItem(static_cast<int>(IDC_KQ_PRICE))) m_hPriceEdit = price->GetSafeHwnd();
  // Both counts stay hidden until UpdateClosable has figures for a chosen contract.
  Show(IDC_KQ_OPENABLE, false);
  Show(IDC_KQ_CLOSABLE, false);
  ColourDirection();
  FillVarietyList();
  return TRUE;
}

// Lays the varieties out row by row, three pairs of number and letters across. Index 4 falls in
// row 4 / 3 = 1 at column 4 % 3 * 2 = 2 and is numbered "05".
void CDlgQuickOrder::FillVarietyList() {
  m_listVarieties.SetExtendedStyle(m_listVarieties.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  for (int pair = 0; pair < kVarietiesPerRow; ++pair) {
    m_listVarieties.InsertColumn(pair * 2, "序号", LVCFMT_LEFT, 30);
    m_listVarieties.InsertColumn(pair * 2 + 1, "品种", LVCFMT_LEFT, 50);
  }
  for (size_t i = 0; i < g_futVarities.size(); ++i) {
    const int row = static_cast<int>(i) / kVarietiesPerRow;
    const int column = static_cast<int>(i) % kVarietiesPerRow * 2;
    char number[16];
    std::snprintf(number, sizeof number, "%02d", static_cast<int>(i) + 1);
    const ST_FutVarity& v = g_futVarities[i];
    // The letters may fill both characters without a NUL, so the length is capped at 2.
    const CString letters(v.letters, static_cast<int>(strnlen(v.letters, 2)));
    // Column 0 creates the row; the other columns can only be set once it exists, which the rising
    // index ensures.
    if (column == 0) m_listVarieties.InsertItem(row, number);
    else m_listVarieties.SetItemText(row, column, number);
    m_listVarieties.SetItemText(row, column + 1, letters);
  }
}

// Writes only a changed text, which spares a repaint and, on an edit, the change notification.
void CDlgQuickOrder::SetText(UINT id, const char* text) {
  CString now;
  GetDlgItemText(static_cast<int>(id), now);
  if (now != text) SetDlgItemText(static_cast<int>(id), text);
}

void CDlgQuickOrder::Show(UINT id, bool show) {
  if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CDlgQuickOrder::ColourDirection() {
  const bool sell = m_nDirection == 1;
  m_btnDirection.SetColors(RGB(0, 0, 0), sell ? kSellFace : kBuyFace);
  m_btnDirection.SetWindowText(sell ? "卖出委托" : "买入委托");
  m_btnDirection.Invalidate(FALSE);
}

// When the focus moves here, SetFocus runs OnEditFocus first, which selects just the tail of a
// price; the SetSel after it widens that to the whole text.
void CDlgQuickOrder::FocusEdit(UINT id) {
  auto* edit = static_cast<CEdit*>(GetDlgItem(static_cast<int>(id)));
  if (edit == nullptr) return;
  edit->SetFocus();
  edit->SetSel(0, -1);
}

// Looks the account up by its key on each call, because its place in the array may have changed,
// and stores the place found. Null means no account was bound or it is gone. The pointer leads
// into m_arrAccount, so don't keep it across a change of that array.
ST_TradeAccount* CDlgQuickOrder::Account() {
  if (m_pBar == nullptr || m_nAccount < 0) return nullptr;
  ST_AccountKey key = m_accountKey;
  const int a = FindAccount(m_pBar->m_arrAccount.GetData(), m_pBar->m_arrAccount.GetSize(), key);
  if (a < 0) return nullptr;
  m_nAccount = static_cast<int16_t>(a);
  return &m_pBar->m_arrAccount[a];
}

ST_OrderQuote CDlgQuickOrder::Quote() const {
  if (m_pQhContract == nullptr || g_pQhHq == nullptr) return {};
  return ReadOrderQuote(g_pQhHq[m_key.index], m_nDivisor);
}

// Returns 0 without an account to trade on, else 1, even if no contract could be set. A direction
// of 1 sells and any other value buys. A null account means the current one.
int CDlgQuickOrder::Start(int direction, const ST_AccountKey* account) {
  if (m_pBar == nullptr || m_pBar->AccountCount() == 0) return 0;
  int index = -1;
  if (account != nullptr) {
    ST_AccountKey key = *account;
    index = FindAccount(m_pBar->m_arrAccount.GetData(), m_pBar->m_arrAccount.GetSize(), key);
  } else {
    // The corrected index is written back to the global, so other users of it see the change too.
    if (g_nCurAccount < 0 || g_nCurAccount >= m_pBar->AccountCount()) g_nCurAccount = 0;
    index = g_nCurAccount;
  }
  if (index < 0) return 0;
  const ST_TradeAccount& a = m_pBar->m_arrAccount[index];
  m_nAccount = static_cast<int16_t>(index);
  m_accountKey = {a.slot, a.accountId};
  m_nDirection = static_cast<uint8_t>(direction == 1 ? 1 : 0);
  // With no contract chosen yet, the active one is proposed, but only if the account has a trading
  // code in its market.
  if (m_pCodeRec == nullptr && g_tradeBarHooks.activeContract != nullptr) {
    const ST_ContractKey* active = g_tradeBarHooks.activeContract();
    if (active != nullptr && AccountHasTradingCode(a, static_cast<char>(active->market))) m_key = *active;
  }
  ColourDirection();
  // A start always counts as a change: the price and hands are taken afresh.
  m_pCodeRec = nullptr;
  // The side must be set by now, since SetContract picks the price and the hands by it. Market 0
  // means there is no contract to load, and the form opens empty-handed at the contract edit.
  if (m_key.market != 0) SetContract(m_key);
  FocusEdit(IDC_KQ_CONTRACT);
  return 1;
}

// Makes a contract current. A failed lookup returns false before any member changes, so the
// previous contract stays; the record already current returns true without a refresh.
bool CDlgQuickOrder::SetContract(const ST_ContractKey& in) {
  ST_ContractKey key = in;
  const ST_CodeRec* rec = FindCodeRec(&key, true);
  // The index is checked once here because it addresses g_pQhContracts below and g_pQhHq later in
  // Quote.
  if (rec == nullptr || key.market < '0' || g_pQhContracts == nullptr || key.index < 0 || key.index >= g_nQhCodes)
    return false;
  if (rec == m_pCodeRec) return true;
  m_key = key;
  m_key.selector = 0;
  m_pCodeRec = rec;
  // A ratio of 0 makes SelectAccount request the one of the new contract.
  m_dMarginRatio = 0;
  m_bContractChanged = 1;
  m_pQhContract = &g_pQhContracts[key.index];
  m_nDecimals = m_pQhContract->decimals;
  const int v = m_pQhContract->varity;
  // A variety outside the table leaves null, and then the quote fill, the default hands and the
  // openable hands are skipped below.
  m_pVarity = v >= 0 && v < static_cast<int>(g_futVarities.size()) ? &g_futVarities[static_cast<size_t>(v)] : nullptr;
  m_nDivisor = GetPriceDivisor(m_nDecimals);
  char instrument[QH_INSTRUMENT_LEN + 1] = {};
  // Without an instrument code the record's own code serves, cut of its padding: "rb10" followed
  // by blanks becomes "rb10".
  if (GetInstrumentCode(key.index, instrument) == 0 || instrument[0] == 0) {
    std::memcpy(instrument, rec->code, sizeof rec->code);
    instrument[sizeof rec->code] = 0;
    for (int i = static_cast<int>(sizeof rec->code) - 1; i >= 0 && (instrument[i] == ' ' || instrument[i] == 0); --i)
      instrument[i] = 0;
  }
  m_strContract = instrument;
  SetText(IDC_KQ_CONTRACT, instrument);
  // Posted, not sent, so the frame handles it after this call has finished.
  if (AddSubscription(m_key) && m_pBar != nullptr) ::PostMessage(m_pBar->FrameWindow(), UM_ACTION, ACT_RESUBSCRIBE_SEND, 0);
  if (m_pVarity != nullptr) ShowQuote();
  // Has to come before the hands are chosen, as it fills the closable and today counts they are
  // taken from.
  SelectAccount();
  // The hands the order would close, else those of the last order, else the variety's default.
  const bool sell = m_nDirection == 1;
  // A sell closes long hands and a buy closes short ones. Selling with 5 long closable, 3 of them
  // from today, proposes 3; with none from today it proposes 5.
  const int today = sell ? m_nLongToday : m_nShortToday;
  const int closable = sell ? m_nLongClosable : m_nShortClosable;
  if (today > 0) m_nQuantity = today;
  else if (closable > 0) m_nQuantity = closable;
  if (m_nQuantity == 0 && m_pVarity != nullptr) m_nQuantity = m_pVarity->defaultLots;
  char qty[16];
  std::snprintf(qty, sizeof qty, "%d", m_nQuantity);
  SetText(IDC_KQ_QTY, qty);
  return true;
}

// Refreshes the quote fields on each call, but fills the price edit only after a contract change
// or when the edit is empty, so a typed price survives later quotes. A buy takes the ask and a
// sell the bid, with the last price when that side is 0.
void CDlgQuickOrder::ShowQuote() {
  if (GetSafeHwnd() == 0 || m_pQhContract == nullptr) return;
  const ST_OrderQuote q = Quote();
  m_dBid = q.bid;
  m_dAsk = q.ask;
  ShowQuoteStatics(*this, kQuoteStatics, q, m_nDecimals, m_aQuoteText);
  if (!m_bContractChanged && !m_bPriceEmpty) return;
  double price = m_nDirection == 1 ? q.bid : q.ask;
  if (price == 0) price = q.last;
  // Without a price yet the edit stays as it is until the quote brings one.
  if (!(price > 0)) return;
  m_bContractChanged = 0;
  if (price == m_dPrice && !m_bPriceEmpty) return;
  m_dPrice = price;
  char buf[48];
  FormatAmount(price, m_nDecimals, buf, sizeof buf, TRUE);
  SetDlgItemText(static_cast<int>(IDC_KQ_PRICE), buf);
  m_bPriceEmpty = 0;
}

// An emptied edit sets the flag that lets the next ShowQuote put a quote price back.
void CDlgQuickOrder::OnPriceChange() {
  CWnd* edit = GetDlgItem(static_cast<int>(IDC_KQ_PRICE));
  m_bPriceEmpty = static_cast<uint8_t>(edit == nullptr || edit->GetWindowTextLength() == 0);
}

void CDlgQuickOrder::SelectAccount() {
  ST_TradeAccount* account = Account();
  if (m_pCodeRec == nullptr || account == nullptr || m_pBar == nullptr) return;
  // -1 stands for unknown and hides the openable field, while 0 is a real count and is shown.
  m_nOpenable = -1;
  // A gateway account asks for its openable hands every time.
  if (!(m_dMarginRatio > 0 && account->IsCtp())) {
    // Skipped only for a CTP account whose ratio is already known. QUICK_ORDER_SLOT is the slot
    // that OnOrderUpdate later compares.
    char instrument[QH_INSTRUMENT_LEN + 1] = {};
    std::snprintf(instrument, sizeof instrument, "%s", static_cast<const char*>(m_strContract));
    GetMarginRatio(*account, m_key, m_nHedge, instrument, &m_dMarginRatio, m_pBar, QUICK_ORDER_SLOT);
  }
  const ST_ClosableQty c = GetClosableQty(*m_pBar, *account, m_key);
  m_nLongClosable = c.longLots;
  m_nShortClosable = c.shortLots;
  m_nLongToday = c.longToday;
  m_nShortToday = c.shortToday;
  UpdateClosable(1);
}

// With n = 0 the openable hands are shown as they stand; 1 works them out again from the funds and
// the quote; 2 first takes the ratio from the account's table. The closable part is redrawn in
// each case.
void CDlgQuickOrder::UpdateClosable(int n) {
  if (GetSafeHwnd() == 0 || m_pCodeRec == nullptr) return;
  ST_TradeAccount* account = Account();
  if (account == nullptr) return;
  const bool sell = m_nDirection == 1;
  const int closable = sell ? m_nLongClosable : m_nShortClosable;
  const int today = sell ? m_nLongToday : m_nShortToday;
  if (closable > 0) {
    char text[48];
    // On an exchange that closes today's hands separately, 5 closable with 2 from today reads
    // "可平/今:5/2"; otherwise only the 5 is shown.
    if (IsCloseTodayExchange(static_cast<char>(m_key.market)) && today >= 1)
      std::snprintf(text, sizeof text, "可平/今:%d/%d", closable, today);
    else
      std::snprintf(text, sizeof text, "可平:%d", closable);
    SetText(IDC_KQ_CLOSABLE, text);
  }
  Show(IDC_KQ_CLOSABLE, closable > 0);
  if (n != 0) {
    m_nOpenable = -1;
    if (n == 2) {
      if (const ST_MarginRatio* r = FindMarginRatio(account->marginRatios, m_key)) m_dMarginRatio = r->ratio;
    }
    if (m_dMarginRatio > 0 && m_pVarity != nullptr && m_pQhContract != nullptr) {
      const ST_OrderQuote q = Quote();
      m_nOpenable = OpenableHands(m_dMarginRatio, q.high, q.limitUp, m_pVarity->lotSize, account->funds.available);
    }
  }
  if (m_nOpenable >= 0) {
    char text[32];
    std::snprintf(text, sizeof text, "可开手数:%d", m_nOpenable);
    SetText(IDC_KQ_OPENABLE, text);
  }
  Show(IDC_KQ_OPENABLE, m_nOpenable >= 0);
}

// Turns the typed code into a contract key and moves on to the hands. On failure it returns false,
// and both the focus and the current contract stay as they were.
bool CDlgQuickOrder::ResolveTyped() {
  CString text;
  GetDlgItemText(static_cast<int>(IDC_KQ_CONTRACT), text);
  const ST_QuickCode code = ParseQuickCode(text);
  ST_ContractKey key{};
  switch (code.kind) {
    case QuickCodeKind::kActive: {
      const ST_ContractKey* active = g_tradeBarHooks.activeContract != nullptr ? g_tradeBarHooks.activeContract() : nullptr;
      if (active == nullptr || active->market < '0' || active->market > '?') return false;
      key = *active;
      break;
    }
    case QuickCodeKind::kInstrument:
      if (FindContractByInstrumentCode(&key, text) == nullptr) return false;
      break;
    case QuickCodeKind::kMonth: {
      ST_QuickVarietyKey variety;
      if (!QuickVarietyKey(code, g_keyKeypadVariety, g_futVarities.data(), g_futVarities.size(), &variety)) return false;
      const int index = FindQuickContract(code, variety, g_pQhCodes, g_nQhCodes);
      if (index < 0) return false;
      // The first 7 bytes of the code record are laid over the key, so the two layouts must agree
      // there. The index is set after the copy, from the row found.
      std::memcpy(&key, &g_pQhCodes[index], 7);
      key.index = static_cast<int16_t>(index);
      break;
    }
    case QuickCodeKind::kNothing:
      return false;
  }
  if (!SetContract(key)) return false;
  FocusEdit(IDC_KQ_QTY);
  return true;
}

// Checks the hands, then the price, then the contract, and puts the focus on the first field that
// fails. The members are written only once all three pass, just before the dialog is handed to
// SendQuickOrder.
bool CDlgQuickOrder::Submit() {
  if (m_pBar == nullptr) return false;
  CString priceText;
  CString qtyText;
  GetDlgItemText(static_cast<int>(IDC_KQ_PRICE), priceText);
  GetDlgItemText(static_cast<int>(IDC_KQ_QTY), qtyText);
  int quantity = 0;
  if (!ParseOrderQuantity(qtyText, &quantity)) {
    MessageBox("委托手数错误!", nullptr, MB_OK);
    FocusEdit(IDC_KQ_QTY);
    return false;
  }
  if (quantity < 1) {
    FocusEdit(IDC_KQ_QTY);
    return false;
  }
  // A typed price is a number above 0 with no more decimals than the contract's prices have (two
  // at least).
  double price = 0;
  // A contract with 1 decimal still takes "3500.25" but refuses "3500.125"; one with 3 decimals
  // takes both.
  const int decimals = m_nDecimals > 2 ? m_nDecimals : 2;
  if (!ParseOrderPrice(priceText, &price) || !(price > 0) || TypedDecimals(priceText) > decimals) {
    MessageBox("委托价格错误!", nullptr, MB_OK);
    FocusEdit(IDC_KQ_PRICE);
    return false;
  }
  if (m_pCodeRec == nullptr) {
    FocusEdit(IDC_KQ_CONTRACT);
    return false;
  }
  m_dPrice = price;
  m_nQuantity = quantity;
  const int sent = m_pBar->SendQuickOrder(*this);
  FocusEdit(IDC_KQ_CONTRACT);
  // The hands are read again whether or not the order went out.
  SelectAccount();
  return sent != 0;
}

void CDlgQuickOrder::BackToKeypad() {
  if (m_pBar != nullptr) m_pBar->ShowKeypadPanel();
}

// Handled keys are swallowed on both press and release. Returning TRUE for the press also keeps it
// from being translated, so "/" and "*" never land in an edit as characters.
BOOL CDlgQuickOrder::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_KEYUP) return CDialog::PreTranslateMessage(pMsg);
  const bool down = pMsg->message == WM_KEYDOWN;
  const WPARAM vk = pMsg->wParam;
  const HWND focused = pMsg->hwnd;
  CWnd* focus = focused != 0 ? CWnd::FromHandle(focused) : nullptr;
  switch (vk) {
    case VK_RETURN:
      if (!down) return TRUE;
      // Enter submits from the price edit and resolves from the contract edit; from any other
      // control, the hands included, it moves to the next tab stop.
      if (focused != 0 && focused == m_hPriceEdit) Submit();
      else if (focused != 0 && focused == m_hContractEdit) ResolveTyped();
      else if (CWnd* next = GetNextDlgTabItem(focus)) next->SetFocus();
      return TRUE;
    case VK_DOWN:
    case VK_UP:
      if (down) {
        if (CWnd* next = GetNextDlgTabItem(focus, vk == VK_UP)) next->SetFocus();
      }
      return TRUE;
    case VK_ESCAPE:
    case VK_DIVIDE:
    case VK_OEM_2:
      if (down) BackToKeypad();
      return TRUE;
    case VK_MULTIPLY:
      // Multiply acts as a backspace at the end of the text: "123" becomes "12". The direction
      // button is left out, or its caption would lose a character.
      if (down && focus != nullptr && focus->GetParent() == this && focused != m_btnDirection.GetSafeHwnd()) {
        CString text;
        focus->GetWindowText(text);
        if (!text.IsEmpty()) focus->SetWindowText(text.Left(text.GetLength() - 1));
        // The old length lies past the shortened text, and the edit clamps it, which puts the
        // caret at the end.
        static_cast<CEdit*>(focus)->SetSel(text.GetLength(), text.GetLength());
      }
      return TRUE;
    default:
      return CDialog::PreTranslateMessage(pMsg);
  }
}

void CDlgQuickOrder::OnDirectionClick() {
  if (m_pBar != nullptr) m_pBar->MarkActive();
}

// In the price edit the selection starts at PriceTailStart, so typing replaces the last digits and
// keeps the leading ones; the other edits are selected whole.
void CDlgQuickOrder::OnEditFocus(UINT id) {
  auto* edit = static_cast<CEdit*>(GetDlgItem(static_cast<int>(id)));
  if (edit == nullptr) return;
  if (id == IDC_KQ_PRICE) {
    CString text;
    edit->GetWindowText(text);
    edit->SetSel(PriceTailStart(text.GetLength(), m_nDecimals, g_nPriceMaskDigits), text.GetLength());
  } else {
    edit->SetSel(0, -1);
  }
  if (m_pBar != nullptr) m_pBar->MarkActive();
}

void CDlgQuickOrder::OnLButtonDown(UINT, CPoint) {
  if (m_pBar == nullptr) return;
  m_pBar->m_nEntryMode = 3;
  m_pBar->RestoreFocus();
}

// Takes the openable hands the account holds for this form's slot; the high word of wParam is the
// account id and lParam the slot. Comparing the contract index drops an answer that belongs to a
// contract chosen earlier. UpdateClosable(0) shows the figure without working it out again.
LRESULT CDlgQuickOrder::OnOrderUpdate(WPARAM wParam, LPARAM lParam) {
  if (!IsWindowVisible() || m_pCodeRec == nullptr) return 0;
  const ST_TradeAccount* account = Account();
  if (account == nullptr || HIWORD(wParam) != account->accountId) return 0;
  const int slot = static_cast<int>(lParam);
  if (slot != QUICK_ORDER_SLOT || account->quickContract[slot] != m_key.index) return 0;
  m_nOpenable = account->quickOpenable[slot] >= 0 ? account->quickOpenable[slot] : -1;
  UpdateClosable(0);
  return 0;
}

// A hidden form ignores the change, since the next Start loads the contract and its counts afresh.
LRESULT CDlgQuickOrder::OnPositionChanged(WPARAM wParam, LPARAM) {
  if (!IsWindowVisible() || m_pCodeRec == nullptr) return 0;
  const ST_TradeAccount* account = Account();
  if (account != nullptr && HIWORD(wParam) == account->accountId) SelectAccount();
  return 0;
}

// Works out the openable hands again but keeps the closable counts, which SelectAccount reads when
// positions change.
LRESULT CDlgQuickOrder::OnAccountUpdate(WPARAM wParam, LPARAM) {
  if (!IsWindowVisible() || m_pCodeRec == nullptr) return 0;
  const ST_TradeAccount* account = Account();
  if (account != nullptr && HIWORD(wParam) == account->accountId) UpdateClosable(1);
  return 0;
}
