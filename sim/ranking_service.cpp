/*
 * Turns a 19-byte ranking request into reply packets. AnswerRankingPage checks the size, then
 * passes the request to AnswerWindow, which cuts one window out of one ranking, or to
 * AnswerPanels, which builds a reply for each kind bit asked. Both take their order from Ranked,
 * which keys the stocks of a category by FigureOf and sorts them; RankCategory gives out the same
 * order without packets. The five-minute change reads CSimMinutePrices, so Observe has to run as
 * the quote clock moves; until its first call the previous close stands in.
 */
#include "sim/ranking_service.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/quote_fields.h"
#include "platform/afx/bytes.h"
#include "sim/report_service.h"

namespace {

// The server's copy of the column file holds a column per field of the terminal, at its number.
constexpr uint8_t Column(int field) { return static_cast<uint8_t>(field); }

// Indexes into a stock's words for two raw figures that a window entry carries beside the ranked
// one.
constexpr int kWordVolume = 9;
constexpr int kWordAmount = 10;

struct RankOrder {
  enum Figure { kChangeToday, kChangeFive, kAmplitudeToday, kVolume, kVolumeRatioToday, kMoneyFlow, kImbalanceToday,
                kAmount } figure;
  bool ascending;
};

// The panels' kind bits in bit order.
constexpr RankOrder kPanelOrders[SIM_PANEL_KINDS] = {
    {RankOrder::kChangeToday, false},    {RankOrder::kChangeToday, true},     {RankOrder::kChangeFive, false},
    {RankOrder::kChangeFive, true},      {RankOrder::kImbalanceToday, false}, {RankOrder::kImbalanceToday, true},
    {RankOrder::kAmplitudeToday, false}, {RankOrder::kVolumeRatioToday, false}, {RankOrder::kAmount, false},
};

// The kind bit counts only for SIM_RANK_PANELS and must be exactly one bit: 4 gives
// kPanelOrders[2], while 5 equals no single bit and fails. Types without a case, such as 0x0805,
// fail too, and out is then left as it was.
bool OrderOf(uint16_t type, int kindBit, RankOrder* out) {
  switch (type) {
    case 0x0801: *out = {RankOrder::kChangeToday, false}; return true;
    case 0x0802: *out = {RankOrder::kAmplitudeToday, false}; return true;
    case 0x0803: *out = {RankOrder::kVolumeRatioToday, false}; return true;
    case 0x0804: *out = {RankOrder::kVolume, false}; return true;
    case 0x0808: *out = {RankOrder::kMoneyFlow, false}; return true;
    case 0x0809: *out = {RankOrder::kImbalanceToday, false}; return true;
    case SIM_RANK_PANELS:
      for (int b = 0; b < SIM_PANEL_KINDS; ++b) {
        if (kindBit != (1 << b)) continue;
        *out = kPanelOrders[b];
        return true;
      }
      return false;
    default: return false;
  }
}

// s is an index into Stocks(). Figures taken through SimRankValue already have the column's
// restriction and price unit applied.
long double FigureOf(const CSimMarket& m, const CSimMinutePrices& minutes, int s, RankOrder::Figure f) {
  const int row = SIM_ROW_STOCK + s;
  switch (f) {
    case RankOrder::kChangeToday: return SimRankValue(m, row, Column(FIELD_CHANGE_PERCENT));
    case RankOrder::kChangeFive: {
      const long double last = m.Stocks()[static_cast<size_t>(s)].words[8];
      const long double before = minutes.FiveMinutesAgo(m, s);
      // A fraction, not a percentage: 1050 against 1000 gives 0.05. Both prices are in the same
      // stock's raw unit, so it cancels out. Without a last price the result is 0 rather than a
      // fall of 100 percent.
      return last != 0 && before != 0 ? (last - before) / before : 0;
    }
    case RankOrder::kAmplitudeToday: return SimRankValue(m, row, Column(FIELD_AMPLITUDE));
    case RankOrder::kVolume: return SimRankValue(m, row, Column(FIELD_VOLUME));
    case RankOrder::kVolumeRatioToday: return SimRankValue(m, row, Column(FIELD_VOLUME_RATIO));
    case RankOrder::kMoneyFlow:
      // Negative when selling outweighs buying, so such stocks come last in the descending order.
      return SimRankValue(m, row, Column(FIELD_BIG_BUY_AMOUNT)) - SimRankValue(m, row, Column(FIELD_BIG_SELL_AMOUNT));
    case RankOrder::kImbalanceToday: return SimRankValue(m, row, Column(FIELD_ORDER_RATIO));
    case RankOrder::kAmount: return SimRankValue(m, row, Column(FIELD_AMOUNT));
  }
  return 0;
}

std::vector<std::pair<long double, int>> Ranked(const CSimMarket& m, const CSimMinutePrices& minutes, uint8_t category,
                                                const RankOrder& order) {
  std::vector<std::pair<long double, int>> keyed;
  const auto& stocks = m.Stocks();
  for (size_t s = 0; s < stocks.size(); ++s) {
    const uint8_t market = stocks[s].market;
    // Category 0x02 takes in markets 0x12 and 0x22, while 0x12 takes in only itself.
    const bool in = category < 0x10 ? (market == (category | 0x10) || market == (category | 0x20)) : market == category;
    if (in) keyed.emplace_back(FigureOf(m, minutes, static_cast<int>(s), order.figure), static_cast<int>(s));
  }
  // Stocks with equal figures keep their Stocks() order, so windows asked one after another over
  // unchanged quotes neither repeat nor skip a stock.
  std::stable_sort(keyed.begin(), keyed.end(), [&order](const auto& a, const auto& b) {
    return order.ascending ? a.first < b.first : a.first > b.first;
  });
  return keyed;
}

void PutStockKey(uint8_t* at, const SimStock& s) {
  at[0] = s.market;
  std::memcpy(at + 1, s.code, sizeof s.code);
}

// Half rounds down, so 5 gives 2 and 1 gives 0. kCountPastPacket passes through unchanged because
// only the count written in the reply differs, not the entries.
int Faulted(int n, SimRankFault fault) {
  if (fault == SimRankFault::kShortWindow) return n / 2;
  if (fault == SimRankFault::kEmptyWindow) return 0;
  return n;
}

// window -> uint16 type, int16 window, uint32 requester, int16 tag, int16 1, uint8 category, int16 first,
//           int16 count, int16 0
// reply  -> the request's first 12 bytes, int16 n, n x 130-byte entry
std::vector<SimPacket> AnswerWindow(const CSimMarket& m, const CSimMinutePrices& minutes, const uint8_t* p,
                                    const RankOrder& order, SimRankFault fault) {
  const auto ranked = Ranked(m, minutes, p[12], order);
  const int total = static_cast<int>(ranked.size());
  // Capping first at total keeps total - first from going negative below: with 50 stocks, first 45
  // and 20 asked, n is 5.
  const int first = std::clamp<int>(LoadLE<int16_t>(p + 13), 0, total);
  const int asked = std::clamp<int>(LoadLE<int16_t>(p + 15), 0, SIM_RANK_MAX_WINDOW);
  const int n = Faulted(std::min(asked, total - first), fault);
  std::vector<SimPacket> out;
  std::vector<int> stocks;
  for (int i = 0; i < n; ++i) stocks.push_back(ranked[static_cast<size_t>(first + i)].second);
  // The quotes go out ahead of the ranking that lists the same stocks. An empty window has no push
  // but still gets its reply.
  if (n > 0) out.push_back(EncodeEntriesPush(m, stocks, {}));
  // Zero-filled, since the fields below end at byte 47 of an entry and the rest up to 130 has to
  // go out as zeros.
  SimPacket reply(SIM_RANK_HEAD + SIM_RANK_ENTRY * static_cast<size_t>(n), 0);
  std::memcpy(reply.data(), p, 12);
  // The packet was already sized for n entries, so n + 3 announces three that it does not hold.
  StoreLE(reply.data() + 12, static_cast<int16_t>(fault == SimRankFault::kCountPastPacket ? n + 3 : n));
  for (int i = 0; i < n; ++i) {
    const auto& [figure, s] = ranked[static_cast<size_t>(first + i)];
    const SimStock& k = m.Stocks()[static_cast<size_t>(s)];
    uint8_t* e = reply.data() + SIM_RANK_HEAD + SIM_RANK_ENTRY * static_cast<size_t>(i);
    PutStockKey(e, k);
    std::memcpy(e + 7, k.name, sizeof k.name);
    StoreLE(e + 15, k.prevClose);
    StoreLE(e + 19, k.words[8]);
    StoreLE(e + 23, k.words[6]);
    StoreLE(e + 27, k.words[7]);
    StoreLE(e + 31, k.words[kWordVolume]);
    StoreLE(e + 35, k.words[kWordAmount]);
    // Narrowed to a double because the size of long double depends on the platform and the entry
    // has eight bytes for it.
    StoreLE(e + 39, static_cast<double>(figure));
  }
  out.push_back(std::move(reply));
  return out;
}

// panels -> uint16 0x080A, int16 window, uint32 requester, int16 tag, int16 -9, uint8 category, int16 rows,
//           int16 kind bits, int16 0
// reply per bit -> the request's first 10 bytes, int32 kind, int16 0, int16 n, n x 15-byte entry
std::vector<SimPacket> AnswerPanels(const CSimMarket& m, const CSimMinutePrices& minutes, const uint8_t* p,
                                    SimRankFault fault) {
  const int rows = std::clamp<int>(LoadLE<int16_t>(p + 13), 0, SIM_PANEL_MAX_ROWS);
  const uint16_t bits = LoadLE<uint16_t>(p + 15);
  std::vector<SimPacket> out;
  for (int b = 0; b < SIM_PANEL_KINDS; ++b) {
    // Bits 0x0005 give two replies, kinds 1 and 4, in bit order. Bits above the ninth are ignored.
    if (!(bits & (1u << b))) continue;
    // Each panel ranks the whole category again, as each has its own figure or direction.
    const auto ranked = Ranked(m, minutes, p[12], kPanelOrders[b]);
    const int n = Faulted(std::min(rows, static_cast<int>(ranked.size())), fault);
    SimPacket reply(SIM_PANEL_HEAD + SIM_PANEL_ENTRY * static_cast<size_t>(n), 0);
    std::memcpy(reply.data(), p, 10);
    StoreLE(reply.data() + 10, static_cast<int32_t>(1 << b));
    StoreLE(reply.data() + 16, static_cast<int16_t>(fault == SimRankFault::kCountPastPacket ? n + 3 : n));
    for (int i = 0; i < n; ++i) {
      const auto& [figure, s] = ranked[static_cast<size_t>(i)];
      uint8_t* e = reply.data() + SIM_PANEL_HEAD + SIM_PANEL_ENTRY * static_cast<size_t>(i);
      PutStockKey(e, m.Stocks()[static_cast<size_t>(s)]);
      StoreLE(e + 7, static_cast<double>(figure));
    }
    out.push_back(std::move(reply));
  }
  return out;
}

}  // namespace

