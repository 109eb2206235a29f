// The index trend's hot paths on an 1200 x 700 back store: a 241-minute leading reply with its
// oscillator parsed and painted, a push to the repainted strip of the live minute, and a cross-hair
// step with the cursor box; the simulator's index words over both markets on a push.
#include "core/code_tables.h"
#include "core/init_data.h"
#include "core/quote_columns.h"
#include "core/quote_store.h"
#include "market/dapan_zoushi_obj.h"
#include "market/index_panes.h"
#include "market/index_zoushi_obj.h"
#include "pages/base_page_view.h"
#include "pages/cursor_info_table.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/wm.h"
#include "sim/market_model.h"
#include "sim/market_packets.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1200, kHeight = 700;
constexpr int16_t kTag = 9;

// The Shanghai main index in the code table, its quote and its previous day's averages.
struct Market {
  Market() {
    static int argc = 1;
    static char name[] = "bench_index_trend";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
    LoadQuoteColumns(SHUOHE_SOURCE_DIR "/dist/TblCol.cfg", SHUOHE_SOURCE_DIR "/dist/viDadevi.cfg");
    ST_CodeRec r{};
    r.market = 0x10;
    std::memcpy(r.code, "000001", 6);
    std::memcpy(r.name, "上证指数", 8);
    r.priceBase = 300000;
    codes.assign(1, r);
    g_pZqCodes = codes.data();
    g_nZqCodes = 1;
    g_shMarketHead = {};
    g_shMarketHead.date = 20260105;
    ST_MarketCat& c = g_shMarketHead.cat[0];
    c.count = 1;
    c.priceDivisor = 100;
    c.totalMinutes = 240;
    c.open1 = 570;
    c.close1 = 690;
    c.open2 = 780;
    c.close2 = 900;
    quotes.assign(1, ST_ZqHq{});
    SetZqHqArrays(quotes.data(), 1, 0);
    refs.assign(1, ST_ZqRefPrice{{300100, 300200, 10}});
    g_pZqRefPrices = refs.data();
    g_nZqRefPrices = 1;
    g_zqNumberMaps[0].assign(1, -1);
    std::memcpy(&key, &r, 7);
    key.index = 0;
    view.m_nReqTag = kTag;
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
    dc.SelectObject(&bitmap);
  }
  std::vector<uint8_t> LeadReply() const {
    std::vector<uint8_t> p(20 + 14 * 241, 0);
    StoreLE<uint16_t>(p.data(), LEAD_TREND_REQUEST);
    StoreLE<int16_t>(p.data() + 8, kTag);
    StoreLE<int32_t>(p.data() + 10, 306000);
    StoreLE<int32_t>(p.data() + 14, 297000);
    StoreLE<int16_t>(p.data() + 18, 241);
    for (int i = 0; i < 241; ++i) {
      uint8_t* r = p.data() + 20 + 14 * i;
      StoreLE<int32_t>(r, 300000 + (i * 37) % 5000 - 2000);
      StoreLE<int32_t>(r + 4, 1000 * (i + 1));
      StoreLE<int16_t>(r + 8, static_cast<int16_t>((i * 13) % 300 - 100));
    }
    return p;
  }
  void Paint(CIndexZoushiObj& trend, const RECT* clip) {
    trend.m_pPrice->Draw(&dc, clip);
    trend.m_pVolume->Draw(&dc, clip);
    trend.Draw(&dc, clip);
  }
  std::vector<ST_CodeRec> codes;
  std::vector<ST_ZqHq> quotes;
  std::vector<ST_ZqRefPrice> refs;
  ST_ContractKey key{};
  CBasePageView view;
  CDC dc;
  CBitmap bitmap;
};

Market& TheMarket() {
  static Market m;
  return m;
}

