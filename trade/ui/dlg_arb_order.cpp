/*
 * Runs the window for a two-leg spread order. ResolveLegs turns the contract keys into codes,
 * decimals and varieties; RefreshQuote then derives both spreads from the legs' quotes and feeds
 * the price and trigger boxes, and UpdateClosable works out how many spread units the account's
 * funds open. These steps share the legs, their quoted flags and their margin ratios, so
 * ResolveLegs has to run first. Ratios may be missing at first; OnOrderUpdate picks them up and
 * repeats the count.
 */
#include "trade/ui/dlg_arb_order.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/futures_varieties.h"
#include "core/messages.h"
#include "core/push_subscription.h"
#include "pages/formatters.h"
#include "res/arb_order_ids.h"
#include "res/order_ids.h"
#include "trade/ui/order_entry.h"
#include "trade/ui/order_rules.h"
#include "trade/ui/trade_bar.h"

namespace {

constexpr int kMaxLegHands = 1000;
const char* const kArbDirections[] = {"买 - 卖", "卖 - 买"};
const char* const kArbOffsets[] = {"开 - 开", "平 - 平", "平今 - 平今", "平 - 平今", "平今 - 平", "平 - 开", "平今 - 开"};
const char* const kArbLinkages[] = {"不联动", "与行情联动"};

void Refill(CComboBox& box, const char* const* items, int count, int selected) {
  box.ResetContent();
  for (int i = 0; i < count; ++i) box.AddString(items[i]);
  box.SetCurSel(selected >= 0 && selected < count ? selected : 0);
}

}  // namespace

// Each side takes the price it would meet: the ask for the leg bought, the bid for the leg sold.
// With A at 100/101 and B at 90/92, buy is 101 - 90 = 11 and sell is 100 - 92 = 8. The negated
// tests turn away NaN as well as zero.
ST_ArbDlgSpreads ArbDialogSpreads(const ST_ArbLegQuote& a, const ST_ArbLegQuote& b) {
  ST_ArbDlgSpreads s;
  if (!(a.bid > 0) || !(a.ask > 0) || !(b.bid > 0) || !(b.ask > 0)) return s;
  s.valid = true;
  s.buy = a.ask - b.bid;
  s.sell = a.bid - b.ask;
  return s;
}

// Blanks on either side are allowed, so " 12 " gives 12, while "12a", "0", "1001" and an empty
// text give 1. A number too long for long is clamped by strtol and then fails the range check.
int ArbLegHands(const char* text) {
  if (text == nullptr) return 1;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end == text) return 1;
  while (*end == ' ') ++end;
  if (*end != 0 || n < 1 || n > kMaxLegHands) return 1;
  return static_cast<int>(n);
}

// A unit's margin is the sum of both legs' multiplier x hands x ratio x price. With ratio 0.1 and
// multiplier 10 on both, one hand at 3000 takes 3000 and two hands at 2000 take 4000, so funds of
// 20000 open floor(20000 / 7000) = 2 units.
int ArbOpenableUnits(const ST_ArbLegMargin& a, const ST_ArbLegMargin& b, double available) {
  if (!(a.ratio > 0) || !(b.ratio > 0)) return -1;
  auto side = [](const ST_ArbLegMargin& m) {
    // The day's high keeps the estimate on the dear side; the upper limit stands in while there is
    // no high.
    const double price = m.quote.high > 0 ? m.quote.high : m.quote.limitUp;
    return static_cast<double>(m.multiplier) * m.hands * m.ratio * price;
  };
  const double perUnit = side(a) + side(b);
  // This also catches NaN and two legs without a price. An unknown count is -1, whereas no funds
  // is a known count of 0.
  if (!(perUnit >= 1)) return -1;
  if (!(available > 0)) return 0;
  const double units = std::floor(available / perUnit);
  // Capped before the cast, since converting a double beyond int's range is undefined.
  return units > 1e9 ? 1000000000 : static_cast<int>(units);
}

