// The one-click strip and the quick close: orders built from the live quote and sent at once.
#include "trade/ui/one_click.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/futures_varieties.h"
#include "core/push_subscription.h"
#include "res/trade_bar_ids.h"
#include "trade/session/report_followups.h"
#include "trade/session/trade_codes.h"
#include "trade/session/trade_files.h"
#include "trade/ui/dlg_quick_order.h"
#include "trade/ui/order_entry.h"
#include "trade/ui/small_dialogs.h"
#include "trade/ui/ta_base_cfg.h"
#include "trade/ui/trade_bar.h"

namespace {

// Indexes into g_abTaBaseCfg, read through Option, where a nonzero byte counts as on.
constexpr int kOptionOneClickConfirm = 0;
constexpr int kOptionQuickCloseConfirm = 1;
constexpr int kOptionStopDefault = 4;
constexpr int kOptionProfitDefault = 5;
constexpr int kOptionTrailDefault = 19;
constexpr const char* kUnfitQuote = "忽略一键下单: 当前行情不适合一键下单!";

bool Option(int n) { return n >= 0 && n < TA_BASE_CFG_SIZE && g_abTaBaseCfg[n] != 0; }

// A price of 0 or less stands for a missing quote and passes through unclamped.
double Clamp(double price, const ST_OrderQuote& q) { return price > 0 ? ClampToLimits(price, q) : price; }

// A futures contract of the code table with its quote and variety; false when the contract is not
// in the table or is a stock.
struct ST_OneClickContract {
  ST_ContractKey key{};
  int index = -1;
  uint8_t decimals = 0;
  // Stays nullptr when the contract's variety index is out of range. ReadContract still returns
  // true then, so callers test it before they use the price step.
  const ST_FutVarity* varity = nullptr;
  // Keeps its initial value when there is no quote table. ReadContract does not report that
  // either; the callers' own price checks have to catch it.
  ST_OrderQuote quote{};
};

// The lookup runs on the copy in out->key, and the index is read from that copy afterwards, so
// callers go on with out->key and not with the key they passed in. On false, out may be partly
// filled.
bool ReadContract(const ST_ContractKey& in, ST_OneClickContract* out) {
  out->key = in;
  if (FindCodeRec(&out->key, true) == nullptr || out->key.market < '0') return false;
  if (g_pQhContracts == nullptr || out->key.index < 0 || out->key.index >= g_nQhCodes) return false;
  out->index = out->key.index;
  const ST_QhContract& c = g_pQhContracts[out->index];
  out->decimals = c.decimals;
  if (c.varity >= 0 && c.varity < static_cast<int>(g_futVarities.size()))
    out->varity = &g_futVarities[static_cast<size_t>(c.varity)];
  if (g_pQhHq != nullptr) out->quote = ReadOrderQuote(g_pQhHq[out->index], GetPriceDivisor(c.decimals));
  return true;
}

// The price step of the contract's variety, or the fallback without one.
double VarityTick(const ST_QhContract& c, double fallback) {
  // The panel passes 0 as the fallback, so without a variety the over-price shift vanishes. The
  // spin passes 1 / GetPriceDivisor, so that a step still moves the price.
  return c.varity >= 0 && c.varity < static_cast<int>(g_futVarities.size()) ? g_futVarities[static_cast<size_t>(c.varity)].priceTick
                                                                            : fallback;
}

// The space between price and side is what CaptionPrice looks for when it reads the price back, so
// the two must change together. A price of 3512.5 with one decimal gives "3512.5 买".
void FormatButtonCaption(char* out, size_t size, double price, int decimals, const char* side) {
  std::snprintf(out, size, "%.*f %s", decimals, price, side);
}

}  // namespace

// The index is the mode number 0 to 3 that OnPriceModeButton cycles through; a mode outside that
// range shows the first caption.
const char* OneClickPriceModeCaption(int mode) {
  static const char* const kCaptions[] = {"指定", "最新", "对价", "挂价"};
  return mode >= 0 && mode < 4 ? kCaptions[mode] : kCaptions[0];
}