void CSimMinutePrices::Observe(const CSimMarket& m) {
  // Only the first call in a minute stores prices; later ones in that minute return here, so a
  // slot holds the prices as first seen.
  const int64_t minute = m.QuoteTime() / 60;
  if (newest_ >= 0 && minutes_[newest_] == minute) return;
  const auto& stocks = m.Stocks();
  prices_.resize(static_cast<size_t>(kMinutes) * stocks.size());
  // A ring: the first call moves -1 to slot 0, and after slot 5 the oldest slot is overwritten.
  newest_ = (newest_ + 1) % kMinutes;
  minutes_[newest_] = minute;
  for (size_t s = 0; s < stocks.size(); ++s)
    prices_[static_cast<size_t>(newest_) * stocks.size() + s] = stocks[s].words[8] != 0 ? stocks[s].words[8] : stocks[s].prevClose;
}

int32_t CSimMinutePrices::FiveMinutesAgo(const CSimMarket& m, int stock) const {
  const size_t n = m.Stocks().size();
  // With nothing observed yet, or a stock count other than the one the slots were laid out for,
  // the slot arithmetic would not fit, so the previous close answers. A bad index gives 0.
  if (newest_ < 0 || stock < 0 || static_cast<size_t>(stock) >= n || prices_.size() != kMinutes * n)
    return stock >= 0 && static_cast<size_t>(stock) < n ? m.Stocks()[static_cast<size_t>(stock)].prevClose : 0;
  int slot = newest_;
  // Walks back while slots are filled and at most five minutes older than the newest. With minutes
  // 600, 601, 603, 604, 605 and 607 kept, it stops at 601 and uses 603. With a single minute kept
  // it returns that minute's own price.
  for (int back = 1; back < kMinutes; ++back) {
    const int older = (newest_ - back + kMinutes) % kMinutes;
    if (minutes_[older] < 0 || minutes_[older] < minutes_[newest_] - 5) break;
    slot = older;
  }
  return prices_[static_cast<size_t>(slot) * n + static_cast<size_t>(stock)];
}

std::vector<int> RankCategory(const CSimMarket& m, const CSimMinutePrices& minutes, uint8_t category, uint16_t type,
                              int kindBit) {
  std::vector<int> out;
  RankOrder order{};
  // An unknown type or kind bit gives an empty list, just as a category without stocks does.
  if (!OrderOf(type, kindBit, &order)) return out;
  for (const auto& r : Ranked(m, minutes, category, order)) out.push_back(r.second);
  return out;
}

std::vector<SimPacket> AnswerRankingPage(const CSimMarket& m, const CSimMinutePrices& minutes, const uint8_t* p,
                                         size_t size, SimRankFault fault) {
  // The exact size is checked before any field is read, so the answer functions can use fixed
  // offsets without checks of their own.
  if (size != SIM_RANK_REQUEST_SIZE) return {};
  const uint16_t type = LoadLE<uint16_t>(p);
  if (type == SIM_RANK_PANELS) return AnswerPanels(m, minutes, p, fault);
  RankOrder order{};
  // The panels type has already returned, so the kind bit has no part here and 0 will do.
  if (!OrderOf(type, 0, &order)) return {};
  return AnswerWindow(m, minutes, p, order, fault);
}
