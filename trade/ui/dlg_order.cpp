/*
 * Gathers one order: contract, account, direction, offset, price, hands and conditions.
 * ResolveContract derives the decimals, tick and variety from m_key, and the price and hands code
 * builds on them. Quote refreshes, account pushes and the user's changes meet in RefreshQuote and
 * UpdateClosable, which keep the members and the controls in step. Submit reads the controls back
 * into the members and checks them; if it returns 0, PressSubmit goes on to the base's OnOK. The
 * batch window overrides several of these methods, so calls made here may run its versions.
 */
#include "trade/ui/dlg_order.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/futures_varieties.h"
#include "core/messages.h"
#include "core/push_subscription.h"
#include "pages/code_search_dlg.h"
#include "pages/formatters.h"
#include "platform/ui/answerer.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_map.h"
#include "platform/ui/window_macros.h"
#include "res/order_ids.h"
#include "trade/session/closable.h"
#include "trade/ui/order_entry.h"
#include "trade/ui/quote_refresh.h"
#include "trade/ui/ta_base_cfg.h"
#include "trade/ui/trade_bar.h"

namespace {

constexpr UINT ID_CONTRACT_CHOSEN = 33199;
// Pixels taken off the window's height when the simple window hides the condition boxes.
constexpr int kSimpleShrinkNormal = 126;
constexpr int kSimpleShrinkBatch = 98;
constexpr COLORREF kBuyFace = RGB(255, 128, 128);
constexpr COLORREF kSellFace = RGB(160, 192, 255);
// Positions in g_abTaBaseCfg, read through Option().
constexpr int kOptionHideAdds = 16;
constexpr int kOptionSimple = 7;
constexpr int kOptionStopDefault = 10;
constexpr int kOptionNoOrderType = 23;
constexpr int kOptionNoLinkage = 24;
constexpr int kOptionNoQuote = 25;

// The position of a text in these tables is the value kept in the member: m_nDirection 1 is sell,
// m_nOffset 0 opens, 1 closes and 2 closes today's. Reordering a table changes what is sent.
const char* const kDirections[] = {"买", "　卖"};
const char* const kOffsets[] = {"开仓", "　平仓", "　平今仓"};
const char* const kLinkages[] = {"不联动", "对价联动", "挂价联动", "最新价联动", "对价超价", "挂价超价"};
const char* const kOrderTypes[] = {"普通", "FAK", "FOK"};
const UINT kConditionBoxes[] = {IDC_ORD_TRIG_CHECK, IDC_ORD_TRAIL_CHECK, IDC_ORD_STOP_CHECK, IDC_ORD_PROFIT_CHECK};
// Same order as the values in ShowQuoteStatics.
const UINT kQuoteStatics[] = {IDC_ORD_ASK, IDC_ORD_BID, IDC_ORD_ASK_VOL, IDC_ORD_BID_VOL, IDC_ORD_LIMIT_UP, IDC_ORD_LIMIT_DOWN};

// A position outside the table counts as switched off.
bool Option(int n) { return n >= 0 && n < TA_BASE_CFG_SIZE && g_abTaBaseCfg[n] != 0; }

CString Field(const char* bytes, int size) { return CString(bytes, static_cast<int>(strnlen(bytes, static_cast<size_t>(size)))); }

// The edit of a condition box is its id - 93, its spin its id + 243.
UINT EditOfBox(UINT box) { return box - 93; }
UINT SpinOfBox(UINT box) { return box + 243; }

}  // namespace

// Focus changes, condition boxes, price labels and spins are not mapped here; WindowProc sorts
// them by notice code and id. The three push messages lead to methods that the batch window
// overrides.
BEGIN_MESSAGE_MAP(CDlgOrder, CContractInputDlg)
ON_BN_CLICKED(IDC_ORD_SUBMIT, OnSubmit)
ON_BN_CLICKED(IDC_ORD_REVERSE, OnReverse)
ON_BN_CLICKED(IDC_ORD_PARK, OnPark)
ON_CBN_SELCHANGE(IDC_ORD_DIRECTION, OnDirectionChanged)
ON_CBN_SELCHANGE(IDC_ORD_OFFSET, OnOffsetChanged)
ON_CBN_SELCHANGE(IDC_ORD_LINKAGE, OnLinkageChanged)
ON_COMMAND(ID_CONTRACT_CHOSEN, OnContractChosen)
ON_MESSAGE(UM_UI_REQUEST, OnUiRequest)
ON_MESSAGE(UM_ORDER_UPDATE, OnOrderUpdate)
ON_MESSAGE(UM_POSITION_CHANGED, OnPositionChanged)
ON_MESSAGE(UM_ACCOUNT_UPDATE, OnAccountUpdate)
END_MESSAGE_MAP()

CDlgOrder::CDlgOrder(CTradeAccountArray* accounts, const ST_ContractKey* key, int templateId, BYTE kind,
                     const ST_AccountKey* preselected, CTradeBar* bar)
    : CContractInputDlg(static_cast<int>(ACT_ORDER_SUBMIT), templateId, bar), m_pAccounts(accounts), m_pBar(bar) {
  // The kind decides which parts of this class apply, so it is set before anything reads it.
  m_byFlags = kind;
  m_wPosSlot = kind == ORDER_KIND_BATCH ? 1 : kind == ORDER_KIND_ARBITRAGE ? 2 : 0;
  m_bShowPopup = 0;
  if (preselected != nullptr) {
    m_preselected = *preselected;
    m_bHasPreselected = true;
  }
  if (key != nullptr) m_key = *key;
  ResolveContract();
}

// The listener must go before the object does, or the next quote refresh would call into freed
// memory. The linkage is kept for the next window, except after modifying a trigger, where
// OnInitDialog had forced it to none.
CDlgOrder::~CDlgOrder() {
  if (m_bListening) RemoveTradeRefreshListener(&CDlgOrder::QuoteRefreshed, this);
  if (m_nModifiedTrigger < 0) {
    if (m_byFlags == ORDER_KIND_ARBITRAGE) g_nArbLinkage = m_nLinkage;
    else g_nBidAsk2WtPrice = m_nLinkage;
  }
}

// Must run again whenever m_key changes, since the pointers, decimals, divisor and tick all come
// from it. Markets below '0' get 3 decimals and no futures contract. For other markets the index
// is checked against the contract table here, and Quote relies on that check.
void CDlgOrder::ResolveContract() {
  m_pCodeRec = nullptr;
  m_pQhContract = nullptr;
  m_pVarity = nullptr;
  m_nDecimals = 0;
  if (m_key.market != 0) m_pCodeRec = FindCodeRec(&m_key, true);
  if (m_pCodeRec != nullptr && m_key.market < '0') {
    m_nDecimals = 3;
  } else if (m_pCodeRec != nullptr && g_pQhContracts != nullptr && m_key.index >= 0 && m_key.index < g_nQhCodes) {
    m_pQhContract = &g_pQhContracts[m_key.index];
    m_nDecimals = m_pQhContract->decimals;
    const int v = m_pQhContract->varity;
    if (v >= 0 && v < static_cast<int>(g_futVarities.size())) m_pVarity = &g_futVarities[static_cast<size_t>(v)];
  }
  m_nDivisor = GetPriceDivisor(m_nDecimals);
  // Without a tick of the variety, the smallest step the decimals allow is used: a divisor of 100
  // gives 0.01.
  m_dTick = m_pVarity != nullptr && m_pVarity->priceTick > 0 ? m_pVarity->priceTick : 1.0 / m_nDivisor;
}

BOOL CDlgOrder::CreateOrderWindow(CWnd* parent) { return Create(static_cast<UINT>(m_nTemplateId), parent); }

// Nothing is exchanged here; the methods read and write the controls themselves.
void CDlgOrder::DoDataExchange(CDataExchange*) {}