// Returns 0 for an unknown key or a missing quote, which the caller takes as unfit to order. Keys
// 1 and 2 shift the price up, 3 and 4 shift it down, and 5 and 6 use the last price unshifted.
// With ask 100, tick 0.5, moreDots 2 and over set, key 1 gives 100 + 2 * 0.5 = 101, then held to
// the limits.
double OneClickKeyPrice(int code, const ST_OrderQuote& q, bool over, double tick, int moreDots, int ownDots) {
  double price = 0;
  int steps = 0;
  switch (code) {
    case '1': price = q.ask; steps = moreDots; break;
    case '2': price = q.bid; steps = ownDots; break;
    case '3': price = q.bid; steps = -moreDots; break;
    case '4': price = q.ask; steps = -ownDots; break;
    case '5':
    case '6': price = q.last; break;
    default: return 0;
  }
  // Tested before the shift: a missing quote of 0 plus two steps of 0.5 would otherwise come out
  // as a price of 1.
  if (!(price > 0)) return 0;
  if (over) price += steps * tick;
  return ClampToLimits(price, q);
}

// Only the opposite and own modes are shifted, the buy up and the sell down. With bid 99.5, ask
// 100, tick 0.5 and moreDots 2, the opposite mode gives buy 101 and sell 98.5. The given mode
// takes the default branch, so its prices start at bid for the buy and ask for the sell.
ST_OneClickPrices OneClickButtonPrices(int mode, const ST_OrderQuote& q, bool over, double tick, int moreDots,
                                       int ownDots) {
  ST_OneClickPrices p;
  switch (mode) {
    case ONECLICK_LAST: p.buy = p.sell = q.last; break;
    case ONECLICK_OPPOSITE: p.buy = q.ask; p.sell = q.bid; break;
    default: p.buy = q.bid; p.sell = q.ask; break;
  }
  if (over && (mode == ONECLICK_OPPOSITE || mode == ONECLICK_OWN)) {
    const int steps = mode == ONECLICK_OPPOSITE ? moreDots : ownDots;
    // A side without a quote stays 0 and is not shifted. Its button then shows 0, which
    // OneClickOrder refuses.
    if (p.buy > 0) p.buy = Clamp(p.buy + steps * tick, q);
    if (p.sell > 0) p.sell = Clamp(p.sell - steps * tick, q);
  }
  return p;
}

// A limit of 0 is unknown and does not restrict. The price is only judged here, never moved to the
// limit.
bool WithinKnownLimits(double price, const ST_OrderQuote& q) {
  if (q.limitDown > 0 && price < q.limitDown) return false;
  if (q.limitUp > 0 && price > q.limitUp) return false;
  return true;
}

// Takes the text before the first space as the price, so "3512.5 买" yields 3512.5. A caption with
// no space within its first 32 characters fails, as does an empty one.
bool CaptionPrice(const char* caption, double* price) {
  char text[32] = {};
  size_t n = 0;
  while (caption[n] != 0 && caption[n] != ' ' && n + 1 < sizeof text) {
    text[n] = caption[n];
    ++n;
  }
  if (caption[n] != ' ') return false;
  return ParseOrderPrice(text, price);
}

// Picks a single order and does not split: a sell closes longs, a buy closes shorts, and hands
// beyond what can be closed are dropped, not opened. Selling 5 against 3 closable longs with none
// from today closes 3. Only when nothing is closable does the order open, with all the hands.
ST_OneClickPart OneClickPart(bool sell, char exchange, const ST_ClosableQty& c, int hands) {
  ST_OneClickPart part;
  const int closable = sell ? c.longLots : c.shortLots;
  const int today = sell ? c.longToday : c.shortToday;
  const uint8_t side = sell ? WT_SELL : 0;
  if (closable <= 0) {
    part.flags = side;
    part.hands = hands;
  } else if (IsCloseTodayExchange(exchange) && today > 0) {
    part.flags = side | WT_CLOSE_TODAY;
    part.hands = hands < today ? hands : today;
  } else {
    part.flags = side | WT_CLOSE;
    part.hands = hands < closable ? hands : closable;
  }
  return part;
}