CDlgArbOrder::CDlgArbOrder(CTradeAccountArray* accounts, const ST_AccountKey* preselected, CTradeBar* bar)
    : CDlgOrder(accounts, nullptr, static_cast<int>(IDD_ARB_ORDER), ORDER_KIND_ARBITRAGE, preselected, bar) {
  for (ST_TaoliLeg& leg : m_legs) leg.hands = 1;
  m_nQuantity = 1;
}

// Variety and quoted flag are cleared before each lookup, so a leg without a key or code record
// counts as unquoted. The window takes the finer decimals of the two legs: with 0 and 2 it shows
// spreads to 2 places.
void CDlgArbOrder::ResolveLegs() {
  m_nHedge = 1;
  m_nDecimals = 0;
  m_nDivisor = 1;
  if (m_nLegs < 2) m_nLegs = 2;
  bool resubscribe = false;
  for (int i = 0; i < 2; ++i) {
    ST_TaoliLeg& leg = m_legs[i];
    m_apVarity[i] = nullptr;
    m_abQuoted[i] = false;
    if (leg.key.market == 0) continue;
    const ST_CodeRec* rec = FindCodeRec(&leg.key, true);
    if (rec == nullptr) continue;
    // Such a leg bypasses the contract table and its quoted flag stays false, so it yields neither
    // a quote nor an openable count.
    if (leg.key.market < '0') {
      leg.decimals = 3;
      std::snprintf(leg.instrument, sizeof leg.instrument, "%.6s", rec->code);
    } else if (g_pQhContracts != nullptr && leg.key.index >= 0 && leg.key.index < g_nQhCodes) {
      const ST_QhContract& c = g_pQhContracts[leg.key.index];
      leg.decimals = c.decimals;
      m_abQuoted[i] = true;
      if (c.varity >= 0 && c.varity < static_cast<int>(g_futVarities.size()))
        m_apVarity[i] = &g_futVarities[static_cast<size_t>(c.varity)];
      char code[QH_INSTRUMENT_LEN + 1] = {};
      GetInstrumentCode(leg.key.index, code);
      if (code[0] == 0) std::snprintf(code, sizeof code, "%.6s", rec->code);
      std::memset(leg.instrument, 0, sizeof leg.instrument);
      std::snprintf(leg.instrument, sizeof leg.instrument, "%s", code);
    }
    // A typed code can carry blanks at its end; the record holds the code without them.
    for (size_t n = strnlen(leg.instrument, sizeof leg.instrument); n > 0 && leg.instrument[n - 1] == ' '; --n)
      leg.instrument[n - 1] = 0;
    leg.priceDivisor = GetPriceDivisor(leg.decimals);
    if (leg.decimals > m_nDecimals || i == 0) {
      m_nDecimals = leg.decimals;
      m_nDivisor = leg.priceDivisor;
    }
    // AddSubscription stands first in the expression so that it runs for both legs; the other way
    // round, a true from the first leg would skip the second.
    resubscribe = AddSubscription(leg.key) || resubscribe;
  }
  if (resubscribe && m_pBar != nullptr) ::PostMessage(m_pBar->FrameWindow(), UM_ACTION, ACT_RESUBSCRIBE_SEND, 0);
  // A spread across two varieties has no common one, and its tick falls back to the smallest step
  // the divisor allows, such as 0.01 for a divisor of 100.
  m_pVarity = m_apVarity[0] != nullptr && m_apVarity[0] == m_apVarity[1] ? m_apVarity[0] : nullptr;
  m_dTick = m_pVarity != nullptr && m_pVarity->priceTick > 0 ? m_pVarity->priceTick : 1.0 / m_nDivisor;
}