BOOL CDlgOrder::IsFocusInContractEdit() {
  CWnd* focus = CWnd::GetFocus();
  return focus != nullptr && m_hContractEdit != 0 && focus->GetSafeHwnd() == m_hContractEdit;
}

// Writes only a changed text, so frequent refreshes do not redraw the control.
void CDlgOrder::SetText(UINT id, const char* text) {
  CString now;
  GetDlgItemText(static_cast<int>(id), now);
  if (now != text) SetDlgItemText(static_cast<int>(id), text);
}

void CDlgOrder::Show(UINT id, bool show) {
  if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CDlgOrder::SetHint(const char* text) { SetText(IDC_ORD_HINT, text); }

// Writing the price edit sends EN_CHANGE before SetText returns. m_bShowingPrice marks that change
// as the program's own, so WindowProc does not take it for typing; hence the flag is set before
// the write and cleared after it.
void CDlgOrder::ShowPrice(UINT id, double value) {
  char buf[48];
  FormatAmount(value, m_nDecimals, buf, sizeof buf, TRUE);
  m_bShowingPrice = id == IDC_ORD_PRICE;
  SetText(id, buf);
  m_bShowingPrice = FALSE;
  if (id == IDC_ORD_PRICE) m_bPriceTyped = FALSE;
}

// Returns -1 so that a failed check in Submit can return the call directly.
int CDlgOrder::Refuse(const char* text, UINT focus) {
  MessageBox(text, nullptr, MB_OK);
  if (CWnd* w = GetDlgItem(static_cast<int>(focus))) w->SetFocus();
  return -1;
}

// Null when no account is chosen or the index no longer fits the array. The pointer leads into
// that array and must not be kept across changes to it.
ST_TradeAccount* CDlgOrder::CurrentAccount() {
  if (m_pAccounts == nullptr || m_nAccount < 0 || m_nAccount >= m_pAccounts->GetSize()) return nullptr;
  return &(*m_pAccounts)[m_nAccount];
}

// An empty quote without a futures contract or quote table, so callers must expect prices of 0.
ST_OrderQuote CDlgOrder::Quote() const {
  if (m_pQhContract == nullptr || g_pQhHq == nullptr) return {};
  return ReadOrderQuote(g_pQhHq[m_key.index], m_nDivisor);
}

// The order matters: the combos are filled before a selection is set, the account is chosen before
// its figures are fetched, and the closable counts are known before the automatic close uses them.
BOOL CDlgOrder::OnInitDialog() {
  CContractInputDlg::OnInitDialog();
  // -1 means not known and hides the label, while 0 is a real answer.
  m_nOpenable = -1;
  m_nLongClosable = m_nShortClosable = m_nLongToday = m_nShortToday = 0;
  // While this is not zero, OnConditionCheck leaves the focus where it is.
  if (m_nModifiedTrigger >= 0) m_nInitialising = 2;
  m_btnSubmit.SubclassDlgItem(IDC_ORD_SUBMIT, this);
  m_btnReverse.SubclassDlgItem(IDC_ORD_REVERSE, this);
  m_cbAccount.SubclassDlgItem(IDC_ORD_ACCOUNT, this);
  m_cbDirection.SubclassDlgItem(IDC_ORD_DIRECTION, this);
  m_cbOffset.SubclassDlgItem(IDC_ORD_OFFSET, this);
  m_cbLinkage.SubclassDlgItem(IDC_ORD_LINKAGE, this);
  const bool arbitrage = m_byFlags == ORDER_KIND_ARBITRAGE;
  const bool batch = m_byFlags == ORDER_KIND_BATCH;
  if (Option(kOptionHideAdds)) {
    for (UINT id : {IDC_ORD_ADD5, IDC_ORD_ADD20, IDC_ORD_ADD50, IDC_ORD_QTY_SPIN5, IDC_ORD_QTY_SPIN20, IDC_ORD_QTY_SPIN50})
      Show(id, false);
  }
  if (!arbitrage && Option(kOptionNoOrderType)) {
    // Submit reads the combo even when it is hidden, so the selection set below must be the plain
    // type.
    m_nOrderType = 0;
    Show(IDC_ORD_TYPE, false);
  }
  if (!arbitrage && Option(kOptionNoLinkage)) {
    m_nLinkage = 0;
    Show(IDC_ORD_LINKAGE, false);
  }
  if (Option(kOptionNoQuote)) {
    for (UINT id = IDC_ORD_QUOTE_LABEL_FIRST; id <= IDC_ORD_QUOTE_LABEL_LAST; ++id) Show(id, false);
    for (UINT id : kQuoteStatics) Show(id, false);
  }
  // The quote labels above are hidden by walking their ids, which must stay consecutive; this
  // combo is filled even if hidden.
  auto* type = static_cast<CComboBox*>(GetDlgItem(IDC_ORD_TYPE));
  for (const char* t : kOrderTypes) type->AddString(t);
  type->SetCurSel(m_nOrderType);
  // 3. The accounts.
  if (!batch && m_pAccounts != nullptr) {
    // The preselected account wins, then the panel's current one, corrected to the first if out of
    // range. An empty list gives -1. A combo position is also the account's index, which Submit
    // and OnAccountRemoved rely on.
    int chosen = -1;
    for (int i = 0; i < m_pAccounts->GetSize(); ++i) {
      const ST_TradeAccount& a = (*m_pAccounts)[i];
      const CString broker = a.broker < g_astrBrokerName.GetSize() ? g_astrBrokerName[a.broker] : CString();
      m_cbAccount.AddString(Field(a.userId, ACC_USER_ID_LEN) + "-" + Field(a.name, ACC_NAME_LEN) + "@" + broker);
      if (m_bHasPreselected && a.accountId == m_preselected.id) chosen = i;
    }
    if (chosen < 0) {
      if (g_nCurAccount < 0 || g_nCurAccount >= m_pAccounts->GetSize()) g_nCurAccount = 0;
      chosen = m_pAccounts->GetSize() > 0 ? g_nCurAccount : -1;
    }
    m_nAccount = static_cast<int16_t>(chosen);
    m_cbAccount.SetCurSel(chosen);
  }
  // 4. The hot keys.
  for (const char* d : kDirections) m_cbDirection.AddString(d);
  for (const char* o : kOffsets) m_cbOffset.AddString(o);
  for (const char* l : kLinkages) m_cbLinkage.AddString(l);
  // Each key stands for the item at its own position, so "1" picks buy and "3" picks sell, as the
  // focus hint says.
  std::memcpy(m_cbDirection.m_achKeys, "13", 2);
  m_cbDirection.m_nKeyCount = 2;
  std::memcpy(m_cbOffset.m_achKeys, arbitrage ? "12345" : "123", arbitrage ? 5 : 3);
  m_cbOffset.m_nKeyCount = static_cast<uint8_t>(arbitrage ? 5 : 3);
  std::memcpy(m_cbLinkage.m_achKeys, "123456", 6);
  m_cbLinkage.m_nKeyCount = static_cast<uint8_t>(arbitrage ? 2 : 6);
  // The frame is asked to send the subscriptions again only if AddSubscription returns true.
  if (!arbitrage && m_key.market != 0 && AddSubscription(m_key) && m_pBar != nullptr)
    ::PostMessage(m_pBar->FrameWindow(), UM_ACTION, ACT_RESUBSCRIBE_SEND, 0);
  // 5. The simple window.
  CString caption;
  GetWindowText(caption);
  if (m_nManualCloseTrigger >= 0) caption = "触发单手动平仓  ";
  else if (m_nModifiedTrigger >= 0) caption = "触发单修改  ";
  // The simple window has no condition boxes, so it is not used for a trigger being modified or an
  // order that arrives with conditions.
  if (Option(kOptionSimple) && m_nModifiedTrigger < 0 && m_nConditions == 0) {
    m_bSimple = 1;
    for (UINT box : kConditionBoxes) Show(box, false);
    CRect r;
    GetWindowRect(&r);
    MoveWindow(r.left, r.top, r.Width(), r.Height() - (batch ? kSimpleShrinkBatch : kSimpleShrinkNormal), FALSE);
    // In the batch kind this combo holds the modes and has to stay visible.
    if (!batch) {
      Show(IDC_ORD_ACCOUNT, false);
      if (const ST_TradeAccount* a = CurrentAccount()) caption += " 户名:" + Field(a->name, ACC_NAME_LEN);
    }
  }
  SetWindowText(caption);
  // 6. The linkage.
  if (m_nModifiedTrigger >= 0) m_nLinkage = 0;
  else if (arbitrage) m_nLinkage = static_cast<uint8_t>(g_nArbLinkage);
  else if (!Option(kOptionNoLinkage)) m_nLinkage = static_cast<uint8_t>(g_nBidAsk2WtPrice >= 0 && g_nBidAsk2WtPrice <= 3 ? g_nBidAsk2WtPrice : 1);
  // A modified trigger starts without linkage and arbitrage uses its own remembered value.
  // Otherwise a remembered value of 0 to 3 is taken and anything else opens as 1; with the linkage
  // option off it stays 0.
  m_cbLinkage.SetCurSel(m_nLinkage);
  // 7.
  SetDlgItemText(IDC_ORD_CONTRACT, m_strContract);
  // The box is ticked for 0, the reverse of the usual sense; Submit reads it back the same way.
  CheckDlgButton(IDC_ORD_HEDGE, m_nHedge == 0 ? BST_CHECKED : BST_UNCHECKED);
  // PreTranslateMessage compares the focus with this handle to give the contract edit its own
  // keys.
  if (CWnd* w = GetDlgItem(IDC_ORD_CONTRACT)) m_hContractEdit = w->GetSafeHwnd();
  m_cbDirection.SetCurSel(m_nDirection);
  m_cbOffset.SetCurSel(m_nOffset);
  // 8.
  ShowPrice(IDC_ORD_PRICE, m_dPrice);
  // Comes after the price is shown, because the first refresh may replace it with a linked one.
  RefreshQuote();
  // 9.
  if (!ModifiesTrigger() && !batch) {
    // Fills the closable counts that the automatic close reads next. The batch kind skips this, as
    // its list does not exist yet.
    SelectAccount(nullptr, TRUE);
    if (m_byFlags == ORDER_KIND_NORMAL && m_nAutoClose != 0) {
      const bool sell = m_nDirection == 1;
      const int today = sell ? m_nLongToday : m_nShortToday;
      const int closable = sell ? m_nLongClosable : m_nShortClosable;
      // Today's positions come first where the exchange separates them. Selling with 3 of 8
      // closable lots from today gives "平今仓" with 3; on another exchange it gives "平仓" with 8.
      if (today >= 1 && IsCloseTodayExchange(static_cast<char>(m_key.market))) {
        m_nOffset = 2;
        m_nQuantity = today;
      } else if (closable > 0) {
        m_nOffset = 1;
        m_nQuantity = closable;
      }
      // This mode keeps the offset found above but not the count, so the variety's default lots
      // are filled in below.
      if (m_nAutoClose == ORDER_AUTO_CLOSE_MODE) m_nQuantity = 0;
      m_cbOffset.SetCurSel(m_nOffset);
    }
  }
  if (m_nQuantity == 0 && m_pVarity != nullptr) m_nQuantity = m_pVarity->defaultLots;
  SetDlgItemInt(IDC_ORD_QTY, static_cast<UINT>(m_nQuantity));
  // 10.
  OnOpenCloseChanged();
  // A new linked opening order gets its stop loss at once if the option asks for it.
  if (m_nModifiedTrigger < 0 && m_nOffset == 0 && m_nLinkage != 0 && Option(kOptionStopDefault) && m_nTemplateId != 1101)
    FillStopDefault();
  // 11. Preset conditions; the boxes stay hidden in the simple window.
  const struct {
    uint8_t bit;
    UINT box;
  } presets[] = {{TRIG_PRICE, IDC_ORD_TRIG_CHECK}, {TRIG_TRAILING, IDC_ORD_TRAIL_CHECK},
                 {TRIG_STOP_LOSS, IDC_ORD_STOP_CHECK}, {TRIG_TAKE_PROFIT, IDC_ORD_PROFIT_CHECK}};
  // Run once for each box while unticked, which hides its edit and spin; the preset ones are then
  // ticked and shown.
  for (UINT box : kConditionBoxes) OnConditionCheck(box);
  for (const auto& p : presets) {
    if (!(m_nConditions & p.bit)) continue;
    CheckDlgButton(p.box, BST_CHECKED);
    OnConditionCheck(p.box);
    const double value = p.bit == TRIG_PRICE ? m_dTriggerPrice : p.bit == TRIG_TRAILING ? m_dTrailDistance
                         : p.bit == TRIG_STOP_LOSS ? m_dStopLoss : m_dTakeProfit;
    ShowPrice(EditOfBox(p.box), value);
  }
  if (m_nModifiedTrigger >= 0) Show(IDC_ORD_PARK, false);
  // 12.
  ColourButtons();
  // The keyboard table.
  const UINT buttons[] = {IDC_ORD_SUBMIT, IDC_ORD_REVERSE, IDC_ORD_PARK, static_cast<UINT>(IDCANCEL)};
  for (int i = 0; i < 4; ++i)
    if (CWnd* w = GetDlgItem(static_cast<int>(buttons[i]))) m_ahButtons[i] = w->GetSafeHwnd();
  // The edits have consecutive ids from IDC_ORD_QTY. The second number is the index StepValue
  // takes: 0 steps the hands by one, 4 the price, 5 to 8 the edits after it.
  const StepEdit steps[] = {{0, 0}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}};
  for (int i = 0; i < 6; ++i) {
    m_aStepEdits[i] = steps[i];
    if (CWnd* w = GetDlgItem(static_cast<int>(IDC_ORD_QTY + i))) m_aStepEdits[i].hwnd = w->GetSafeHwnd();
  }
  // Registered last, so no refresh arrives before the controls and members are ready.
  AddTradeRefreshListener(&CDlgOrder::QuoteRefreshed, this);
  m_bListening = true;
  // 13.
  m_nInitialising = 0;
  // The batch window sets the focus itself once its own controls stand.
  if (!batch) SetInitialFocus();
  return FALSE;
}