// Splits the hands into close-today, close and open, in that order, and the three add up to hands.
// For 10 hands with 6 closable, 2 of them from today, the parts are 2, 4 and 4. The caller's
// counts are lowered by what the parts close, here both to 0, so a following call does not count
// the same lots again.
ST_QuickOrderParts QuickOrderParts(bool sell, int hands, int* closable, int* today) {
  ST_QuickOrderParts p;
  const uint8_t side = sell ? WT_SELL : 0;
  // Today's lots are part of the closable ones, so they are capped by them; negative counts are
  // taken as 0.
  const int todayHands = std::min(std::max(*today, 0), std::max(*closable, 0));
  const int closeToday = std::min(hands, todayHands);
  const int close = std::min(hands - closeToday, std::max(*closable, 0) - todayHands);
  // The positions in the array matter: SendQuickOrder derives its return value from the index of
  // the part.
  p.part[0] = {static_cast<uint8_t>(side | WT_CLOSE_TODAY), closeToday};
  p.part[1] = {static_cast<uint8_t>(side | WT_CLOSE), close};
  p.part[2] = {side, hands - closeToday - close};
  *today -= closeToday;
  *closable -= closeToday + close;
  return p;
}

// Common last step of the one-click, quick close and quick order paths. It sets order.slot from
// the account's current place in the array, so callers leave that field alone. False means the
// account is gone; true means the order was added and handed to SendOrder, not that it was
// accepted.
bool CTradeBar::SendOneClick(ST_WtOrder& order, const ST_AccountKey& key) {
  {
    CSingleLock accounts(&m_mutexAccount, TRUE);
    ST_AccountKey k = key;
    const int a = FindAccount(m_arrAccount.GetData(), m_arrAccount.GetSize(), k);
    if (a < 0) return false;
    order.slot = static_cast<uint16_t>(a);
  }
  CSingleLock lock(&m_mutexOrder, TRUE);
  // Adding and sending share one hold of the order lock, so the index still names this order when
  // it is sent.
  const int index = AddOrder(order);
  SendOrder(m_arrOrder[index], m_arrAccount[order.slot]);
  lock.Unlock();
  m_orders.MarkOrdersDirty();
  m_notify.PostRefresh(TRADE_TAB_ORDERS);
  return true;
}