BOOL CDlgArbOrder::OnInitDialog() {
  ResolveLegs();
  // The trigger box is always checked: a spread order waits for its spread.
  m_nConditions |= TRIG_PRICE;
  CDlgOrder::OnInitDialog();
  // While this is set, WindowProc drops the change messages that filling the hands boxes raises.
  // The lists are refilled after the base class has set up its controls, so the spread's wording
  // is what remains.
  m_nInitialising = 1;
  Refill(m_cbDirection, kArbDirections, 2, m_nDirection);
  Refill(m_cbOffset, kArbOffsets, 7, m_nOffset);
  Refill(m_cbLinkage, kArbLinkages, 2, m_nLinkage);
  m_nLinkage = static_cast<uint8_t>(m_cbLinkage.GetCurSel());
  for (UINT id : {IDC_ORD_TRIG_CHECK, IDC_ORD_HEDGE, IDC_ORD_REVERSE, IDC_ORD_PARK, IDC_ORD_CONTRACT, IDC_ORD_PRICE,
                  IDC_ORD_CLOSABLE, IDC_ORD_TYPE})
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(SW_HIDE);
  SetDlgItemText(IDC_ORD_TRIG_LABEL, m_nDirection == 1 ? "看跌" : "看涨");
  if (m_nModifiedArb >= 0) {
    SetWindowText("套利单修改");
    m_btnSubmit.SetWindowText("修改");
  }
  for (int i = 0; i < 2; ++i) {
    SetDlgItemText(static_cast<int>(IDC_ARB_LEG_A + i),
                   CString(m_legs[i].instrument, static_cast<int>(strnlen(m_legs[i].instrument, sizeof m_legs[i].instrument))));
    SetDlgItemInt(static_cast<int>(IDC_ARB_HANDS_A + i), static_cast<UINT>(m_legs[i].hands));
  }
  m_nInitialising = 0;
  RefreshQuote();
  return FALSE;
}

// All zeros for a leg that cannot be read, which ArbDialogSpreads then treats as no spread.
ST_ArbLegQuote CDlgArbOrder::LegQuote(int leg) const {
  const ST_TaoliLeg& l = m_legs[leg];
  if (!m_abQuoted[leg] || g_pQhHq == nullptr || l.key.index < 0 || l.key.index >= g_nQhCodes) return {};
  const ST_OrderQuote q = ReadOrderQuote(g_pQhHq[l.key.index], l.priceDivisor > 0 ? l.priceDivisor : 1);
  return {q.bid, q.ask, q.high, q.limitUp};
}

void CDlgArbOrder::RefreshQuote() {
  if (GetSafeHwnd() == 0) return;
  for (int i = 0; i < 2; ++i) {
    m_legQuote[i] = LegQuote(i);
    m_legs[i].bid = m_legQuote[i].bid;
    m_legs[i].ask = m_legQuote[i].ask;
  }
  m_spreads = ArbDialogSpreads(m_legQuote[0], m_legQuote[1]);
  const UINT shown[] = {IDC_ARB_BUY_SPREAD, IDC_ARB_SELL_SPREAD};
  const double values[] = {m_spreads.buy, m_spreads.sell};
  for (int i = 0; i < 2; ++i) {
    char buf[48] = {};
    if (m_spreads.valid) FormatAmount(values[i], m_nDecimals, buf, sizeof buf, TRUE);
    CString now;
    GetDlgItemText(static_cast<int>(shown[i]), now);
    // Written only on a change, so a quote that leaves the spread alone does not redraw the box.
    if (now != buf) SetDlgItemText(static_cast<int>(shown[i]), buf);
  }
  // Without all four prices there is no spread to follow.
  if (!m_spreads.valid) return;
  const double price = m_nDirection == 1 ? m_spreads.sell : m_spreads.buy;
  char buf[48];
  if (price != m_dPrice) {
    m_dPrice = price;
    FormatAmount(price, m_nDecimals, buf, sizeof buf, TRUE);
    SetDlgItemText(IDC_ORD_PRICE, buf);
  }
  // The trigger follows the market only for a new order with linkage on; an order being modified
  // keeps its trigger spread.
  if (m_nModifiedArb >= 0 || m_nLinkage == ORDER_LINK_NONE || !IsDlgButtonChecked(IDC_ORD_TRIG_CHECK)) return;
  if (price == m_dTriggerPrice) return;
  m_dTriggerPrice = price;
  FormatAmount(price, m_nDecimals, buf, sizeof buf, TRUE);
  SetDlgItemText(IDC_ORD_TRIG_PRICE, buf);
}