void CDlgOrder::ColourButtons() {
  const COLORREF face = m_nDirection == 1 ? kSellFace : kBuyFace;
  m_btnSubmit.SetColors(RGB(0, 0, 0), face);
  m_btnReverse.SetColors(RGB(0, 0, 0), face);
}

// Arbitrage starts on the quantity whatever the setting. Values without a case here, such as the
// batch window's 4 and 5, go there too.
void CDlgOrder::SetInitialFocus() {
  int focus = m_byFlags == ORDER_KIND_ARBITRAGE ? 0 : g_nWtFocus;
  UINT id = IDC_ORD_QTY;
  switch (focus) {
    case 1: id = IDC_ORD_PRICE; break;
    case 2: id = IDC_ORD_CONTRACT; break;
    case 3: id = IDC_ORD_SUBMIT; break;
    case 6: id = IDC_ORD_DIRECTION; break;
    case 7: id = IDC_ORD_OFFSET; break;
    default: break;
  }
  CWnd* w = GetDlgItem(static_cast<int>(id));
  if (w == nullptr) return;
  w->SetFocus();
  if (id == IDC_ORD_PRICE) SelectPriceTail(id);
  else if (id == IDC_ORD_QTY || id == IDC_ORD_CONTRACT) static_cast<CEdit*>(w)->SetSel(0, -1);
}