// Builds one order for the active contract and the current account from a strip button or a key
// '1' to '6'. A button sends the price in its caption, a key computes one from the live quote. The
// checks run before the order is built, and the order is added only after the optional
// confirmation.
void CTradeBar::OneClickOrder(int code) {
  const bool button = code == ONECLICK_BUY_BUTTON || code == ONECLICK_SELL_BUTTON;
  if (!button && (code < '1' || code > '6')) return;
  const ST_ContractKey* active = g_tradeBarHooks.activeContract != nullptr ? g_tradeBarHooks.activeContract() : nullptr;
  if (active == nullptr || AccountCount() == 0) return;
  // The account count was tested just above, so index 0 exists.
  if (g_nCurAccount < 0 || g_nCurAccount >= AccountCount()) g_nCurAccount = 0;
  ST_TradeAccount& account = m_arrAccount[g_nCurAccount];
  const ST_AccountKey accountKey{account.slot, account.accountId};
  if (!AccountHasTradingCode(account, static_cast<char>(active->market))) {
    m_ring.ShowMessage("该帐户无交易编码! 如帐户分组中某帐户新开通交易编码,需重新建立分组!");
    return;
  }
  ST_OneClickContract c;
  if (!ReadContract(*active, &c)) return;
  if (c.varity == nullptr) {
    m_ring.PostFrameText("一键下单错误: pFutVarity==NULL!");
    return;
  }
  const bool sell = button ? code == ONECLICK_SELL_BUTTON : OneClickKeySells(code);
  double price = 0;
  if (button) {
    CString caption;
    GetDlgItemText(static_cast<int>(sell ? IDC_TB_ONECLICK_SELL : IDC_TB_ONECLICK_BUY), caption);
    // The caption is the price the user saw, possibly stepped by the spin or older than the quote.
    // One that now lies outside the limits is refused and not moved, unlike a key price, which is
    // clamped.
    if (!CaptionPrice(caption, &price) || !(price > 0) || !WithinKnownLimits(price, c.quote)) {
      m_ring.PostFrameText(kUnfitQuote);
      return;
    }
  } else {
    m_bOverPrice = static_cast<uint8_t>(IsDlgButtonChecked(IDC_TB_OVER_PRICE) ? 1 : 0);
    price = OneClickKeyPrice(code, c.quote, m_bOverPrice != 0, c.varity->priceTick, g_nPriceMoreDots, g_nGuajiaMoreDots);
    if (!(price > 0)) {
      m_ring.PostFrameText(kUnfitQuote);
      return;
    }
  }
  CString lots;
  GetDlgItemText(IDC_TB_LOTS, lots);
  int hands = 0;
  if (!ParseOrderQuantity(lots, &hands) || hands < 1 || hands > ONECLICK_MAX_HANDS) {
    m_ring.PostFrameText("一键下单下单手数错误!");
    return;
  }
  if (!account.IsCtp() && CheckLink(&account) != LINK_OK) return;
  // The order may carry fewer hands than were typed, since part.hands is cut to the lots that can
  // be closed.
  const ST_OneClickPart part = OneClickPart(sell, static_cast<char>(c.key.market), GetClosableQty(*this, account, c.key), hands);
  ST_WtOrder order;
  order.followUp = -1;
  order.key = c.key;
  order.key.selector = 0;
  order.accountId = accountKey.id;
  order.exchange = static_cast<char>(c.key.market);
  char instrument[QH_INSTRUMENT_LEN + 1] = {};
  GetInstrumentCode(c.index, instrument);
  std::snprintf(order.instrument, sizeof order.instrument, "%s", instrument);
  order.decimals = c.decimals;
  order.flags = part.flags;
  order.price = price;
  order.qty = part.hands;
  // The variety's default triggers are attached to opening orders only. Distances are stored in
  // points times the price step: 10 points at a step of 0.5 make 5.
  if (IsOpenFlags(order.flags)) {
    const ST_FutVarity& v = *c.varity;
    if (Option(kOptionTrailDefault) && v.trailingPoints > 0) {
      order.conditions |= TRIG_TRAILING;
      order.trailDistance = v.trailingPoints * v.priceTick;
    }
    if (Option(kOptionStopDefault) && v.stopLossPoints > 0) {
      // Signed distance from the price, not a price: a buy gets a negative stop offset and a sell
      // a positive one, so 10 points at 0.5 give -5 or +5. The take-profit offset below has the
      // opposite sign. TRIG_OFFSETS marks both as distances.
      order.stopLossOffset = (sell ? 1 : -1) * v.stopLossPoints * v.priceTick;
      order.conditions |= TRIG_STOP_LOSS | TRIG_OFFSETS;
    }
    if (Option(kOptionProfitDefault) && v.takeProfitPoints > 0) {
      order.takeProfitOffset = (sell ? -1 : 1) * v.takeProfitPoints * v.priceTick;
      order.conditions |= TRIG_TAKE_PROFIT | TRIG_OFFSETS;
    }
  }
  // The confirmation runs a loop in which a login may grow the account array: the account is
  // looked up again by its key before the order goes.
  if (Option(kOptionOneClickConfirm) && ConfirmOrder(&order, &account, 1, false) != 1) return;
  order.flagsA |= WT_A_ONE_CLICK;
  if (!SendOneClick(order, accountKey)) return;
  // Reached only once the order has been added. The resubscribe is posted only when
  // AddSubscription returns true.
  if (AddSubscription(c.key)) PostResubscribe();
}