void Deliver(CDrawObj& obj, const std::vector<uint8_t>& p, CBasePageView* view) {
  ST_CommEvent e{};
  e.nKind = COMM_DATA;
  e.nState = COMM_STATE_COMPLETE;
  e.pData = p.data();
  e.nTotal = static_cast<int32_t>(p.size());
  obj.OnCommData(&e, view);
}

void BM_LeadReplyPainted(benchmark::State& state) {
  Market& m = TheMarket();
  CIndexZoushiObj trend(CRect(), 0.4166667f, &m.key, &m.view, TRUE);
  trend.MoveTo(CRect(0, 0, kWidth, kHeight), &m.view);
  const std::vector<uint8_t> reply = m.LeadReply();
  for (auto _ : state) {
    Deliver(trend, reply, &m.view);
    m.Paint(trend, nullptr);
  }
  if (trend.m_series.m_nCount != 241 || trend.m_lead.empty()) state.SkipWithError("the reply did not fill the trend");
}
BENCHMARK(BM_LeadReplyPainted)->Unit(benchmark::kMicrosecond);

// A push on the live minute: the series moved and only the strip it invalidated painted.
void BM_LeadPushStrip(benchmark::State& state) {
  Market& m = TheMarket();
  CIndexZoushiObj trend(CRect(), 0.4166667f, &m.key, &m.view, TRUE);
  trend.MoveTo(CRect(0, 0, kWidth, kHeight), &m.view);
  std::vector<uint8_t> reply = m.LeadReply();
  StoreLE<int16_t>(reply.data() + 18, 150);
  Deliver(trend, reply, &m.view);
  int step = 0;
  for (auto _ : state) {
    ST_ZqHq& q = m.quotes[0];
    q.stamp = static_cast<int16_t>(q.stamp + 1);
    q.marks = HQ_MARK_CHANGED;
    q.SetWord(HQ_WORD_TIME, 149);
    q.SetWord(HQ_WORD_LAST, 300000 + (step & 15));
    q.SetWord(HQ_WORD_HIGH, 306000);
    q.SetWord(HQ_WORD_LOW, 297000);
    q.SetWord(HQ_WORD_VOLUME, 150000 + 10 * ++step);
    q.SetWord(17, 40);
    trend.Refresh(&m.view);
    const CRect strip = trend.m_pPrice->m_rcInvalid;
    m.Paint(trend, &strip);
  }
  if (trend.m_series.m_nCount != 150) state.SkipWithError("the push left the live minute");
}
BENCHMARK(BM_LeadPushStrip)->Unit(benchmark::kMicrosecond);

// The cross-hair one point on: arg bit 0 draws its XOR line, bit 1 fills and draws the cursor box
// (3 is the whole step the user sees).
void BM_CrossHairStep(benchmark::State& state) {
  Market& m = TheMarket();
  CIndexZoushiObj trend(CRect(), 0.4166667f, &m.key, &m.view, TRUE);
  trend.MoveTo(CRect(0, 0, kWidth, kHeight), &m.view);
  Deliver(trend, m.LeadReply(), &m.view);
  trend.m_pCursorBox->BuildRows(&m.view, CURSOR_ROWS_LEAD);
  int p = 0;
  for (auto _ : state) {
    trend.SetCursor(p = (p + 1) % 241, &m.view);
    if (state.range(0) & 1) trend.DrawCursorLine(&m.dc);
    if (state.range(0) & 2) trend.FillCursorBox(&m.view, &m.dc);
  }
}
BENCHMARK(BM_CrossHairStep)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The simulator's push: random stock trades with both markets' index words kept as they go.
void BM_SimIndexWordsPush(benchmark::State& state) {
  CSimMarket market(1, 20261218, 1797556200);
  for (auto _ : state) {
    SimPacket p = EncodeRandomPush(market, 40, 0, 50, {0}, {});
    benchmark::DoNotOptimize(p.data());
  }
}
BENCHMARK(BM_SimIndexWordsPush)->Unit(benchmark::kMicrosecond);

}  // namespace