// Selects just the last digits of the price, so that typing replaces the part that usually changes
// and keeps the front. PriceTailStart works out where they begin from the length, the decimals and
// the user's setting.
void CDlgOrder::SelectPriceTail(UINT id) {
  auto* edit = static_cast<CEdit*>(GetDlgItem(static_cast<int>(id)));
  if (edit == nullptr) return;
  CString text;
  edit->GetWindowText(text);
  const int start = PriceTailStart(text.GetLength(), m_nDecimals, g_nPriceMaskDigits);
  edit->SetSel(start, text.GetLength());
}

// Writes the six quote texts, comparing each with the copy in shown and leaving equal ones alone.
// The caller keeps shown between calls and must clear it when the contract changes. The ids follow
// the order of the values: ask, bid, their volumes, upper and lower limit.
void ShowQuoteStatics(CWnd& dlg, const UINT (&ids)[6], const ST_OrderQuote& q, int decimals, char (&shown)[6][24]) {
  const double values[] = {q.ask, q.bid, static_cast<double>(q.askVolume), static_cast<double>(q.bidVolume),
                           q.limitUp, q.limitDown};
  for (int i = 0; i < 6; ++i) {
    char buf[24];
    if (i < 2) FormatAmount(values[i], decimals, buf, sizeof buf, FALSE);
    else if (i < 4) std::snprintf(buf, sizeof buf, "%d", static_cast<int>(values[i]));
    else if (values[i] == 0) std::snprintf(buf, sizeof buf, " －");
    else FormatDouble(values[i], decimals, buf, sizeof buf);
    if (std::strcmp(buf, shown[i]) == 0) continue;
    // Copies the whole buffer, so buf and a row of shown must keep the same size.
    std::memcpy(shown[i], buf, sizeof buf);
    dlg.SetDlgItemText(static_cast<int>(ids[i]), buf);
  }
}

// Shows the quote and, if the price is linked, moves the price and the default stop loss with it.
// It runs on opening and on changes of direction, linkage or contract, and it does nothing before
// the window exists.
void CDlgOrder::RefreshQuote() {
  if (GetSafeHwnd() == 0 || m_pCodeRec == nullptr) return;
  const ST_OrderQuote q = Quote();
  const bool sell = m_nDirection == 1;
  m_dBid = q.bid;
  m_dAsk = q.ask;
  if (m_byFlags != ORDER_KIND_ARBITRAGE) {
    ShowQuoteStatics(*this, kQuoteStatics, q, m_nDecimals, m_aQuoteText);
  }
  // The first refresh fills in a price even without linkage; later ones leave an unlinked price
  // alone.
  if (m_nModifiedTrigger >= 0 || (m_nLinkage == ORDER_LINK_NONE && !m_bFirstRefresh)) return;
  // Typing a price goes through the price edit's focus, which switches linkage off: a price typed
  // without it is the user's all the same, and the push leaves it.
  if (m_bPriceTyped && !m_bFirstRefresh) {
    m_nLinkage = ORDER_LINK_NONE;
    m_cbLinkage.SetCurSel(0);
    return;
  }
  const double price = LinkedPrice(m_nLinkage, m_bFirstRefresh != 0, sell, q, m_dTick, g_nPriceMoreDots, g_nGuajiaMoreDots);
  // A negative result means there is no price yet. m_bFirstRefresh stays set, so the next refresh
  // tries again.
  if (price < 0) return;
  m_bFirstRefresh = 0;
  // An unchanged price is not written, which leaves the edit's selection alone.
  if (price != m_dPrice) {
    m_dPrice = price;
    ShowPrice(IDC_ORD_PRICE, price);
  }
  if (m_nOffset == 0 && m_nLinkage != ORDER_LINK_NONE && Option(kOptionStopDefault) && m_byFlags != ORDER_KIND_ARBITRAGE &&
      m_pVarity != nullptr && m_pVarity->stopLossPoints >= 1) {
    // The stop follows the price on its losing side. With 20 points and a tick of 1, buying at
    // 3500 gives 3480 and selling gives 3520; the result is then held within the day's limits.
    const double offset = m_pVarity->stopLossPoints * m_dTick;
    const double stop = ClampToLimits(sell ? price + offset : price - offset, q);
    if (stop != m_dStopLoss) {
      m_dStopLoss = stop;
      ShowPrice(IDC_ORD_STOP, stop);
    }
  }
}

// Fetches the margin ratio and closable counts of one account, by default the chosen one. A reset
// clears the old figures first, so those of another account or contract do not survive an early
// return.
void CDlgOrder::SelectAccount(ST_TradeAccount* account, BOOL reset) {
  if (reset) {
    m_nLongClosable = m_nShortClosable = m_nLongToday = m_nShortToday = 0;
    m_nOpenable = -1;
  }
  if (account == nullptr) account = CurrentAccount();
  if (account == nullptr || m_pCodeRec == nullptr || m_pBar == nullptr) return;
  char instrument[QH_INSTRUMENT_LEN + 1] = {};
  std::snprintf(instrument, sizeof instrument, "%s", static_cast<const char*>(m_strContract));
  // Comes before UpdateClosable, which needs the ratio for the openable hands.
  GetMarginRatio(*account, m_key, m_nHedge, instrument, &m_dMarginRatio, m_pBar, 0);
  const ST_ClosableQty c = GetClosableQty(*m_pBar, *account, m_key);
  m_nLongClosable = c.longLots;
  m_nShortClosable = c.shortLots;
  m_nLongToday = c.longToday;
  m_nShortToday = c.shortToday;
  UpdateClosable(1);
}

// Keeps the combo and m_nAccount in step with the panel's array. With account 3 chosen, removing 1
// makes it 2, and removing 3 leaves none chosen and clears its figures. The batch combo holds
// modes, not accounts, so nothing may be deleted from it.
void CDlgOrder::OnAccountRemoved(int index) {
  if (m_byFlags == ORDER_KIND_BATCH || index < 0) return;
  if (m_cbAccount.GetSafeHwnd() != 0 && index < m_cbAccount.GetCount()) {
    const int chosen = m_cbAccount.GetCurSel();
    m_cbAccount.DeleteString(static_cast<UINT>(index));
    m_cbAccount.SetCurSel(chosen == index ? -1 : chosen > index ? chosen - 1 : chosen);
  }
  if (m_nAccount == index) {
    m_nAccount = -1;
    SelectAccount(nullptr, TRUE);
  } else if (m_nAccount > index) {
    --m_nAccount;
  }
}

// Shows the closable count of the side the direction would close, and the openable hands. Mode 0
// shows m_nOpenable as it is; other modes work it out again, mode 2 after taking the ratio from
// the account's table.
void CDlgOrder::UpdateClosable(int mode) {
  if (GetSafeHwnd() == 0) return;
  const bool sell = m_nDirection == 1;
  const int closable = sell ? m_nLongClosable : m_nShortClosable;
  const int today = sell ? m_nLongToday : m_nShortToday;
  if (closable > 0) {
    CString text;
    // Eight closable with three from today read "可平/今:8/3"; on other exchanges the text is "可平:8".
    if (IsCloseTodayExchange(static_cast<char>(m_key.market)) && today > 0) text.Format("可平/今:%d/%d", closable, today);
    else text.Format("可平:%d", closable);
    SetText(IDC_ORD_CLOSABLE, text);
  }
  Show(IDC_ORD_CLOSABLE, closable > 0);
  if (mode != 0) {
    m_nOpenable = -1;
    ST_TradeAccount* account = CurrentAccount();
    if (account != nullptr) {
      if (mode == 2) {
        if (const ST_MarginRatio* r = FindMarginRatio(account->marginRatios, m_key)) m_dMarginRatio = r->ratio;
      }
      // Without a ratio or a variety the figure stays -1 and the label is hidden below.
      if (m_dMarginRatio > 0 && m_pVarity != nullptr && m_pQhContract != nullptr) {
        const ST_OrderQuote q = Quote();
        m_nOpenable = OpenableHands(m_dMarginRatio, q.high, q.limitUp, m_pVarity->lotSize, account->funds.available);
      }
    }
  }
  if (m_nOpenable >= 0) {
    CString text;
    text.Format("可开手数:%d", m_nOpenable);
    SetText(IDC_ORD_OPENABLE, text);
  }
  Show(IDC_ORD_OPENABLE, m_nOpenable >= 0);
}