// Sends one closing order for the whole quantity at the opposite quote, bid for a sell and ask for
// a buy. Quantity is not compared with the closable lots and nothing is split, so the caller must
// pass a quantity that fits the position and the chosen todayMode.
void CTradeBar::QuickClose(const ST_ContractKey* contract, bool sellSide, const char* instrument, int quantity,
                           int todayMode, bool speculation, const ST_AccountKey& accountKey) {
  if (contract == nullptr || quantity <= 0) return;
  ST_AccountKey key = accountKey;
  const int a = FindAccount(m_arrAccount.GetData(), m_arrAccount.GetSize(), key);
  if (a < 0) return;
  ST_TradeAccount& account = m_arrAccount[a];
  if (!AccountHasTradingCode(account, static_cast<char>(contract->market))) {
    m_ring.ShowMessage("该帐户无交易编码! 如帐户分组中某帐户新开通交易编码,需重新建立分组!");
    return;
  }
  ST_OneClickContract c;
  if (!ReadContract(*contract, &c)) return;
  if (c.varity == nullptr) {
    m_ring.PostFrameText("快速平仓错误: pFutVarity==NULL!");
    return;
  }
  double price = sellSide ? c.quote.bid : c.quote.ask;
  // Tested before the over-price shift, which could turn a missing quote into a price.
  if (!(price > 0)) {
    m_ring.PostFrameText("忽略快速平仓: 当前行情不适合快速平仓!");
    return;
  }
  // The checkbox counts only while the strip is switched on. A sell at bid 100 with 2 points of
  // 0.5 goes out at 99, a buy moves up instead.
  if (g_bOneClick && IsDlgButtonChecked(IDC_TB_OVER_PRICE)) price += (sellSide ? -1 : 1) * g_nPriceMoreDots * c.varity->priceTick;
  price = ClampToLimits(price, c.quote);
  ST_WtOrder order;
  order.followUp = -1;
  order.key = c.key;
  order.key.selector = 0;
  order.accountId = account.accountId;
  order.exchange = static_cast<char>(c.key.market);
  std::snprintf(order.instrument, sizeof order.instrument, "%s", instrument != nullptr ? instrument : "");
  order.decimals = c.decimals;
  // A todayMode of 2 closes today's lots; other values give a plain close.
  order.flags = static_cast<uint8_t>((sellSide ? WT_SELL : 0) | (todayMode == 2 ? WT_CLOSE_TODAY : WT_CLOSE) |
                                     (speculation ? 0 : WT_HEDGE));
  order.price = price;
  order.qty = quantity;
  if (!account.IsCtp() && CheckLink(&account) != LINK_OK) return;
  if (Option(kOptionQuickCloseConfirm) && ConfirmOrder(&order, &account, 1, false) != 1) return;
  SendOneClick(order, accountKey);
}

