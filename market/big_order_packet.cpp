/*
 * Reads a packet of big orders in place and turns single records into the texts of a row.
 * ReadBigOrderPacket limits the count to the bytes at hand, At copies one record out, and
 * FormatBigOrderRow writes its texts. The result points into the caller's buffer, which must
 * outlive it.
 */
#include "market/big_order_packet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/code_tables.h"
#include "pages/formatters.h"
#include "platform/afx/bytes.h"

namespace {

constexpr uint8_t kBuy = 0x20, kSell = 0x10;

}  // namespace

ST_BigOrderRecord ST_BigOrderPacket::At(int i) const {
  ST_BigOrderRecord r;
  // Copied because a record in the packet may not be aligned; i must be below count.
  std::memcpy(&r, records + static_cast<size_t>(i) * BIG_ORDER_RECORD_SIZE, sizeof r);
  return r;
}

ST_BigOrderPacket ReadBigOrderPacket(const uint8_t* p, size_t size) {
  ST_BigOrderPacket out;
  if (p == nullptr || size < BIG_ORDER_PACKET_HEAD) return out;
  const int n = LoadLE<int16_t>(p + 10);
  if (n <= 0) return out;
  const int held = static_cast<int>((size - BIG_ORDER_PACKET_HEAD) / BIG_ORDER_RECORD_SIZE);
  out.records = p + BIG_ORDER_PACKET_HEAD;
  // If the head says 10 and the bytes hold 7, count is 7 and cut is set.
  out.cut = n > held;
  out.count = std::min(n, held);
  return out;
}

void FormatBigOrderRow(const ST_BigOrderRecord& order, const ST_CodeRec& rec, ST_BigOrderRow* out) {
  const int t = MinuteIndexToTime(rec.market, order.minute);
  std::snprintf(out->when, sizeof out->when, "%02d:%02d", std::clamp(t / 60, 0, 99), std::clamp(t % 60, 0, 59));
  static_assert(sizeof rec.name < sizeof out->name);
  std::memcpy(out->name, rec.name, sizeof rec.name);
  // rec.name may fill its array without a closing zero.
  out->name[sizeof rec.name] = 0;
  FormatPriceMark(order.price, rec.priceBase, std::max(GetZqPriceUnit(rec.market), 1), GetZqDecimalsByMarket(rec.market),
                  out->deal, sizeof out->deal);
  const double shown = std::clamp<double>(order.volume, -1e15, 1e15);
  // Buy wins if both bits are set.
  if (order.side & kBuy) std::snprintf(out->lots, sizeof out->lots, "+%.0lfB", shown);
  else if (order.side & kSell) std::snprintf(out->lots, sizeof out->lots, "-%.0lfS", shown);
  else std::snprintf(out->lots, sizeof out->lots, " %.0lf", shown);
}