LRESULT CDlgOrder::OnOrderUpdate(WPARAM wParam, LPARAM lParam) {
  // The high word of wParam is the account id; answers for another account are dropped.
  if (ModifiesTrigger() || !IsWindowVisible() || m_pCodeRec == nullptr) return 0;
  const ST_TradeAccount* account = CurrentAccount();
  if (account == nullptr || HIWORD(wParam) != account->accountId) return 0;
  // The hands come from the quick slot the window asks in (0), which the answer filled; slot 1 is
  // the quick-order bar's.
  const int slot = static_cast<int>(lParam);
  if (slot != 0 || account->quickContract[slot] != m_key.index) return 0;
  m_nOpenable = account->quickOpenable[slot] >= 0 ? account->quickOpenable[slot] : -1;
  // Mode 0, because any other mode would replace the answer with a computed figure.
  UpdateClosable(0);
  return 0;
}

LRESULT CDlgOrder::OnPositionChanged(WPARAM wParam, LPARAM) {
  if (ModifiesTrigger() || !IsWindowVisible() || m_pCodeRec == nullptr) return 0;
  ST_TradeAccount* account = CurrentAccount();
  if (account == nullptr || HIWORD(wParam) != account->accountId || m_pBar == nullptr) return 0;
  const ST_ClosableQty c = GetClosableQty(*m_pBar, *account, m_key);
  m_nLongClosable = c.longLots;
  m_nShortClosable = c.shortLots;
  m_nLongToday = c.longToday;
  m_nShortToday = c.shortToday;
  // Mode 1, so the openable hands are worked out again together with the new closable counts.
  UpdateClosable(1);
  return 0;
}

LRESULT CDlgOrder::OnAccountUpdate(WPARAM wParam, LPARAM) {
  if (ModifiesTrigger() || !IsWindowVisible() || m_pCodeRec == nullptr) return 0;
  const ST_TradeAccount* account = CurrentAccount();
  // New funds change the openable hands; the closable counts need no fetch.
  if (account != nullptr && HIWORD(wParam) == account->accountId) UpdateClosable(1);
  return 0;
}

// Fits the window to the offset: trailing, stop and profit conditions belong to opening orders,
// the reverse button to closing ones. Template 1101 keeps its own button texts. Overriders call
// this first, as the batch window does.
void CDlgOrder::OnOpenCloseChanged() {
  const bool open = m_nOffset == 0;
  const bool template1101 = m_nTemplateId == 1101;
  const bool trigger = IsDlgButtonChecked(IDC_ORD_TRIG_CHECK) != 0;
  const UINT exits[] = {IDC_ORD_TRAIL_CHECK, IDC_ORD_STOP_CHECK, IDC_ORD_PROFIT_CHECK};
  if (open) {
    if (m_nModifiedTrigger < 0 && !m_bSimple)
      for (UINT box : exits) Show(box, true);
    if (!template1101) {
      m_btnSubmit.SetWindowText(m_nModifiedTrigger >= 0 ? "修改" : "开仓");
      Show(IDC_ORD_REVERSE, false);
    }
    return;
  }
  for (UINT box : exits) {
    // Unticked as well as hidden, because Submit goes by the tick and would otherwise send a
    // condition the user cannot see.
    CheckDlgButton(box, BST_UNCHECKED);
    Show(box, false);
    Show(EditOfBox(box), false);
    Show(SpinOfBox(box), false);
  }
  Show(IDC_ORD_TRAIL_LABEL, false);
  if (template1101) return;
  m_btnSubmit.SetWindowText(m_nModifiedTrigger >= 0 ? "修改" : m_nOffset == 2 ? "平今仓" : "平仓");
  // A reverse cannot be combined with a trigger price, so the button shows only while that box is
  // unticked.
  Show(IDC_ORD_REVERSE, !trigger);
}

// Acts as if the user had ticked the stop loss box, so the default value comes from the same code.
void CDlgOrder::FillStopDefault() {
  if (m_bSimple) return;
  CheckDlgButton(IDC_ORD_STOP_CHECK, BST_CHECKED);
  OnConditionCheck(IDC_ORD_STOP_CHECK);
}

// Shows or hides what belongs to the box and, on a tick, fills in a starting value. In the simple
// window a box counts as unticked whatever its state.
void CDlgOrder::OnConditionCheck(UINT box) {
  const bool checked = IsDlgButtonChecked(static_cast<int>(box)) != 0 && !m_bSimple;
  const bool arbitrage = m_byFlags == ORDER_KIND_ARBITRAGE;
  Show(EditOfBox(box), checked);
  Show(SpinOfBox(box), checked);
  if (box == IDC_ORD_TRIG_CHECK) {
    Show(IDC_ORD_TRIG_LABEL, checked);
    Show(IDC_ORD_TRIG_COMPARE, checked);
    // Unticking the trigger price brings the reverse button back, but only while closing.
    if (!checked && m_nOffset != 0 && m_nTemplateId != 1101) Show(IDC_ORD_REVERSE, true);
    if (checked) Show(IDC_ORD_REVERSE, false);
  }
  if (box == IDC_ORD_TRAIL_CHECK) Show(IDC_ORD_TRAIL_LABEL, checked);
  if (!checked) return;
  if (m_nInitialising == 0) {
    if (CWnd* w = GetDlgItem(static_cast<int>(box == IDC_ORD_TRIG_CHECK ? IDC_ORD_TRIG_COMPARE : EditOfBox(box)))) w->SetFocus();
  }
  // A trigger being modified has its own values, which the defaults below would overwrite.
  if (ModifiesTrigger()) return;
  const bool sell = m_nDirection == 1;
  const ST_OrderQuote q = Quote();
  CString text;
  GetDlgItemText(IDC_ORD_PRICE, text);
  double base = 0;
  // The defaults start from the typed price, or from the last price when that is empty, unreadable
  // or 0.
  if (!ParseOrderPrice(text, &base) || base == 0) base = q.last;
  switch (box) {
    case IDC_ORD_TRIG_CHECK: {
      // Item 0 is "<=" and item 1 is ">=": buying waits for the price to fall to the level,
      // selling for it to rise.
      if (!arbitrage) m_nTriggerCompare = sell ? 1 : 0;
      auto* compare = static_cast<CComboBox*>(GetDlgItem(IDC_ORD_TRIG_COMPARE));
      if (compare->GetCount() == 0) {
        compare->AddString("<=");
        compare->AddString(">=");
      }
      compare->SetCurSel(m_nTriggerCompare);
      CString trig;
      GetDlgItemText(IDC_ORD_TRIG_PRICE, trig);
      // A level already typed is kept when the box is ticked again.
      if (!arbitrage && trig.IsEmpty()) ShowPrice(IDC_ORD_TRIG_PRICE, base);
      break;
    }
    case IDC_ORD_STOP_CHECK:
    case IDC_ORD_PROFIT_CHECK: {
      const bool stop = box == IDC_ORD_STOP_CHECK;
      double offset;
      if (arbitrage) {
        base = m_dTriggerPrice;
        offset = m_dTick;
      } else {
        // Without a variety, or with points that are not above 0, 20 ticks are used.
        const int points = m_pVarity == nullptr ? 20 : stop ? m_pVarity->stopLossPoints : m_pVarity->takeProfitPoints;
        offset = (points > 0 ? points : 20) * m_dTick;
      }
      // The two flags pick the side. Buying at 3500 with an offset of 20 puts the stop at 3480 and
      // the profit at 3520; selling swaps them.
      const double value = (stop != sell) ? base - offset : base + offset;
      if (stop) m_dStopLoss = value;
      else m_dTakeProfit = value;
      ShowPrice(EditOfBox(box), value);
      break;
    }
    case IDC_ORD_TRAIL_CHECK:
      if (!arbitrage && m_pVarity != nullptr && m_pVarity->trailingPoints > 0) {
        // A distance, not a price level: 15 points at a tick of 0.2 give 3.
        m_dTrailDistance = m_pVarity->trailingPoints * m_dTick;
        ShowPrice(IDC_ORD_TRAIL, m_dTrailDistance);
      }
      break;
    default:
      break;
  }
}

