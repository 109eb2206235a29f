/*
 * Turns order requests into fills, positions and funds against quoted best prices. Insert finds
 * the quote, runs Check, numbers the order and tries MatchOrder at once; an order that still works
 * waits in orders_ until Step clears taken_ and matches again. A fill passes through ApplyFill,
 * which moves the position and the closed profit that Funds and Closable read later. taken_ holds
 * the volume used up since the last Step, so several orders share one quoted volume. New quotes
 * have to be in the QuoteTable before Step for it to match on them.
 */
#include "sim/order_matching.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/day_state.h"

namespace sim {

namespace {

// A partly filled order keeps its fills and ends as kPartCancelled. Both end states fail
// IsWorking, so the order drops out of matching, frozen margin and the closable count.
void CancelRest(EngineOrder& o) { o.state = o.filled > 0 ? kPartCancelled : kCancelled; }

std::string KeyOf(char exchange, const std::string& instrument) { return std::string(1, exchange) + instrument; }

// A limit of 0 falls back to 10 % off the quote: a bid of 2800 gives 2520, an ask of 2801 gives
// 3081.1.
double LowerLimit(const GatewayQuote& q) { return q.lowerLimit > 0 ? q.lowerLimit : q.bid * 0.9; }
double UpperLimit(const GatewayQuote& q) { return q.upperLimit > 0 ? q.upperLimit : q.ask * 1.1; }

bool OnTick(double price, double tick) {
  if (tick <= 0) return true;
  const double steps = price / tick;
  // Dividing decimals leaves rounding noise, so 520.1 / 0.1 passes as 5201 steps if it is within a
  // millionth; 520.15 gives 5201.5 and fails.
  return std::fabs(steps - std::round(steps)) < 1e-6;
}

}  // namespace

std::vector<GatewayQuote> DefaultGatewayQuotes() {
  return {{'0', "cu2601", 72000, 72010, 10, 5},   {'1', "m2605", 2800, 2801, 1, 10},
          {'2', "SR601", 5500, 5501, 1, 10},      {'3', "sc2602", 520.0, 520.1, 0.1, 1000},
          {'5', "IF2601", 3800.0, 3800.2, 0.2, 300}};
}

double ExchangeMarginRatio(char exchange) {
  switch (exchange) {
    case '0': return 0.10;  // SHFE
    case '1': return 0.08;  // DCE
    case '2': return 0.07;  // CZCE
    case '3': return 0.12;  // INE
    case '5': return 0.12;  // CFFEX
    default: return 0.10;
  }
}

std::vector<GatewayQuote> MarketQuotes(const CSimMarket& market) {
  std::vector<GatewayQuote> out;
  const auto& series = market.Series();
  for (const SimContract& c : market.Contracts()) {
    const bool exchange = c.market == '0' || c.market == '1' || c.market == '2' || c.market == '3' || c.market == '5';
    if (!exchange || c.type != 1 || c.series < 0 || static_cast<size_t>(c.series) >= series.size()) continue;
    // Prices are stored as whole numbers: with one decimal the divisor is 10, and 5201 becomes
    // 520.1.
    double divisor = 1;
    for (int d = 0; d < c.decimals; ++d) divisor *= 10;
    GatewayQuote q{static_cast<char>(c.market), std::string(c.id, strnlen(c.id, sizeof c.id)), c.words[11] / divisor,
                   c.words[17] / divisor};
    q.tick = c.tick / divisor;
    q.multiplier = std::max(1, series[static_cast<size_t>(c.series)].lot);
    q.bidVolume = c.words[12];
    q.askVolume = c.words[18];
    q.upperLimit = c.words[19] / divisor;
    q.lowerLimit = c.words[21] / divisor;
    q.marginRatio = ExchangeMarginRatio(q.exchange);
    out.push_back(q);
  }
  return out;
}

QuoteTable::QuoteTable(std::vector<GatewayQuote> quotes) {
  for (const GatewayQuote& q : quotes) Set(q);
}

const GatewayQuote* QuoteTable::Find(char exchange, const std::string& instrument) const {
  const auto found = index_.find(KeyOf(exchange, instrument));
  return found == index_.end() ? nullptr : &quotes_[found->second];
}

const GatewayQuote* QuoteTable::FindInstrument(const std::string& instrument) const {
  for (const GatewayQuote& q : quotes_)
    if (q.instrument == instrument) return &q;
  return nullptr;
}

void QuoteTable::Set(const GatewayQuote& quote) {
  // emplace leaves an existing key alone and returns its slot, so a known contract is overwritten
  // in place. Slots are never removed, which keeps the indexes valid, but adding a contract can
  // move the vector and invalidate pointers from Find.
  const auto [at, added] = index_.emplace(KeyOf(quote.exchange, quote.instrument), quotes_.size());
  if (added) quotes_.push_back(quote);
  else quotes_[at->second] = quote;
}

OrderBook::OrderBook(const QuoteTable* quotes, double balance, int32_t* nextOrderNo, int32_t* nextTradeNo)
    : quotes_(quotes), balance_(balance), nextOrderNo_(nextOrderNo), nextTradeNo_(nextTradeNo) {}

const EngineOrder* OrderBook::Order(int32_t orderNo) const {
  for (const EngineOrder& o : orders_)
    if (o.orderNo == orderNo) return &o;
  return nullptr;
}

// Creates an empty position on first use. The reference lasts only until the next position is
// added. A position closed to zero stays in the list and is reused.
EnginePosition& OrderBook::PositionOf(char exchange, const std::string& instrument, bool shortSide) {
  for (EnginePosition& p : positions_)
    if (p.exchange == exchange && p.instrument == instrument && p.shortSide == shortSide) return p;
  EnginePosition p;
  p.exchange = exchange;
  p.instrument = instrument;
  p.shortSide = shortSide;
  positions_.push_back(p);
  return positions_.back();
}

int32_t& OrderBook::Taken(const GatewayQuote& quote, bool sell) {
  // A sell uses up the bid and a buy the ask, hence the suffix; a missing entry starts at 0.
  return taken_[KeyOf(quote.exchange, quote.instrument) + (sell ? "B" : "A")];
}

double OrderBook::OrderMargin(const EngineOrder& order, const GatewayQuote& quote) const {
  const double price = order.request.price > 0 ? order.request.price : (order.request.sell ? quote.bid : quote.ask);
  return order.Open() * price * quote.multiplier * quote.marginRatio;
}

int32_t OrderBook::Closable(const OrderRequest& request) const {
  // A sell closes the long side, a buy the short side.
  const bool shortSide = !request.sell;
  const EnginePosition* held = nullptr;
  for (const EnginePosition& p : positions_)
    if (p.exchange == request.exchange && p.instrument == request.instrument && p.shortSide == shortSide) held = &p;
  if (held == nullptr) return 0;
  const bool split = KnowsCloseToday(request.exchange);
  const bool today = request.offset == Offset::CloseToday;
  // Where the exchange splits closes, 10 held with 4 from today gives 4 for CloseToday and 6 for
  // Close; elsewhere all 10 count.
  int32_t closable = !split ? held->position : today ? held->today : held->Older();
  for (const EngineOrder& o : orders_) {
    if (!o.IsWorking() || o.request.offset == Offset::Open || o.request.sell != request.sell ||
        o.request.exchange != request.exchange || o.request.instrument != request.instrument)
      continue;
    // Working closes reserve their open hands. On a split exchange only those drawing on the same
    // part count: with 6 older hands and a working Close for 2, another Close may take 4.
    if (!split || (o.request.offset == Offset::CloseToday) == today) closable -= o.Open();
  }
  return std::max(closable, 0);
}

namespace {

constexpr uint32_t kMaxStateRecords = 100000;
constexpr uint32_t kMaxInstrument = 31;

#pragma pack(push, 1)
// One working or done order as the state file keeps it, its instrument beside it.
struct StoredOrder {
  // Packing fixes this record at 42 bytes without padding; changing a field or the order changes
  // the layout Load expects of existing files.
  int32_t orderNo;
  char exchange;
  uint8_t sell, offset, hedge, condition;
  double price;
  int32_t quantity, filled;
  char state;
  double lastFillPrice;
  uint64_t arrival;
};
struct StoredPosition {
  char exchange;
  uint8_t shortSide;
  int32_t position, today;
  double openCost;
};
#pragma pack(pop)

}  // namespace

// Load reads in exactly this order, so the two must change together. The instrument follows its
// record because its length varies.
void OrderBook::Save(StateWriter& out) const {
  out.Put(balance_);
  out.Put(closeProfit_);
  out.Put(arrivals_);
  out.Put(static_cast<uint32_t>(orders_.size()));
  for (const EngineOrder& o : orders_) {
    const OrderRequest& r = o.request;
    out.Put(StoredOrder{o.orderNo, r.exchange, r.sell, static_cast<uint8_t>(r.offset), r.hedge,
                        static_cast<uint8_t>(r.condition), r.price, r.quantity, o.filled, o.state, o.lastFillPrice,
                        o.arrival});
    out.PutString(r.instrument);
  }
  out.PutRecords(fills_);
  out.Put(static_cast<uint32_t>(positions_.size()));
  for (const EnginePosition& p : positions_) {
    out.Put(StoredPosition{p.exchange, p.shortSide, p.position, p.today, p.openCost});
    out.PutString(p.instrument);
  }
}

bool OrderBook::Load(StateReader& in) {
  // Everything is read into locals and moved to the members only after the last read has
  // succeeded, so an early return changes nothing in the book.
  double balance = 0, closeProfit = 0;
  uint64_t arrivals = 0;
  uint32_t n = 0;
  if (!in.Get(&balance) || !in.Get(&closeProfit) || !in.Get(&arrivals) ||
      !in.GetCount(&n, sizeof(StoredOrder), kMaxStateRecords))
    return false;
  std::vector<EngineOrder> orders(n);
  for (EngineOrder& o : orders) {
    StoredOrder s;
    // The range test must come before the casts below, as both enums have only the values 0 to 2.
    if (!in.Get(&s) || !in.GetString(&o.request.instrument, kMaxInstrument) || s.offset > 2 || s.condition > 2)
      return false;
    o.orderNo = s.orderNo;
    o.request.exchange = s.exchange;
    o.request.sell = s.sell != 0;
    o.request.offset = static_cast<Offset>(s.offset);
    o.request.hedge = s.hedge != 0;
    o.request.condition = static_cast<TimeCondition>(s.condition);
    o.request.price = s.price;
    o.request.quantity = s.quantity;
    o.filled = s.filled;
    o.state = s.state;
    o.lastFillPrice = s.lastFillPrice;
    o.arrival = s.arrival;
  }
  std::vector<EngineFill> fills;
  if (!in.GetRecords(&fills, kMaxStateRecords) || !in.GetCount(&n, sizeof(StoredPosition), kMaxStateRecords)) return false;
  std::vector<EnginePosition> positions(n);
  for (EnginePosition& p : positions) {
    StoredPosition s;
    if (!in.Get(&s) || !in.GetString(&p.instrument, kMaxInstrument)) return false;
    p.exchange = s.exchange;
    p.shortSide = s.shortSide != 0;
    p.position = s.position;
    p.today = s.today;
    p.openCost = s.openCost;
  }
  balance_ = balance;
  closeProfit_ = closeProfit;
  arrivals_ = arrivals;
  orders_ = std::move(orders);
  fills_ = std::move(fills);
  positions_ = std::move(positions);
  // Used volume is not in the image, so the first matches after a load see the full quoted
  // volumes.
  taken_.clear();
  return true;
}

EngineFunds OrderBook::Funds() const {
  EngineFunds f;
  f.balance = balance_;
  f.closeProfit = closeProfit_;
  for (const EnginePosition& p : positions_) {
    const GatewayQuote* q = quotes_->Find(p.exchange, p.instrument);
    if (q == nullptr || p.position == 0) continue;
    const double mark = p.shortSide ? q->ask : q->bid;
    // Margin follows the opening cost, not the mark: 2 hands of cu2601 bought at 72010, with
    // multiplier 5 and ratio 0.1, hold 72010. At a bid of 72000 they show a loss of 100.
    f.margin += p.openCost * q->multiplier * q->marginRatio;
    f.positionProfit += (p.shortSide ? p.openCost - mark * p.position : mark * p.position - p.openCost) * q->multiplier;
  }
  for (const EngineOrder& o : orders_) {
    if (!o.IsWorking() || o.request.offset != Offset::Open) continue;
    if (const GatewayQuote* q = quotes_->Find(o.request.exchange, o.request.instrument)) f.frozenMargin += OrderMargin(o, *q);
  }
  f.equity = f.balance + cashMoved_ + f.closeProfit + f.positionProfit;
  f.available = f.equity - f.margin - f.frozenMargin;
  return f;
}

int32_t OrderBook::MaxOpenHands(const GatewayQuote& quote, double price) const {
  const double perHand = price * quote.multiplier * quote.marginRatio;
  if (perHand <= 0) return 0;
  // Rounds down and stops at 0: 100000 available at 36005 per hand gives 2, and negative funds
  // give 0.
  return static_cast<int32_t>(std::max(0.0, std::floor(Funds().available / perHand)));
}

// The first test that fails supplies the reason, and the book is not changed. Price 0 means a
// market order, which passes the tick test and skips the limit band.
std::optional<std::string> OrderBook::Check(const OrderRequest& r, const GatewayQuote& q) const {
  if (r.quantity < 1 || r.quantity > kMaxOrderHands) return "委托数量错误";
  if (r.price == 0 && RefusesMarketOrders(r.exchange)) return "该交易所不支持市价委托";
  if (r.price < 0 || !OnTick(r.price, q.tick)) return "委托价格不是最小变动价位的整数倍";
  if (r.price != 0 && (r.price < LowerLimit(q) - 1e-9 || r.price > UpperLimit(q) + 1e-9)) return "委托价格超出涨跌停板";
  if (orders_.size() + fills_.size() >= kMaxBookRecords) return "委托记录已满";
  const size_t working = static_cast<size_t>(std::count_if(orders_.begin(), orders_.end(),
                                                           [](const EngineOrder& o) { return o.IsWorking(); }));
  if (working >= kMaxWorkingOrders) return "未成交委托过多";
  if (r.offset != Offset::Open) {
    if (Closable(r) < r.quantity) return "可平仓位不足";
  } else {
    // The probe has nothing filled, so OrderMargin covers the whole quantity, by the same rule
    // Funds uses for frozen margin.
    EngineOrder probe;
    probe.request = r;
    if (OrderMargin(probe, q) > Funds().available) return "可用资金不足";
  }
  return std::nullopt;
}

std::optional<std::string> OrderBook::Insert(const OrderRequest& request, int32_t* orderNo, EngineEvents* events) {
  const GatewayQuote* q = quotes_->Find(request.exchange, request.instrument);
  if (q == nullptr) return "合约代码错误";
  if (auto why = Check(request, *q)) return why;
  EngineOrder o;
  // Numbered only after Check has passed, so a refused request uses no number from the shared
  // counter.
  o.orderNo = (*nextOrderNo_)++;
  o.request = request;
  o.arrival = ++arrivals_;
  orders_.push_back(o);
  *orderNo = o.orderNo;
  EngineOrder& placed = orders_.back();
  // Market, FAK and FOK orders may not rest; what the first match leaves open is cancelled below.
  const bool immediate = request.price == 0 || request.condition != TimeCondition::Day;
  if (request.condition == TimeCondition::Fok) {
    // FOK is decided before any fill, since nothing here takes a fill back. With 100 on the ask
    // and 30 taken, a buy of 80 finds 70 and is cancelled whole, yet it keeps its number and is
    // not a refusal.
    const int32_t room = (request.sell ? q->bidVolume : q->askVolume) - Taken(*q, request.sell);
    const bool crosses = request.price == 0 || (request.sell ? request.price <= q->bid : request.price >= q->ask);
    if (!crosses || room < request.quantity) {
      CancelRest(placed);
      events->changed.push_back(placed.orderNo);
      return std::nullopt;
    }
  }
  // An order that only starts working is told by its insert answer alone.
  const bool filled = MatchOrder(placed, *q, events) > 0;
  if (immediate && placed.IsWorking()) CancelRest(placed);
  if (filled || !placed.IsWorking()) events->changed.push_back(placed.orderNo);
  return std::nullopt;
}

int32_t OrderBook::MatchOrder(EngineOrder& order, const GatewayQuote& quote, EngineEvents* events) {
  const bool sell = order.request.sell;
  const double opposite = sell ? quote.bid : quote.ask;
  if (opposite <= 0) return 0;
  if (order.request.price != 0 && (sell ? order.request.price > opposite : order.request.price < opposite)) return 0;
  int32_t& taken = Taken(quote, sell);
  // Room can drop below 0 when the quoted volume has shrunk since hands were taken; the test on
  // hands catches that.
  const int32_t room = (sell ? quote.bidVolume : quote.askVolume) - taken;
  const int32_t hands = std::min(room, order.Open());
  if (hands <= 0) return 0;
  taken += hands;
  // Fills at the quote, not at the order's own limit: a buy at 2805 against an ask of 2801 pays
  // 2801.
  ApplyFill(order, quote, opposite, hands, events);
  return hands;
}

void OrderBook::ApplyFill(EngineOrder& order, const GatewayQuote& quote, double price, int32_t hands,
                          EngineEvents* events) {
  const OrderRequest& r = order.request;
  order.filled += hands;
  order.lastFillPrice = price;
  order.state = order.Open() == 0 ? kFilled : kPartFilled;
  if (r.offset == Offset::Open) {
    EnginePosition& p = PositionOf(r.exchange, r.instrument, r.sell);
    p.position += hands;
    p.today += hands;
    p.openCost += price * hands;
  } else {
    EnginePosition& p = PositionOf(r.exchange, r.instrument, !r.sell);
    // Exchanges that know close-today take what the order names; the others take today's first.
    const int32_t fromToday = KnowsCloseToday(r.exchange) ? (r.offset == Offset::CloseToday ? hands : 0)
                                                          : std::min(hands, p.today);
    // The average is taken before the position changes, because OpenPrice divides by it. Selling 1
    // of 3 hands bought at 2801 for 2800, multiplier 10, books -10 and leaves an openCost of 5602.
    const double average = p.OpenPrice();
    p.today -= fromToday;
    p.position -= hands;
    p.openCost = p.position > 0 ? average * p.position : 0;
    closeProfit_ += (p.shortSide ? average - price : price - average) * hands * quote.multiplier;
  }
  EngineFill fill{(*nextTradeNo_)++, order.orderNo, price, hands};
  fills_.push_back(fill);
  events->fills.push_back(fill);
}

std::optional<std::string> OrderBook::Cancel(int32_t orderNo, EngineEvents* events) {
  for (EngineOrder& o : orders_) {
    if (o.orderNo != orderNo) continue;
    if (!o.IsWorking()) return "撤单失败: 委托不可撤";
    CancelRest(o);
    events->changed.push_back(o.orderNo);
    return std::nullopt;
  }
  return "撤单失败: 委托不存在";
}

void OrderBook::Step(EngineEvents* events) {
  // Each step offers the full quoted volumes again; without this, hands taken earlier would still
  // count against the new quotes.
  taken_.clear();
  // Sorting pointers leaves orders_ itself in arrival order. They stay valid because MatchOrder
  // never adds to orders_.
  std::vector<EngineOrder*> queue;
  for (EngineOrder& o : orders_)
    if (o.IsWorking()) queue.push_back(&o);
  // Price first (the highest buy, the lowest sell), then arrival.
  std::stable_sort(queue.begin(), queue.end(), [](const EngineOrder* a, const EngineOrder* b) {
    if (a->request.sell != b->request.sell) return a->request.sell < b->request.sell;
    if (a->request.price != b->request.price)
      return a->request.sell ? a->request.price < b->request.price : a->request.price > b->request.price;
    return a->arrival < b->arrival;
  });
  for (EngineOrder* o : queue) {
    const GatewayQuote* q = quotes_->Find(o->request.exchange, o->request.instrument);
    // Orders earlier in the queue use the volume first: with 100 on the ask, buys of 60 at 2803
    // and 70 at 2802 get 60 and 40. An order without a fill is not reported.
    if (q != nullptr && MatchOrder(*o, *q, events) > 0) events->changed.push_back(o->orderNo);
  }
}

void OrderBook::Seed(const GatewayQuote& quote, bool shortSide, int32_t hands, bool today, double price) {
  EnginePosition& p = PositionOf(quote.exchange, quote.instrument, shortSide);
  p.position += hands;
  if (today) p.today += hands;
  p.openCost += price * hands;
}

}  // namespace sim
