// What a CTP order return or fill does to the account's own positions and funds: CTP pushes no
// position changes, so hands frozen, margins taken and released and close profits are kept here
// until the next queries bring the front's figures.
#include <algorithm>
#include <cstring>

#include "core/messages.h"
#include "trade/session/sfit_book.h"
#include "trade/session/sfit_session.h"

namespace {

// The side a closing order closes: a sell closes the long side.
struct Side {
  int32_t* qty;
  int32_t* today;
  int32_t* frozen;
  int32_t* todayFrozen;
  double* holdAvg;
  double* oldHoldAvg;
  double* todayOpenAvg;
};

// The fields are packed: pointers into the record are taken as the bytes they are.
template <typename T>
T Read(const T* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
void Write(T* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

Side SideOf(ST_CcPosition& p, bool longSide) {
  if (longSide)
    return {&p.longQty, &p.longToday, &p.longFrozen, &p.longTodayFrozen, &p.longHoldAvg, &p.longOldHoldAvg,
            &p.longTodayOpenAvg};
  return {&p.shortQty, &p.shortToday, &p.shortFrozen, &p.shortTodayFrozen, &p.shortHoldAvg, &p.shortOldHoldAvg,
          &p.shortTodayOpenAvg};
}

// Takes n off a count, never below 0; true when it had to stop at 0.
bool TakeOff(int32_t* field, int32_t n) {
  const int32_t v = Read(field) - n;
  Write(field, std::max(0, v));
  return v < 0;
}

double Averaged(double oldAvg, int32_t oldQty, double price, int32_t hands) {
  const int32_t total = oldQty + hands;
  return total > 0 ? (oldQty * oldAvg + hands * price) / total : 0;
}

bool IsAcceptedStatus(char s) { return s == WT_ST_QUEUED || s == WT_ST_REPORT_UNKNOWN || s == WT_ST_REPORTING; }
bool IsEndedStatus(char s) {
  return s == WT_ST_PART_CANCELLED || s == WT_ST_CANCELLED || s == WT_ST_SYSTEM_CANCELLED || s == WT_ST_EXCHANGE_REFUSED;
}

}  // namespace

int SfitBook::UpdateOrderFromSfit(uint16_t accountId, int orderIndex, int hands) {
  CSfitSession* session = nullptr;
  // What cannot be kept here ends early; the funds are asked again all the same.
  const int result = [&] {
    int bits = 0;
    CRankedHold accounts(store_->m_mutexAccount);
    ST_TradeAccount* a = nullptr;
    for (int i = 0; i < store_->m_arrAccount.GetSize() && a == nullptr; ++i)
      if (store_->m_arrAccount[i].accountId == accountId) a = &store_->m_arrAccount[i];
    if (a == nullptr) return SFIT_BOOK_CLAMPED | SFIT_BOOK_ASK_FUNDS;
    session = a->session;
    CRankedHold positions(store_->m_mutexPosition);
    // The order's own fields are written under its lock too, taken after the position lock.
    CRankedHold orders(store_->m_mutexOrder);
    if (orderIndex < 0 || orderIndex >= store_->m_arrOrder.GetSize()) return SFIT_BOOK_CLAMPED | SFIT_BOOK_ASK_FUNDS;
    ST_WtOrder& o = store_->m_arrOrder[orderIndex];
    const bool closing = !IsOpenFlags(o.flags);
    const bool sell = (o.flags & WT_SELL) != 0;
    ST_CcPosition* p = nullptr;
    for (int i = 0; i < store_->m_arrPosition.GetSize() && p == nullptr; ++i) {
      ST_CcPosition& q = store_->m_arrPosition[i];
      if (q.accountId == accountId && std::memcmp(&q.key, &o.key, 7) == 0) p = &q;
    }
    if (p == nullptr && closing) return SFIT_BOOK_CLAMPED | SFIT_BOOK_ASK_FUNDS;
    if (p == nullptr && hands >= 1) {
      p = store_->InsertPosition(a->slot);
      p->key = o.key;
      p->slot = a->slot;
      p->accountId = accountId;
      p->exchange = o.exchange;
      std::memcpy(p->instrument, o.instrument, sizeof p->instrument);
    }
    SfitContract c{};
    const ST_MarginRatio* ratio = FindMarginRatio(a->marginRatios, o.key);
    if (!a->IsCtp() || ratio == nullptr || !lookup_(o.exchange, o.instrument, &c) || c.multiplier <= 0)
      return SFIT_BOOK_CLAMPED | SFIT_BOOK_ASK_FUNDS;
    const double mult = c.multiplier;
    const double marginRatio = ratio->ratio;
    ST_GwFundsRec& f = a->funds;
    const bool todayRule = IsCloseTodayExchange(o.exchange);
    if (hands >= 1 && !closing) {
      const double share = o.qty > 0 ? hands * o.frozenMargin / o.qty : 0;
      f.margin += share;
      f.frozenMargin -= share;
      const double price = o.fillPrice;
      Side s = SideOf(*p, !sell);
      const int32_t qty = Read(s.qty);
      const int32_t today = Read(s.today);
      Write(s.holdAvg, Averaged(Read(s.holdAvg), qty, price, hands));
      double* openAvg = sell ? &p->shortOpenAvg : &p->longOpenAvg;
      Write(openAvg, Averaged(Read(openAvg), qty, price, hands));
      Write(s.todayOpenAvg, Averaged(Read(s.todayOpenAvg), today, price, hands));
      Write(s.qty, qty + hands);
      Write(s.today, today + hands);
      o.bookFlags |= WT_BOOK_FILL_APPLIED;
    } else if (hands >= 1) {
      const double price = o.fillPrice;
      Side s = SideOf(*p, sell);
      const double released = hands * mult * Read(s.holdAvg) * marginRatio;
      bool clamped = TakeOff(s.frozen, hands);
      clamped = TakeOff(s.qty, hands) || clamped;
      const int32_t todayBefore = Read(s.today);
      int32_t todayPart;
      if (todayRule) {
        todayPart = (o.flags & WT_CLOSE_TODAY) ? hands : 0;
        if (todayPart > 0) {
          clamped = TakeOff(s.todayFrozen, hands) || clamped;
          clamped = TakeOff(s.today, hands) || clamped;
        }
      } else {
        // Today's hands go first; the count stopping at 0 there is the rule, not an error.
        todayPart = std::min(hands, todayBefore);
        TakeOff(s.today, hands);
        TakeOff(s.todayFrozen, hands);
      }
      const int32_t rest = hands - todayPart;
      const double direction = sell ? 1 : -1;  // a long gains as the price rises
      const double profit = direction * (todayPart * mult * (price - Read(s.todayOpenAvg)) +
                                         rest * mult * (price - Read(s.oldHoldAvg)));
      f.available += profit + released;
      f.margin -= released;
      f.equity += profit;
      f.closeProfit += profit;
      o.bookFlags |= WT_BOOK_FILL_APPLIED;
      if (clamped) bits |= SFIT_BOOK_CLAMPED;
    } else if (o.price == 0) {
      return SFIT_BOOK_ASK_FUNDS;
    } else {
      const int32_t open = o.qty - o.filledQty;
      o.openQty = open;
      if (IsAcceptedStatus(o.status) && !(o.bookFlags & WT_BOOK_FROZEN)) {
        if (closing) {
          Side s = SideOf(*p, sell);
          Write(s.frozen, Read(s.frozen) + o.qty);
          if (!todayRule || (o.flags & WT_CLOSE_TODAY)) Write(s.todayFrozen, Read(s.todayFrozen) + o.qty);
        } else {
          o.frozenMargin = mult * o.qty * marginRatio * o.price;
          f.available -= o.frozenMargin;
          f.frozenMargin += o.frozenMargin;
        }
        o.bookFlags |= WT_BOOK_FROZEN;
      } else if (IsEndedStatus(o.status) && !(o.bookFlags & WT_BOOK_RELEASED)) {
        if (closing) {
          Side s = SideOf(*p, sell);
          bool clamped = TakeOff(s.frozen, open);
          if (!todayRule || (o.flags & WT_CLOSE_TODAY)) clamped = TakeOff(s.todayFrozen, open) || clamped;
          if (clamped) bits |= SFIT_BOOK_CLAMPED;
        } else if (o.qty > 0) {
          const double back = open * o.frozenMargin / o.qty;
          f.frozenMargin -= back;
          f.available += back;
        }
        o.bookFlags |= WT_BOOK_RELEASED;
      }
    }
    return bits;
  }();
  if (!(result & SFIT_BOOK_CLAMPED) && session != nullptr)
    Notify(TN_POSITIONS_DONE, reinterpret_cast<LPARAM>(session->Spi()));
  if ((result & SFIT_BOOK_ASK_FUNDS) && session != nullptr) session->Spi()->SendQryTradingAccount();
  return result;
}