void CDlgOrder::OnDirectionChanged() {
  const int sel = m_cbDirection.GetCurSel();
  if (sel < 0) return;
  m_nDirection = static_cast<uint8_t>(sel);
  ColourButtons();
  // The other side's closable count applies now.
  if (m_byFlags != ORDER_KIND_ARBITRAGE && !ModifiesTrigger()) UpdateClosable(1);
  if (IsDlgButtonChecked(IDC_ORD_TRIG_CHECK)) {
    if (m_byFlags == ORDER_KIND_ARBITRAGE) {
      SetDlgItemText(IDC_ORD_TRIG_LABEL, m_nDirection == 1 ? "看跌" : "看涨");
    } else {
      m_nTriggerCompare = m_nDirection == 1 ? 1 : 0;
      static_cast<CComboBox*>(GetDlgItem(IDC_ORD_TRIG_COMPARE))->SetCurSel(m_nTriggerCompare);
    }
  }
  // A linked price depends on the direction, so it is taken anew at once.
  RefreshQuote();
}

void CDlgOrder::OnOffsetChanged() {
  const int sel = m_cbOffset.GetCurSel();
  if (sel < 0) return;
  m_nOffset = sel;
  OnOpenCloseChanged();
}

void CDlgOrder::OnLinkageChanged() {
  const int sel = m_cbLinkage.GetCurSel();
  if (sel < 0) return;
  m_nLinkage = static_cast<uint8_t>(sel);
  // Without this, RefreshQuote would still see a typed price and switch the chosen linkage off
  // again.
  m_bPriceTyped = FALSE;
  // The stop loss is not added to an order that already trails its stop.
  if (m_nLinkage != 0 && m_nOffset == 0 && m_nModifiedTrigger < 0 && Option(kOptionStopDefault) && m_nTemplateId != 1101 &&
      !IsDlgButtonChecked(IDC_ORD_TRAIL_CHECK))
    FillStopDefault();
  RefreshQuote();
}

void CDlgOrder::OnPriceLabel(UINT id) {
  const ST_OrderQuote q = Quote();
  const double value = id == IDC_ORD_ASK ? q.ask : id == IDC_ORD_BID ? q.bid : id == IDC_ORD_LIMIT_UP ? q.limitUp : q.limitDown;
  // 0 means there is no such quote, and the typed price stays.
  if (value <= 0) return;
  m_dPrice = value;
  ShowPrice(IDC_ORD_PRICE, value);
}

void CDlgOrder::OnOpenableClick() {
  if (m_nOpenable < 1) return;
  SetDlgItemInt(IDC_ORD_QTY, static_cast<UINT>(m_nOpenable));
}

void CDlgOrder::OnClosableClick() {
  const bool sell = m_nDirection == 1;
  // The count follows both offset and direction. An opening order gives 0, and the click does
  // nothing.
  const int n = m_nOffset == 2 ? (sell ? m_nLongToday : m_nShortToday) : m_nOffset == 1 ? (sell ? m_nLongClosable : m_nShortClosable) : 0;
  if (n < 1) return;
  SetDlgItemInt(IDC_ORD_QTY, static_cast<UINT>(n));
}

void CDlgOrder::OnAddHands(UINT id) {
  const int add = id == IDC_ORD_ADD5 ? 5 : id == IDC_ORD_ADD20 ? 20 : 50;
  CString text;
  GetDlgItemText(IDC_ORD_QTY, text);
  int qty = 0;
  if (!ParseOrderQuantity(text, &qty)) qty = 0;
  // Direction -1 raises the value, the same sign an up arrow reports.
  SetDlgItemInt(IDC_ORD_QTY, static_cast<UINT>(StepQuantity(qty, add, -1)));
  // Tells the batch window's WindowProc that the number changed, so it is shared out again.
  if (m_byFlags == ORDER_KIND_BATCH)
    PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDC_ORD_QTY), static_cast<WORD>(EN_CHANGE)), 0);
}

// One entry for arrows and spins. Indexes 0 to 3 change the hands by 1, 5, 20 or 50; 4 is the
// price and 5 to 8 the edits whose ids follow it. Unreadable text counts as 0.
void CDlgOrder::StepValue(int index, int direction) {
  if (index >= 0 && index <= 3) {
    static const int kSteps[] = {1, 5, 20, 50};
    CString text;
    GetDlgItemText(IDC_ORD_QTY, text);
    int qty = 0;
    if (!ParseOrderQuantity(text, &qty)) qty = 0;
    SetDlgItemInt(IDC_ORD_QTY, static_cast<UINT>(StepQuantity(qty, kSteps[index], direction)));
    if (auto* e = static_cast<CEdit*>(GetDlgItem(IDC_ORD_QTY))) e->SetSel(0, -1);
    return;
  }
  if (index < 4 || index > 8) return;
  const UINT id = IDC_ORD_PRICE + static_cast<UINT>(index - 4);
  // A price stepped by hand is the user's; with linkage still on, the next quote would overwrite
  // it.
  if (index == 4 && m_nLinkage != ORDER_LINK_NONE) {
    m_nLinkage = ORDER_LINK_NONE;
    m_cbLinkage.SetCurSel(0);
  }
  CString text;
  GetDlgItemText(static_cast<int>(id), text);
  double value = 0;
  if (!ParseOrderPrice(text, &value)) value = 0;
  // StepPrice may go below 0 for arbitrage and for contracts that carry this flag.
  const bool negative = m_byFlags == ORDER_KIND_ARBITRAGE || (m_pQhContract != nullptr && (m_pQhContract->kindFlags & 0x04));
  value = StepPrice(value, m_dTick, direction, negative);
  if (index == 4) m_dPrice = value;
  ShowPrice(id, value);
  SelectPriceTail(id);
}

// Turns the spin's id into a StepValue index, so the spin ids must keep the order of the edits.
// The result 1 refuses the spin's own move: its position never reaches an end, and each press
// reports again.
void CDlgOrder::OnSpin(UINT id, NMHDR* pNMHDR, LRESULT* pResult) {
  const auto* ud = reinterpret_cast<const NMUPDOWN*>(pNMHDR);
  int index = -1;
  if (id >= IDC_ORD_QTY_SPIN1 && id <= IDC_ORD_QTY_SPIN50) index = static_cast<int>(id - IDC_ORD_QTY_SPIN1);
  else if (id >= IDC_ORD_PRICE_SPIN && id <= IDC_ORD_TRAIL_SPIN) index = 4 + static_cast<int>(id - IDC_ORD_PRICE_SPIN);
  if (index >= 0) StepValue(index, ud->iDelta);
  *pResult = 1;
}