// Brings the strip in line with the active contract, then refreshes the two button captions from
// the live quote. Name, lots and margin ratio are handled only when the contract changes; the
// captions are recomputed on each later call unless the mode or an option holds them.
void CTradeBar::UpdateOneClickPanel() {
  if (!g_bOneClick) return;
  const ST_ContractKey* active = g_tradeBarHooks.activeContract != nullptr ? g_tradeBarHooks.activeContract() : nullptr;
  // Only the first 7 bytes of the keys are compared; a difference beyond them does not count as a
  // new contract. Market 0 in m_keyOneClick means that the strip has no contract.
  const bool same = active != nullptr && m_keyOneClick.market != 0 && std::memcmp(active, &m_keyOneClick, 7) == 0;
  if (!same) {
    // Anything outside markets '0' to '?' empties the strip. The inner test makes that happen once
    // and not on each call.
    if (active == nullptr || active->market < '0' || active->market > '?') {
      if (m_keyOneClick.market != 0) {
        m_keyOneClick = ST_ContractKey{};
        SetDlgItemText(IDC_TB_ONECLICK_NAME, "");
      }
      return;
    }
    ST_OneClickContract c;
    if (!ReadContract(*active, &c)) return;
    m_keyOneClick = c.key;
    char instrument[QH_INSTRUMENT_LEN + 1] = {};
    GetInstrumentCode(c.index, instrument);
    SetDlgItemText(IDC_TB_ONECLICK_NAME, instrument);
    if (g_nCurAccount >= 0 && g_nCurAccount < AccountCount()) {
      ST_TradeAccount& account = m_arrAccount[g_nCurAccount];
      if (account.IsCtp() && AccountHasTradingCode(account, static_cast<char>(c.key.market))) {
        double ratio = 0;
        GetMarginRatio(account, c.key, 0, instrument, &ratio, this, -1);
      }
    }
    // Set only on a change of contract, so a lot count typed by the user survives the quote
    // refreshes.
    if (c.varity != nullptr) SetDlgItemInt(IDC_TB_LOTS, static_cast<UINT>(c.varity->defaultLots), FALSE);
  }
  if (g_abTaBaseCfg[TRADE_OPTION_KEYBOARD_ONECLICK] || m_keyOneClick.market == 0) return;
  // In the given mode the captions are filled once for a new contract and then left alone;
  // otherwise the next refresh would overwrite a price set with the spin. Switching to this mode
  // therefore keeps the last captions as starting prices.
  if (same && m_nPriceMode == ONECLICK_GIVEN) return;
  const int index = m_keyOneClick.index;
  if (g_pQhContracts == nullptr || g_pQhHq == nullptr || index < 0 || index >= g_nQhCodes) return;
  const ST_QhContract& contract = g_pQhContracts[index];
  const ST_OrderQuote q = ReadOrderQuote(g_pQhHq[index], GetPriceDivisor(contract.decimals));
  const double tick = VarityTick(contract, 0);
  const bool over = IsDlgButtonChecked(IDC_TB_OVER_PRICE) != 0;
  const ST_OneClickPrices p = OneClickButtonPrices(m_nPriceMode, q, over, tick, g_nPriceMoreDots, g_nGuajiaMoreDots);
  char caption[ONECLICK_CAPTION_SIZE];
  FormatButtonCaption(caption, sizeof caption, p.buy, contract.decimals, "买");
  // The member copy mirrors the button text, so the control is touched only when the caption
  // really changes. Code that sets the button text elsewhere has to update the copy too, as
  // OnOneClickSpin does.
  if (std::strcmp(caption, m_szBuyCaption) != 0) {
    std::memcpy(m_szBuyCaption, caption, sizeof caption);
    SetDlgItemText(IDC_TB_ONECLICK_BUY, caption);
  }
  FormatButtonCaption(caption, sizeof caption, p.sell, contract.decimals, "卖");
  if (std::strcmp(caption, m_szSellCaption) != 0) {
    std::memcpy(m_szSellCaption, caption, sizeof caption);
    SetDlgItemText(IDC_TB_ONECLICK_SELL, caption);
  }
}

// The mode runs 0, 1, 2, 3 and back to 0. The shown controls are laid out again only on entering
// or leaving the given mode, and the captions are refreshed at once.
void CTradeBar::OnPriceModeButton() {
  const bool wasGiven = m_nPriceMode == ONECLICK_GIVEN;
  m_nPriceMode = static_cast<uint8_t>((m_nPriceMode + 1) % 4);
  SetDlgItemText(IDC_TB_PRICE_MODE, OneClickPriceModeCaption(m_nPriceMode));
  if (wasGiven || m_nPriceMode == ONECLICK_GIVEN) ApplyOneClickShown(g_nTradeTab);
  UpdateOneClickPanel();
}

// Steps the price held in the button caption and writes it back, so the caption is the only store
// of a given price. The result of 1 keeps the up-down control from moving its own position; the
// early returns leave it at 0.
void CTradeBar::OnOneClickSpin(UINT nID, NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  if (m_keyOneClick.market == 0 || g_pQhContracts == nullptr || m_keyOneClick.index < 0 || m_keyOneClick.index >= g_nQhCodes)
    return;
  const bool buy = nID == IDC_TB_BUY_SPIN;
  const UINT buttonId = buy ? IDC_TB_ONECLICK_BUY : IDC_TB_ONECLICK_SELL;
  CString text;
  GetDlgItemText(static_cast<int>(buttonId), text);
  double price = 0;
  if (!CaptionPrice(text, &price)) return;
  const ST_QhContract& contract = g_pQhContracts[m_keyOneClick.index];
  const double tick = VarityTick(contract, 1.0 / GetPriceDivisor(contract.decimals));
  price = StepPrice(price, tick, reinterpret_cast<const NMUPDOWN*>(pNMHDR)->iDelta, false);
  char caption[ONECLICK_CAPTION_SIZE];
  FormatButtonCaption(caption, sizeof caption, price, contract.decimals, buy ? "买" : "卖");
  // Keeps the mirror equal to the button, or UpdateOneClickPanel would compare the next caption
  // with stale text and could skip a needed update.
  std::memcpy(buy ? m_szBuyCaption : m_szSellCaption, caption, sizeof caption);
  SetDlgItemText(static_cast<int>(buttonId), caption);
  *pResult = 1;
}

