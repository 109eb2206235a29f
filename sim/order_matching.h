// The simulated peers' one matching engine: per account a book of orders in price-time order
// against the quotes of the market, fills up to the opposite volume, FAK and FOK, refusals with
// their reasons, and the positions and funds the fills leave at each contract's multiplier.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/market_model.h"

namespace sim {

class StateReader;
class StateWriter;

// A contract as the peers trade it: its live best prices and volumes, limits, tick and multiplier.
struct GatewayQuote {
  char exchange;
  std::string instrument;
  double bid;
  double ask;
  double tick = 1;
  int32_t multiplier = 10;
  int32_t bidVolume = 100;
  int32_t askVolume = 100;
  double lowerLimit = 0;  // 0: 10 % below the bid
  double upperLimit = 0;  // 0: 10 % above the ask
  double marginRatio = 0.1;
};

// The fixed contracts of the peers when no market is given: one per exchange.
std::vector<GatewayQuote> DefaultGatewayQuotes();

// The margin per unit of contract value an exchange's contracts ask, near what the exchanges set.
double ExchangeMarginRatio(char exchange);

// Every futures contract of the market at its live best prices, volumes and limits, with its
// variety's tick, contract size and its exchange's margin ratio; the exchange code is the
// contract's market byte.
std::vector<GatewayQuote> MarketQuotes(const CSimMarket& market);

// The quote table the engine trades on: the market's contracts, or a fixed list.
class QuoteTable {
 public:
  explicit QuoteTable(std::vector<GatewayQuote> quotes = {});
  const GatewayQuote* Find(char exchange, const std::string& instrument) const;
  // Any exchange: the CTP answers that name an instrument alone.
  const GatewayQuote* FindInstrument(const std::string& instrument) const;
  // A market step: the contract's new best prices and volumes (unknown contracts are added).
  void Set(const GatewayQuote& quote);
  const std::vector<GatewayQuote>& All() const { return quotes_; }

 private:
  std::vector<GatewayQuote> quotes_;
  std::map<std::string, size_t> index_;  // exchange and instrument
};

// The limits every book keeps.
inline constexpr int kMaxOrderHands = 1000;
inline constexpr size_t kMaxWorkingOrders = 10000;
inline constexpr size_t kMaxBookRecords = 100000;

enum class Offset : uint8_t { Open, Close, CloseToday };
enum class TimeCondition : uint8_t { Day, Fak, Fok };

struct OrderRequest {
  char exchange = 0;
  std::string instrument;
  bool sell = false;
  Offset offset = Offset::Open;
  bool hedge = false;
  double price = 0;  // 0: at the opposite price, filled or cancelled at once
  int32_t quantity = 0;
  TimeCondition condition = TimeCondition::Day;
};

// Order states as the gateway's records spell them.
inline constexpr char kWorking = 'a';
inline constexpr char kPartFilled = 'p';
inline constexpr char kFilled = 'c';
inline constexpr char kCancelled = 'd';
inline constexpr char kPartCancelled = 'b';

struct EngineOrder {
  int32_t orderNo = 0;
  OrderRequest request;
  int32_t filled = 0;
  char state = kWorking;
  double lastFillPrice = 0;
  uint64_t arrival = 0;  // time priority
  int32_t Open() const { return request.quantity - filled; }
  bool IsWorking() const { return state == kWorking || state == kPartFilled; }
};

struct EngineFill {
  int32_t tradeNo = 0;
  int32_t orderNo = 0;
  double price = 0;
  int32_t quantity = 0;
};

struct EnginePosition {
  char exchange = 0;
  std::string instrument;
  bool shortSide = false;
  int32_t position = 0;
  int32_t today = 0;
  double openCost = 0;  // sum of price x hands still held
  int32_t Older() const { return position - today; }
  double OpenPrice() const { return position > 0 ? openCost / position : 0; }
};

struct EngineFunds {
  double balance = 0;        // at the start of the day
  double closeProfit = 0;
  double positionProfit = 0;
  double margin = 0;
  double frozenMargin = 0;
  double available = 0;
  double equity = 0;
};

// What one call did: the orders it changed and the fills it made, in order.
struct EngineEvents {
  std::vector<int32_t> changed;
  std::vector<EngineFill> fills;
};

class OrderBook {
 public:
  // The quotes outlive the book; order and trade numbers come from the counters, shared by all
  // books of a peer.
  OrderBook(const QuoteTable* quotes, double balance, int32_t* nextOrderNo, int32_t* nextTradeNo);

  // The refusal's reason, or none with the new order's number in *orderNo and what it did.
  std::optional<std::string> Insert(const OrderRequest& request, int32_t* orderNo, EngineEvents* events);
  // The refusal's reason, or none: the order's rest is cancelled.
  std::optional<std::string> Cancel(int32_t orderNo, EngineEvents* events);
  // Matches the working orders against the quotes as they stand now, best price first, then time.
  void Step(EngineEvents* events);
  // The book's day as bytes of a state file, and back; Load refuses a damaged or oversized image
  // and leaves the book as it was.
  void Save(StateWriter& out) const;
  bool Load(StateReader& in);
  // A position held before the day (today false) or opened today, at that price.
  void Seed(const GatewayQuote& quote, bool shortSide, int32_t hands, bool today, double price);

  const EngineOrder* Order(int32_t orderNo) const;
  const std::vector<EngineOrder>& Orders() const { return orders_; }
  const std::vector<EngineFill>& Fills() const { return fills_; }
  const std::vector<EnginePosition>& Positions() const { return positions_; }
  EngineFunds Funds() const;
  // Money moved in (positive) or out by bank transfers today, in the equity and the available funds.
  void SetCashMoved(double net) { cashMoved_ = net; }
  // Hands an opening order at that price could have with the funds available now.
  int32_t MaxOpenHands(const GatewayQuote& quote, double price) const;
  // Hands of that side that a close (or close-today) may still take, working closes deducted.
  int32_t Closable(const OrderRequest& request) const;

 private:
  std::optional<std::string> Check(const OrderRequest& request, const GatewayQuote& quote) const;
  // Fills the order against what the opposite side has left this step; the hands filled.
  int32_t MatchOrder(EngineOrder& order, const GatewayQuote& quote, EngineEvents* events);
  void ApplyFill(EngineOrder& order, const GatewayQuote& quote, double price, int32_t hands, EngineEvents* events);
  EnginePosition& PositionOf(char exchange, const std::string& instrument, bool shortSide);
  int32_t& Taken(const GatewayQuote& quote, bool sell);
  double OrderMargin(const EngineOrder& order, const GatewayQuote& quote) const;

  const QuoteTable* quotes_;
  double balance_;
  double closeProfit_ = 0;
  double cashMoved_ = 0;
  int32_t* nextOrderNo_;
  int32_t* nextTradeNo_;
  uint64_t arrivals_ = 0;
  std::vector<EngineOrder> orders_;
  std::vector<EngineFill> fills_;
  std::vector<EnginePosition> positions_;
  // Hands already taken from each contract's bid and ask since the last step.
  std::map<std::string, int32_t> taken_;
};

// Exchanges without market orders: SHFE and INE.
constexpr bool RefusesMarketOrders(char exchange) { return exchange == '0' || exchange == '3'; }
// Exchanges that tell close-today from close: SHFE and INE.
constexpr bool KnowsCloseToday(char exchange) { return exchange == '0' || exchange == '3'; }

}  // namespace sim