void CDlgOrder::OnEditFocus(UINT id) {
  if (id == IDC_ORD_QTY) {
    static_cast<CEdit*>(GetDlgItem(static_cast<int>(id)))->SetSel(0, -1);
    SetHint("←→键调整手数,或点击可开手数/可平");
    return;
  }
  if (id == IDC_ORD_CONTRACT) {
    SetHint("合约输入框出现时, Esc键取消该框");
    return;
  }
  if (id >= IDC_ORD_PRICE && id <= IDC_ORD_TRAIL) {
    // Moving into one of these edits selects the digits most likely to be retyped.
    SelectPriceTail(id);
    if (id == IDC_ORD_PRICE) {
      // Entering the price edit means the user takes over, so quotes stop moving the price under
      // the caret.
      m_nLinkage = ORDER_LINK_NONE;
      m_cbLinkage.SetCurSel(0);
      SetHint(IsDlgButtonChecked(IDC_ORD_TRIG_CHECK) ? "委托价为0时,取触发时买/卖价为委托价" : "←→键调整,或点击买价/卖价/涨停/跌停");
      return;
    }
  }
  SetHint("");
}

void CDlgOrder::OnComboFocus(UINT id) {
  if (id == IDC_ORD_DIRECTION) SetHint("1.买 3.卖  或 ←→键切换");
  else if (id == IDC_ORD_OFFSET) {
    SetHint("1.开仓 2.平仓 3.平今仓  或 ←→键切换");
    // Kept so that leaving the combo can tell whether the offset really changed.
    m_nOffsetOnFocus = m_nOffset;
  } else if (id == IDC_ORD_TRIG_COMPARE) SetHint("←→键切换: >= <=");
  else SetHint("");
}

// Account figures are fetched again only when the offset differs from the one on entry, not at
// each step through the list. Arbitrage fetches nothing here.
void CDlgOrder::OnComboKillFocus(UINT id) {
  if (id != IDC_ORD_OFFSET || m_nOffset == m_nOffsetOnFocus) return;
  m_nOffsetOnFocus = m_nOffset;
  if (m_byFlags == ORDER_KIND_NORMAL) {
    if (ST_TradeAccount* a = CurrentAccount()) SelectAccount(a, TRUE);
  } else if (m_byFlags == ORDER_KIND_BATCH) {
    SelectAccount(nullptr, TRUE);
  }
}

// Handles the notices that have no map entry. The price's EN_CHANGE is only noted and still goes
// on to the base, while most branches end here with 0.
LRESULT CDlgOrder::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == EN_SETFOCUS) {
      OnEditFocus(id);
      return 0;
    }
    // Changes made by ShowPrice are left out by the flag; what remains is typing.
    if (code == EN_CHANGE && id == IDC_ORD_PRICE && !m_bShowingPrice) m_bPriceTyped = TRUE;
    if (code == CBN_SETFOCUS) {
      OnComboFocus(id);
      return 0;
    }
    if (code == CBN_KILLFOCUS) {
      OnComboKillFocus(id);
      return 0;
    }
    if (code == EN_KILLFOCUS && id == IDC_ORD_CONTRACT) {
      // The search list stays open while the focus is in it or in one of its children, so an entry
      // can be picked; any other focus hides it.
      if (m_pPopup != nullptr && !m_pPopup->IsWindowVisible()) return 0;
      CWnd* focus = CWnd::GetFocus();
      if (m_pPopup != nullptr && (focus == nullptr || (focus != m_pPopup && focus->GetParent() != m_pPopup)))
        m_pPopup->ShowWindow(SW_HIDE);
      return 0;
    }
    // Both codes are 0, which menu commands share, so an id not matched below must go on to the
    // base.
    if (code == BN_CLICKED || code == STN_CLICKED) {
      for (UINT box : kConditionBoxes)
        if (id == box) {
          OnConditionCheck(box);
          return 0;
        }
      if (id == IDC_ORD_ASK || id == IDC_ORD_BID || id == IDC_ORD_LIMIT_UP || id == IDC_ORD_LIMIT_DOWN) {
        OnPriceLabel(id);
        return 0;
      }
      if (id == IDC_ORD_OPENABLE) {
        OnOpenableClick();
        return 0;
      }
      if (id == IDC_ORD_CLOSABLE) {
        OnClosableClick();
        return 0;
      }
      if (id == IDC_ORD_ADD5 || id == IDC_ORD_ADD20 || id == IDC_ORD_ADD50) {
        OnAddHands(id);
        return 0;
      }
    }
  } else if (message == WM_NOTIFY) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr != nullptr && hdr->code == UDN_DELTAPOS) {
      LRESULT result = 0;
      OnSpin(static_cast<UINT>(hdr->idFrom), const_cast<NMHDR*>(hdr), &result);
      return result;
    }
  }
  return CContractInputDlg::WindowProc(message, wParam, lParam);
}

// Gives the form its own keys. The key-up of a handled key is swallowed too, but only the key-down
// acts, so one press does one thing.
BOOL CDlgOrder::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_KEYUP) return CContractInputDlg::PreTranslateMessage(pMsg);
  const bool down = pMsg->message == WM_KEYDOWN;
  const auto key = static_cast<UINT>(pMsg->wParam);
  CWnd* focus = CWnd::GetFocus();
  const HWND focused = focus != nullptr ? focus->GetSafeHwnd() : 0;
  auto moveFocus = [&](bool back) {
    if (!down || focus == nullptr) return;
    if (CWnd* next = GetNextDlgTabItem(focus, back ? TRUE : FALSE)) next->SetFocus();
  };
  if (key == VK_RETURN) {
    // Enter presses a button only if that button has the focus; elsewhere it moves to the next
    // control, so it cannot send an order from an edit.
    for (HWND h : m_ahButtons)
      if (h != 0 && h == focused) {
        if (down) SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(focus->GetDlgCtrlID()), BN_CLICKED),
                              static_cast<LPARAM>(focused));
        return TRUE;
      }
    moveFocus(false);
    return TRUE;
  }
  if (key == VK_DOWN) {
    moveFocus(false);
    return TRUE;
  }
  if (key == VK_UP) {
    moveFocus(true);
    return TRUE;
  }
  if (key == VK_LEFT || key == VK_RIGHT) {
    for (const StepEdit& e : m_aStepEdits)
      if (e.hwnd != 0 && e.hwnd == focused) {
        // Right raises and Left lowers the value. The arrows therefore do not move the caret in
        // these edits.
        if (down) StepValue(e.step, key == VK_LEFT ? 1 : -1);
        return TRUE;
      }
  }
  // In the contract edit Escape is swallowed, so it does not close the window as it does
  // elsewhere. Keys other than Tab bring up the hidden search list before the base handles them.
  if (focused != 0 && focused == m_hContractEdit) {
    if (key == VK_SHIFT) return FALSE;
    if (key == VK_ESCAPE) return TRUE;
    if (m_pPopup != nullptr && key != VK_TAB && !m_pPopup->IsWindowVisible()) m_pPopup->ShowPopup(SW_SHOW);
    return CContractInputDlg::PreTranslateMessage(pMsg);
  }
  if (key == VK_ESCAPE) {
    if (down) OnCancel();
    return TRUE;
  }
  return CContractInputDlg::PreTranslateMessage(pMsg);
}