// With REPRICE_NUMBER_BATCH it gives a range of order numbers a new batch number. Otherwise it
// reprices or cancels the unfilled rest of one batch, or of the order at index when batch is 0.
// Returns how many orders were acted on, 1 after numbering, and 0 when the dialog is dismissed or
// its input is refused.
int CTradeBar::RepriceOrder(int32_t batch, int index) {
  ST_WtOrder image;
  {
    CSingleLock lock(&m_mutexOrder, TRUE);
    if (index < 0 || index >= m_arrOrder.GetSize()) return 0;
    // A copy, so that the dialogs below can run without holding the order lock.
    image = m_arrOrder[index];
  }
  if (batch == REPRICE_NUMBER_BATCH) {
    CDlgFourValues dlg(this);
    dlg.m_strCaption = "补批号";
    dlg.m_astrLabel[0] = "起始委托号";
    dlg.m_astrLabel[1] = "最末委托号";
    dlg.m_anValue[0] = image.orderNo;
    if (dlg.DoModal() != IDOK || dlg.m_anValue[0] <= 0 || dlg.m_anValue[1] <= 0) return 0;
    // Taken after the dialog is accepted, so a dismissed one uses up no number.
    const int32_t number = g_nBatchSeq;
    g_nBatchSeq += 2;
    CSingleLock lock(&m_mutexOrder, TRUE);
    for (int i = 0; i < m_arrOrder.GetSize(); ++i) {
      ST_WtOrder& o = m_arrOrder[i];
      if (o.orderNo >= dlg.m_anValue[0] && o.orderNo <= dlg.m_anValue[1]) o.batchNo = number;
    }
    lock.Unlock();
    m_orders.MarkOrdersDirty();
    m_notify.PostRefresh(TRADE_TAB_ORDERS);
    return 1;
  }
  // Error orders get no cancel button: the loop below skips them when only cancelling.
  const bool error = image.status == WT_ST_ERROR;
  CString price;
  price.Format("%.*f", image.decimals, image.price);
  CDlgInputValue dlg(batch != 0 ? "按批号改价下单" : "改价下单", "新价格:", 0, this);
  dlg.m_bTextMode = true;
  dlg.m_strText = price;
  if (error) {
    dlg.m_strSecondLine = batch != 0 ? "本批号的错误单改价下单" : "错误单改价下单";
  } else if (batch != 0) {
    int ordered = 0, filled = 0;
    // The lock lives in this block only and is released before the dialog opens.
    CSingleLock lock(&m_mutexOrder, TRUE);
    for (int i = 0; i < m_arrOrder.GetSize(); ++i) {
      if (m_arrOrder[i].batchNo != batch) continue;
      ordered += m_arrOrder[i].qty;
      filled += m_arrOrder[i].filledQty;
    }
    dlg.m_strSecondLine.Format("本批 共委托:%d手  成交:%d手", ordered, filled);
    dlg.m_bShowCancelOrder = true;
  } else {
    dlg.m_strSecondLine = "原委托单未成交手数作为新单手数";
    dlg.m_bShowCancelOrder = true;
  }
  if (dlg.DoModal() != IDOK) return 0;
  const bool cancelOnly = dlg.m_bCancelOrderPressed;
  double fresh = 0;
  if (!cancelOnly && (!ParseOrderPrice(dlg.m_strText, &fresh) || !(fresh > 0))) {
    MessageBox("委托价格输入有误!", nullptr, MB_OK);
    return 0;
  }
  int n = 0;
  // The account lock is taken before the order lock. Other code that nests the two must keep this
  // order, or two threads can block each other.
  CSingleLock accounts(&m_mutexAccount, TRUE);
  CSingleLock lock(&m_mutexOrder, TRUE);
  // Reissues and cancels may append: the count is read again each step, and only the orders
  // there before are visited.
  const int count = m_arrOrder.GetSize();
  for (int i = 0; i < count && i < m_arrOrder.GetSize(); ++i) {
    ST_WtOrder& o = m_arrOrder[i];
    if (batch != 0 ? o.batchNo != batch : i != index) continue;
    // Only orders with an unfilled rest are touched: 10 ordered and 4 filled leaves 6, while a
    // full fill is passed over.
    if (o.qty - o.filledQty <= 0) continue;
    if (o.status == WT_ST_ERROR) {
      if (cancelOnly) continue;
      // An error order is reissued at once at the new price. The price must be stored first, and o
      // is not used after the call, since an append may move the array.
      o.repricePrice = fresh;
      ReissueRemainder(*this, i, &m_orders);
      ++n;
    } else if (!IsFinalWtStatus(o.status)) {
      if (!cancelOnly) {
        // A live order is only cancelled here; no new one is sent. The price and the flag are set
        // before the cancel goes out, so they are in place when its outcome is handled.
        o.repricePrice = fresh;
        o.flagsA |= WT_A_REPRICE_REST;
      }
      m_orders.CancelOrder(m_arrOrder[i], true);
      ++n;
    }
  }
  lock.Unlock();
  accounts.Unlock();
  m_orders.MarkOrdersDirty();
  m_notify.PostRefresh(TRADE_TAB_ORDERS);
  return n;
}

