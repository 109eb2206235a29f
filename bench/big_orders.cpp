// The big-order list at its bound: a 50-record push appended to 10,000 rows, the oldest going.
#include "bench/one_stock_market.h"
#include "market/dadan_view.h"
#include "pages/page_desc.h"
#include "platform/afx/bytes.h"
#include "platform/ui/message_pump.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Builds a push packet as bytes: the type at offset 0, the record count at 10, and fixed-size
// records after the head. The buffer starts as zeros, so fields not written stay 0. The count is a
// signed 16-bit number, which limits a packet to 32,767 records.
std::vector<uint8_t> Push(int records) {
  std::vector<uint8_t> p(BIG_ORDER_PACKET_HEAD + BIG_ORDER_RECORD_SIZE * static_cast<size_t>(records), 0);
  StoreLE<uint16_t>(p.data(), BIG_ORDER_PUSH);
  StoreLE<int16_t>(p.data() + 10, static_cast<int16_t>(records));
  for (int i = 0; i < records; ++i) {
    uint8_t* r = p.data() + BIG_ORDER_PACKET_HEAD + BIG_ORDER_RECORD_SIZE * static_cast<size_t>(i);
    // Values repeat at different periods, 240 here and 37 below, so neighbouring rows differ; the
    // byte at 12 alternates between two values.
    StoreLE<int16_t>(r + 2, static_cast<int16_t>(i % 240));
    StoreLE<int32_t>(r + 4, 1000 + i % 37);
    const float lots = static_cast<float>(500 + i);
    std::memcpy(r + 8, &lots, sizeof lots);
    r[12] = i % 2 ? 0x20 : 0x10;
  }
  return p;
}

void BM_BigOrderPushAtTheBound(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the market is then built once.
  static OneStockMarket market;
  g_zqNumberMaps[0].assign(1, 0);
  auto* page = new CDadanView;
  ST_PageDesc desc = FreshPageDesc();
  desc.type = PAGE_DADAN;
  page->SetPageDesc(&desc);
  page->CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 800), nullptr, 0);
  page->OnInitialUpdate();
  PumpMessages();
  // Filling the list first makes each timed push cost the same: 50 rows come in and 50 go, with no
  // cheaper rounds while the list grows.
  const std::vector<uint8_t> full = Push(BIG_ORDER_MAX_ROWS);
  page->TakeBigOrders(full.data(), full.size());
  const std::vector<uint8_t> push = Push(50);
  for (auto _ : state) page->TakeBigOrders(push.data(), push.size());
  // The grid counts one row more than the records it holds, so a full list of 10,000 reads as
  // 10,001.
  if (page->m_grid.GetRowCount() != BIG_ORDER_MAX_ROWS + 1) state.SkipWithError("the list left its bound");
  page->DestroyWindow();
}
BENCHMARK(BM_BigOrderPushAtTheBound)->Unit(benchmark::kMicrosecond);

}  // namespace