// Runs when an entry of the search list is chosen. A new contract resets what depended on the old
// one; choosing the same one just moves the focus on.
void CDlgOrder::OnContractChosen() {
  int index = -1;
  const ST_CodeRec* rec = ChosenCodeRec(&index);
  // The seven leading bytes are the part that a code record and a contract key share; the index is
  // set apart from them.
  if (rec != nullptr && std::memcmp(rec, &m_key, 7) != 0) {
    if (ModifiesTrigger()) {
      MessageBox("当前状态不适合更换合约!", nullptr, MB_OK);
    } else {
      std::memcpy(&m_key, rec, 7);
      m_key.index = static_cast<int16_t>(index);
      // The old contract's ratio must not count for the new one, and the first-refresh flag lets
      // the new price appear even without linkage.
      m_dMarginRatio = 0;
      m_bFirstRefresh = 1;
      ResolveContract();
      if (m_pQhContract != nullptr) {
        char code[QH_INSTRUMENT_LEN + 1] = {};
        GetInstrumentCode(m_key.index, code);
        m_strContract = code;
      } else {
        m_strContract = Field(rec->code, 6);
        m_strContract.TrimRight();
      }
      SetDlgItemText(IDC_ORD_CONTRACT, m_strContract);
      if (AddSubscription(m_key) && m_pBar != nullptr) ::PostMessage(m_pBar->FrameWindow(), UM_ACTION, ACT_RESUBSCRIBE_SEND, 0);
      // Forgets the texts last shown, so all of them are compared afresh for the new contract.
      std::memset(m_aQuoteText, 0, sizeof m_aQuoteText);
      RefreshQuote();
      // The batch window fetches for its whole list and needs no account here.
      SelectAccount(m_byFlags == ORDER_KIND_BATCH ? nullptr : CurrentAccount(), TRUE);
    }
  }
  if (m_pPopup != nullptr) m_pPopup->ShowWindow(SW_HIDE);
  if (rec == nullptr) {
    MessageBox("合约输入有误!", nullptr, MB_OK);
    if (CWnd* w = GetDlgItem(IDC_ORD_CONTRACT)) w->SetFocus();
    return;
  }
  // The focus goes to the submit button, where Enter sends the order.
  if (CWnd* w = GetDlgItem(IDC_ORD_SUBMIT)) w->SetFocus();
}

// Request 0 closes the search list and returns to the contract edit; others are ignored.
LRESULT CDlgOrder::OnUiRequest(WPARAM wParam, LPARAM) {
  if (wParam != 0) return 0;
  if (m_pPopup != nullptr) m_pPopup->ShowWindow(SW_HIDE);
  if (CWnd* w = GetDlgItem(IDC_ORD_CONTRACT)) w->SetFocus();
  return 0;
}

// Clears the member together with the text, so the old number cannot be offered again.
void CDlgOrder::ClearQuantity() {
  SetDlgItemText(IDC_ORD_QTY, "0");
  m_nQuantity = 0;
  if (auto* e = static_cast<CEdit*>(GetDlgItem(IDC_ORD_QTY))) {
    e->SetFocus();
    e->SetSel(0, -1);
  }
}

// Reads the controls into the members and checks them. It returns 0 when the order may go and -1
// after a message, with the focus on the field at fault; members read before the fault keep their
// new values. Overriders call it first and add their part on 0.
int CDlgOrder::Submit(UINT id) {
  UpdateData(TRUE);
  const bool arbitrage = m_byFlags == ORDER_KIND_ARBITRAGE;
  if (!arbitrage) {
    const int type = static_cast<CComboBox*>(GetDlgItem(IDC_ORD_TYPE))->GetCurSel();
    m_nOrderType = static_cast<uint8_t>(type >= 0 && type <= 2 ? type : 0);
  }
  CString text;
  GetDlgItemText(IDC_ORD_QTY, text);
  int qty = 0;
  const bool qtyRead = ParseOrderQuantity(text, &qty);
  if ((!qtyRead || qty < 1) && m_nModifiedTrigger < 0) return Refuse("数量不能为0!", IDC_ORD_QTY);
  m_nQuantity = qty;
  m_bReverse = 0;
  // Built up again from the ticks below, so a condition from an earlier attempt does not linger.
  // The simple window skips that part and sends none.
  m_nConditions = 0;
  // In the batch kind this combo's selection is a mode, not an account.
  if (m_byFlags != ORDER_KIND_BATCH) m_nAccount = static_cast<int16_t>(m_cbAccount.GetCurSel());
  m_nHedge = IsDlgButtonChecked(IDC_ORD_HEDGE) ? 0 : 1;
  if (m_cbDirection.GetCurSel() >= 0) m_nDirection = static_cast<uint8_t>(m_cbDirection.GetCurSel());
  if (m_cbOffset.GetCurSel() >= 0) m_nOffset = m_cbOffset.GetCurSel();
  // A price is a number in range; only a typed 0 is a market order.
  GetDlgItemText(IDC_ORD_PRICE, text);
  double price = 0;
  if (!ParseOrderPrice(text, &price) || (price < 0 && !arbitrage)) return Refuse("委托价格输入有误!", IDC_ORD_PRICE);
  m_dPrice = price;
  if (!m_bSimple) {
    // An unticked box gives 0 and passes; a ticked one must hold a readable number, or the user is
    // told and Submit stops.
    auto read = [&](UINT box, double* value, const char* message) {
      if (!IsDlgButtonChecked(static_cast<int>(box))) {
        *value = 0;
        return true;
      }
      CString t;
      GetDlgItemText(static_cast<int>(EditOfBox(box)), t);
      if (ParseOrderPrice(t, value)) return true;
      Refuse(message, EditOfBox(box));
      return false;
    };
    if (IsDlgButtonChecked(IDC_ORD_TRIG_CHECK) && id == IDC_PARK) return Refuse("触发单不能作为预埋单!", IDC_PARK);
    if (!read(IDC_ORD_TRIG_CHECK, &m_dTriggerPrice, "触发价格输入有误!")) return -1;
    // A ticked box with a level of 0 counts as no condition, except in arbitrage, where any level
    // is accepted. The stop loss and the profit below follow the same rule.
    if (IsDlgButtonChecked(IDC_ORD_TRIG_CHECK) && (m_dTriggerPrice > 0 || arbitrage)) {
      m_nConditions |= TRIG_PRICE;
      const int cmp = static_cast<CComboBox*>(GetDlgItem(IDC_ORD_TRIG_COMPARE))->GetCurSel();
      m_nTriggerCompare = static_cast<uint8_t>(cmp == 1 ? 1 : 0);
    } else {
      m_dTriggerPrice = 0;
    }
    if (!read(IDC_ORD_TRAIL_CHECK, &m_dTrailDistance, "追踪止损价差输入有误!")) return -1;
    // The distance must be above 0 for arbitrage as well.
    if (m_dTrailDistance > 0) m_nConditions |= TRIG_TRAILING;
    if (!read(IDC_ORD_STOP_CHECK, &m_dStopLoss, "止损价格输入有误!")) return -1;
    if (IsDlgButtonChecked(IDC_ORD_STOP_CHECK) && (m_dStopLoss > 0 || arbitrage)) m_nConditions |= TRIG_STOP_LOSS;
    else m_dStopLoss = 0;
    if (!read(IDC_ORD_PROFIT_CHECK, &m_dTakeProfit, "止盈价格输入有误!")) return -1;
    if (IsDlgButtonChecked(IDC_ORD_PROFIT_CHECK) && (m_dTakeProfit > 0 || arbitrage)) m_nConditions |= TRIG_TAKE_PROFIT;
    else m_dTakeProfit = 0;
  }
  // The pressed button decides between a parked and a normal order and whether the position is
  // reversed.
  m_nSendMode = id == IDC_PARK ? ORDER_SEND_PARKED : ORDER_SEND_NORMAL;
  m_bReverse = id == IDC_REVERSE ? 1 : 0;
  return 0;
}

// A refused order leaves the window open with its contents for correction.
void CDlgOrder::PressSubmit(UINT id) {
  if (Submit(id) == 0) CContractInputDlg::OnOK();
}

// Goes by the button that has the focus, not by the command. With the focus anywhere else it
// cancels, so no order leaves by accident.
void CDlgOrder::OnOK() {
  CWnd* focus = CWnd::GetFocus();
  const int id = focus != nullptr ? focus->GetDlgCtrlID() : 0;
  if (id == static_cast<int>(IDC_SUBMIT) || id == static_cast<int>(IDC_REVERSE) || id == static_cast<int>(IDC_PARK)) {
    PressSubmit(static_cast<UINT>(id));
    return;
  }
  OnCancel();
}
