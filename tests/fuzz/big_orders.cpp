// Big-order packets as the big-order list reads them: each piece is a 0x0010 or 0x0011 packet, copied
// so that a read past it shows, over the simulated market's code tables. The records read lie inside
// the packet and are never more than its n; a short packet or an n of 0 or below gives none; every
// record's row texts stay inside their fields, the time as HH:MM.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/code_tables.h"
#include "core/init_data.h"
#include "fuzz_input.h"
#include "market/big_order_packet.h"
#include "market_state.h"
#include "platform/afx/bytes.h"
#include "sim/market_packets.h"

namespace {

const ST_CodeRec* g_anyStock = nullptr;

template <size_t N>
bool Ends(const char (&text)[N]) {
  return std::memchr(text, 0, N) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMarketState();
  CSimMarket market(20261218, 20261218, 1797553800);
  CInitDataHost host;
  CInitData init(&host);
  SimPacket zq = EncodeZqInit(market);
  if (!init.ProcInitData(zq.data(), zq.size()) || g_nZqCodes < 2) abort();
  g_anyStock = &g_pZqCodes[1];
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzPieces pieces(data, size);
  const uint8_t* piece = nullptr;
  size_t length = 0;
  while (pieces.Next(&piece, &length)) {
    const std::vector<uint8_t> bytes(piece, piece + length);
    const ST_BigOrderPacket packet = ReadBigOrderPacket(bytes.data(), bytes.size());
    const int n = length >= BIG_ORDER_PACKET_HEAD ? LoadLE<int16_t>(bytes.data() + 10) : 0;
    const int held = length >= BIG_ORDER_PACKET_HEAD
                         ? static_cast<int>((length - BIG_ORDER_PACKET_HEAD) / BIG_ORDER_RECORD_SIZE)
                         : 0;
    FUZZ_CHECK(packet.count == std::clamp(n, 0, held));
    FUZZ_CHECK(packet.cut == (n > 0 && n > held));
    if (packet.count == 0) continue;
    FUZZ_CHECK(packet.records == bytes.data() + BIG_ORDER_PACKET_HEAD);
    FUZZ_CHECK(packet.records + static_cast<size_t>(packet.count) * BIG_ORDER_RECORD_SIZE <= bytes.data() + bytes.size());
    for (int i = 0; i < packet.count; ++i) {
      const ST_BigOrderRecord order = packet.At(i);
      const ST_CodeRec* rec = GetZqCodeRecByNumber(order.number);
      ST_BigOrderRow row;
      std::memset(&row, 0x7F, sizeof row);
      FormatBigOrderRow(order, rec != nullptr ? *rec : *g_anyStock, &row);
      FUZZ_CHECK(Ends(row.when) && Ends(row.name) && Ends(row.deal) && Ends(row.lots));
      FUZZ_CHECK(std::strlen(row.when) == 5 && row.when[2] == ':');
    }
  }
  return 0;
}