// Without a given account the combo's choice is used, or m_nAccount before the combo exists. The
// count at the end uses the ratios held at that moment; one still at zero makes it unknown and
// hides the label.
void CDlgArbOrder::SelectAccount(ST_TradeAccount* account, BOOL) {
  if (account == nullptr) {
    const int i = m_cbAccount.GetSafeHwnd() != 0 ? m_cbAccount.GetCurSel() : m_nAccount;
    if (m_pAccounts != nullptr && i >= 0 && i < m_pAccounts->GetSize()) account = &(*m_pAccounts)[i];
  }
  if (account == nullptr || m_pBar == nullptr) return;
  for (int i = 0; i < 2; ++i) {
    if (m_legs[i].key.market == 0) continue;
    GetMarginRatio(*account, m_legs[i].key, 0, m_legs[i].instrument, &m_adMarginRatio[i], m_pBar, i);
  }
  UpdateClosable(1);
}

// A leg with no stored ratio keeps the value it already had.
void CDlgArbOrder::RefreshLegRatios() {
  if (m_pAccounts == nullptr || m_nAccount < 0 || m_nAccount >= m_pAccounts->GetSize()) return;
  const ST_TradeAccount& account = (*m_pAccounts)[m_nAccount];
  for (int i = 0; i < 2; ++i)
    if (const ST_MarginRatio* r = FindMarginRatio(account.marginRatios, m_legs[i].key)) m_adMarginRatio[i] = r->ratio;
}

// Mode 2 rereads the ratios from the account first; other modes count with those held. An unknown
// count of -1 hides the label, but 0 is shown.
void CDlgArbOrder::UpdateClosable(int mode) {
  if (GetSafeHwnd() == 0) return;
  int units = -1;
  const bool accountValid = m_pAccounts != nullptr && m_nAccount >= 0 && m_nAccount < m_pAccounts->GetSize();
  if (accountValid && m_abQuoted[0] && m_abQuoted[1] && m_apVarity[0] != nullptr && m_apVarity[1] != nullptr) {
    if (mode == 2) RefreshLegRatios();
    ST_ArbLegMargin legs[2];
    for (int i = 0; i < 2; ++i) {
      legs[i].ratio = m_adMarginRatio[i];
      legs[i].multiplier = m_apVarity[i]->lotSize;
      legs[i].hands = m_legs[i].hands;
      legs[i].quote = LegQuote(i);
    }
    units = ArbOpenableUnits(legs[0], legs[1], (*m_pAccounts)[m_nAccount].funds.available);
  }
  m_nOpenable = units;
  if (units >= 0) {
    CString text;
    text.Format("可开份数:%d", units);
    SetDlgItemText(IDC_ORD_OPENABLE, text);
  }
  if (CWnd* w = GetDlgItem(IDC_ORD_OPENABLE)) w->ShowWindow(units >= 0 ? SW_SHOW : SW_HIDE);
  if (CWnd* w = GetDlgItem(IDC_ORD_CLOSABLE)) w->ShowWindow(SW_HIDE);
}

// Until both ratios are there the count could only come out as -1, so the label is left alone.
LRESULT CDlgArbOrder::OnOrderUpdate(WPARAM, LPARAM) {
  RefreshLegRatios();
  if (m_adMarginRatio[0] > 0 && m_adMarginRatio[1] > 0) UpdateClosable(1);
  return 0;
}

LRESULT CDlgArbOrder::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
    const UINT id = LOWORD(wParam);
    // The two boxes' ids are consecutive, which lets the id give the leg's index. Their changes
    // end here and do not reach the base class. ArbLegHands returns at most 1000, so the int16_t
    // cast loses nothing.
    if (id == IDC_ARB_HANDS_A || id == IDC_ARB_HANDS_A + 1) {
      if (m_nInitialising != 0) return 0;
      CString text;
      GetDlgItemText(static_cast<int>(id), text);
      m_legs[id - IDC_ARB_HANDS_A].hands = static_cast<int16_t>(ArbLegHands(text));
      UpdateClosable(1);
      return 0;
    }
  }
  return CDlgOrder::WindowProc(message, wParam, lParam);
}
