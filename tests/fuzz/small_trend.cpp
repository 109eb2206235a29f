// The small trend of the K-line page over the simulated market: each piece is a reply taken as the
// page's own (the chart's first reply with its trend block, another day's trend) or, at 16 bytes, a
// pushed quote (time, last price, day volume, amount) refreshed into it. Whatever comes, the filled
// points stay on the axis and the panes read no further than the arrays.
#include <cstring>
#include <memory>

#include "core/code_tables.h"
#include "core/init_data.h"
#include "core/quote_session.h"
#include "fuzz_input.h"
#include "market/right_zoushi_obj.h"
#include "market/trend_panes.h"
#include "market_state.h"
#include "pages/base_page_view.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "sim/market_packets.h"

namespace {

ST_ContractKey g_key{};
ST_ZqHq g_start{};
std::unique_ptr<CBasePageView> g_view;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMarketState();
  CSimMarket market(20261218, 20261218, 1797553800);
  CInitDataHost host;
  CInitData init(&host);
  SimPacket zq = EncodeZqInit(market);
  if (!init.ProcInitData(zq.data(), zq.size()) || g_nZqCodes < 2) abort();
  std::memcpy(&g_key, &g_pZqCodes[1], 7);
  g_key.index = 1;
  g_start = g_pZqHq[1];
  g_view = std::make_unique<CBasePageView>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_pZqHq[1] = g_start;
  CRightZoushiObj trend(CRect(0, 0, 220, 400), g_view.get(), &g_key);
  const int points = trend.m_series.m_axis.points;
  FUZZ_CHECK(points == 241);
  FuzzPieces pieces(data, size);
  const uint8_t* piece = nullptr;
  size_t length = 0;
  while (pieces.Next(&piece, &length)) {
    if (length == 16) {
      ST_ZqHq& q = g_pZqHq[1];
      q.stamp = static_cast<int16_t>(q.stamp + 1);
      q.marks = HQ_MARK_CHANGED;
      q.SetWord(HQ_WORD_TIME, LoadLE<int32_t>(piece));
      q.SetWord(HQ_WORD_LAST, LoadLE<int32_t>(piece + 4));
      q.SetWord(HQ_WORD_VOLUME, LoadLE<int32_t>(piece + 8));
      q.SetWord(HQ_WORD_AMOUNT, LoadLE<int32_t>(piece + 12));
      trend.Refresh(g_view.get());
    } else {
      const int16_t tag = length >= 10 ? LoadLE<int16_t>(piece + 8) : 0;
      g_view->m_nReqTag = tag;
      trend.ExpectDayTrend(tag);
      ST_CommEvent e{};
      e.nKind = COMM_DATA;
      e.nState = COMM_STATE_COMPLETE;
      e.pData = piece;
      e.nTotal = static_cast<int32_t>(length);
      trend.OnCommData(&e, g_view.get());
    }
    const CTrendSeries& s = trend.m_series;
    FUZZ_CHECK(s.m_nCount >= 0 && s.m_nCount <= points);
    FUZZ_CHECK(s.m_price.size() == static_cast<size_t>(points) && s.m_volume.size() == s.m_price.size());
    FUZZ_CHECK(trend.m_pPrice->m_nFilled <= points && trend.m_pVolume->m_nFilled <= points);
  }
  g_pZqHq[1] = g_start;
  return 0;
}