// Asks once for the whole quantity, then sends up to three orders. Returns 2 when a plain close
// was among them, 3 when a close-today was but no plain close, 1 when all of it opened, and 0 when
// it stopped. Parts sent before a failed one stay sent.
int CTradeBar::SendQuickOrder(CDlgQuickOrder& bar) {
  ST_TradeAccount* account = bar.Account();
  if (account == nullptr || bar.m_pCodeRec == nullptr || bar.m_nQuantity < 1) return 0;
  // Copied by value, because the confirmation runs before the orders go and each part looks the
  // account up again by this key.
  const ST_AccountKey accountKey{account->slot, account->accountId};
  if (!AccountHasTradingCode(*account, static_cast<char>(bar.m_key.market))) {
    m_ring.ShowMessage("该帐户无交易编码! 如帐户分组中某帐户新开通交易编码,需重新建立分组!");
    return 0;
  }
  if (!account->IsCtp() && CheckLink(account) != LINK_OK) {
    m_ring.ShowMessage("断线, 不能委托!");
    return 0;
  }
  const bool sell = bar.m_nDirection == 1;
  char text[160];
  std::snprintf(text, sizeof text, "合约: %s   操作: %s\r\n价格: %.2f  手数:%d", static_cast<const char*>(bar.m_strContract),
                sell ? "卖" : "买", bar.m_dPrice, bar.m_nQuantity);
  if (!Confirm("确认", text, "确认")) return 0;
  // Selling closes longs and buying closes shorts. The pointers refer to the bar's own counts,
  // which QuickOrderParts lowers in place.
  int* closable = sell ? &bar.m_nLongClosable : &bar.m_nShortClosable;
  int* today = sell ? &bar.m_nLongToday : &bar.m_nShortToday;
  const ST_QuickOrderParts parts = QuickOrderParts(sell, bar.m_nQuantity, closable, today);
  int result = 1;
  for (int i = 0; i < 3; ++i) {
    if (parts.part[i].hands <= 0) continue;
    ST_WtOrder order;
    order.followUp = -1;
    order.key = bar.m_key;
    order.key.selector = 0;
    order.accountId = accountKey.id;
    order.exchange = static_cast<char>(bar.m_key.market);
    std::snprintf(order.instrument, sizeof order.instrument, "%s", static_cast<const char*>(bar.m_strContract));
    order.decimals = bar.m_nDecimals;
    order.flags = static_cast<uint8_t>(parts.part[i].flags | (bar.m_nHedge != 0 ? 0 : WT_HEDGE));
    order.price = bar.m_dPrice;
    order.qty = parts.part[i].hands;
    if (!SendOneClick(order, accountKey)) return 0;
    if (i == 1) result = 2;
    else if (i == 0 && result != 2) result = 3;
  }
  return result;
}
