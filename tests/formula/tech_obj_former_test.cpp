#include "formula/tech_obj_former.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chart/tech_graph.h"
#include "chart/tech_obj_factory.h"
#include "chart/tech_tu.h"
#include "formula/analysis.h"
#include "formula/store.h"
#include "pages/base_page_view.h"
#include "platform/ui/answerer.h"
#include "sim/bar_generator.h"
#include "tests/support/temp_dir.h"

namespace {

class TechObjFormerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<CFormerStore>(temp_.Path().string());
    store_->LoadFormerStore();
    InstallFormerStore(store_.get());
    InstallFormerIndicators();
  }
  void TearDown() override {
    InstallFormerStore(nullptr);
    InstallTechObjFallback(nullptr);
  }

  void Save(const std::string& name, const std::string& source, float n = 5, char shown = 0,
            uint8_t axisLabels = 0, float axisMin = 0, float axisMax = 0, uint8_t kind = 14) {
    FormerEdit e;
    e.record = store_->FindFormer(name);
    e.kind = kind;
    e.name = name;
    ResetFormerBody(&e.header);
    std::strcpy(e.header.aParams[0].szName, "N");
    e.header.aParams[0].fMin = 1;
    e.header.aParams[0].fMax = 100;
    e.header.aParams[0].fDefault = e.header.aParams[0].fValue = n;
    e.header.cShownLines = shown;
    e.header.nAxisCount = axisLabels;
    e.header.afAxis[0] = axisMin;
    e.header.afAxis[1] = axisMax;
    e.source = source;
    ASSERT_EQ(store_->SaveFormer(e, FORMER_SOURCE_CHANGED), 0) << e.compiled.text;
  }

  std::unique_ptr<CTechObjFormer> Make(const char* name, BYTE paneMode = 0) {
    CTechAnalysisObj* obj = CreateTechObjByName(name, paneMode);
    return std::unique_ptr<CTechObjFormer>(dynamic_cast<CTechObjFormer*>(obj));
  }

  TempDir temp_{"shuohe_former_obj_"};
  std::unique_ptr<CFormerStore> store_;
};

std::vector<ST_KLine> Bars(int n, int32_t close = 0) {
  CSimBarGenerator gen(11, 20000, 10, true);
  std::vector<ST_KLine> bars = gen.DayBars(20240102, n);
  if (close != 0)
    for (auto& b : bars) b.open = b.high = b.low = b.close = close;
  return bars;
}

TEST_F(TechObjFormerTest, TheFactoryCreatesFormulasByNameAndIndexAndTheyCompute) {
  Save("AVG", "A:MA(C,N);");
  auto byName = Make("AVG");
  ASSERT_NE(byName, nullptr);
  std::unique_ptr<CTechAnalysisObj> byId(CreateTechObjById(store_->FindFormer("AVG"), 0));
  ASSERT_NE(dynamic_cast<CTechObjFormer*>(byId.get()), nullptr);
  EXPECT_EQ(Make("NOSUCH"), nullptr);

  const std::vector<ST_KLine> bars = Bars(20);
  byName->Resize(20);
  byName->Compute(bars.data(), 0, 20);
  EXPECT_EQ(byName->m_lines[0][3], FLT_MAX);
  double sum = 0;
  for (int i = 0; i < 5; ++i) sum += bars[size_t(i)].close;
  EXPECT_EQ(byName->m_lines[0][4], float(sum / 5));
}

TEST_F(TechObjFormerTest, AfterASaveTheIndicatorRebindsAndComputesTheNewText) {
  Save("AVG", "A:MA(C,N);");
  auto obj = Make("AVG");
  ASSERT_NE(obj, nullptr);
  std::shared_ptr<const FormerImage> held = obj->m_image;
  std::vector<std::string> changed;
  store_->onFormulaChanged = [&](const std::string& name) { changed.push_back(name); };
  Save("AVG", "A:MA(C,N)*2;");
  Save("OTHER", "B:C;");
  ASSERT_EQ(changed.front(), "AVG");
  // The image taken before the saves is still readable.
  const int stmts = held->Header().nStmts;
  EXPECT_GT(stmts, 0);
  ASSERT_EQ(obj->BindFormer(), 1);
  const std::vector<ST_KLine> bars = Bars(10);
  obj->Resize(10);
  obj->Compute(bars.data(), 0, 10);
  double sum = 0;
  for (int i = 5; i < 10; ++i) sum += bars[size_t(i)].close;
  EXPECT_EQ(obj->m_lines[0][9], float(sum / 5 * 2));
}

TEST_F(TechObjFormerTest, CaptionsTakeParametersAndTheLineLimit) {
  Save("CAP", "MA_1:MA(C,N);B:C;", 5, '1');
  auto obj = Make("CAP");
  ASSERT_NE(obj, nullptr);
  const std::vector<ST_KLine> bars = Bars(10, 1234);
  obj->Resize(10);
  obj->Compute(bars.data(), 0, 10);
  auto texts = obj->TitleTexts(9, 0, 2);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].first, "CAP");
  EXPECT_EQ(texts[1].first, "MA5:1234.00");
  // Below the look-back the line has no value and no caption.
  EXPECT_EQ(obj->TitleTexts(2, 0, 2).size(), 1u);
  // A new parameter value is taken at the next compute, in the values and the caption.
  obj->m_fParams[0] = 3;
  obj->Compute(bars.data(), 9, 10);
  EXPECT_EQ(obj->m_lines[0][2], 1234.0f);
  EXPECT_EQ(obj->TitleTexts(9, 0, 2)[1].first, "MA3:1234.00");
}

TEST_F(TechObjFormerTest, TickFormulaShowsBidAndAskWhenTicksCarryThem) {
  Save("TICK", "Price:TICK_PRICE;Average:SUM(TICK_PRICE,0)/BARSCOUNT(TICK_PRICE);");
  auto obj = Make("TICK", TA_PANE_BID_ASK_TICKS);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->m_bySpecialMode, FORMER_MODE_TICK);
  std::vector<ST_TickRec> ticks(3);
  for (int i = 0; i < 3; ++i) ticks[size_t(i)] = ST_TickRec{1700000000 + i, 99 + i, 10 * (i + 1), 0, 0, 'B', 100 + i, 10, 101 + i};
  obj->Resize(3);
  obj->Compute(reinterpret_cast<const ST_KLine*>(ticks.data()), 0, 3);
  EXPECT_EQ(obj->m_lines[0][0], 100.0f);
  EXPECT_EQ(obj->m_lines[1][0], 100.0f);
  EXPECT_EQ(obj->m_lines[0][2], 101.0f);
  EXPECT_EQ(obj->m_lines[1][2], 103.0f);
  auto texts = obj->TitleTexts(2, 0, 0);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1].first, "Bid:101");
  EXPECT_EQ(texts[2].first, "Ask:103");
}

TEST_F(TechObjFormerTest, TickFormulaAveragesTheDayWeightedByDayVolume) {
  Save("TICK", "Price:TICK_PRICE;Average:TICK_PRICE;");
  auto obj = Make("TICK");
  ASSERT_NE(obj, nullptr);
  // Two trades of one day, then one on the next day: its average restarts from itself.
  std::vector<ST_TickRec> ticks = {ST_TickRec{1700000000, 0, 1, 0, 0, 'B', 100, 1, 0},
                                   ST_TickRec{1700000100, 0, 3, 0, 0, 'B', 200, 2, 0},
                                   ST_TickRec{1700000000 + 86400, 0, 5, 0, 0, 'B', 300, 5, 0}};
  obj->Resize(3);
  obj->Compute(reinterpret_cast<const ST_KLine*>(ticks.data()), 0, 3);
  EXPECT_EQ(obj->m_lines[1][1], float((100.0 * 1 + 200.0 * 3) / 4));
  EXPECT_EQ(obj->m_lines[1][2], 300.0f);

  // Ticks pushed one by one, each computed from itself on, give what one pass over all gives.
  for (int i = 0; i < 40; ++i)
    ticks.push_back(ST_TickRec{1700000000 + 86400 + 600 * i + (i > 30 ? 86400 : 0), 0, 6 + i, 0, 0, 'B', 300 + i % 7, 1, 0});
  const int n = static_cast<int>(ticks.size());
  auto whole = Make("TICK");
  whole->Resize(n);
  whole->Compute(reinterpret_cast<const ST_KLine*>(ticks.data()), 0, n);
  for (int k = 4; k <= n; ++k) {
    obj->Resize(k);
    obj->Compute(reinterpret_cast<const ST_KLine*>(ticks.data()), k - 1, k);
  }
  for (int l = 0; l < 2; ++l)
    for (int i = 0; i < n; ++i) ASSERT_EQ(obj->m_lines[size_t(l)][size_t(i)], whole->m_lines[size_t(l)][size_t(i)]) << l << " " << i;
}

TEST_F(TechObjFormerTest, TrendFormulaWithoutLaidOutDaysHasNoAverage) {
  Save("FenShiTu", "P:CLOSE;A:SUM(AMOUNT,0)/SUM(VOL,0);");
  auto obj = Make("FenShiTu");
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->m_bySpecialMode, FORMER_MODE_TREND);
  const std::vector<ST_KLine> bars = Bars(5);
  obj->Resize(5);
  obj->Compute(bars.data(), 0, 5);
  EXPECT_EQ(obj->m_lines[0][4], float(bars[4].close));
  EXPECT_EQ(obj->m_lines[1][4], FLT_MAX);
}

TEST_F(TechObjFormerTest, RangeRules) {
  struct Case {
    const char* name;
    const char* source;
    int32_t close;
    float max, min;
  } cases[] = {
      {"MACD", "A:C;", 200, 200, -1},          // zero-based: the minimum becomes -0.005 x maximum
      {"FLAT", "A:C-300;", 200, -100, -100.5f},  // equal negative values widen downwards
      {"ZERO", "A:C-C;", 200, 1, 0},
      {"VS", "A:C,VOLSTICK;", 200, 200, 0},
      {"UNC", "A:C;B:C*100,UNCARE_AXIS;", 200, 200, 199},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Save(c.name, c.source);
    auto obj = Make(c.name);
    ASSERT_NE(obj, nullptr);
    const std::vector<ST_KLine> bars = Bars(4, c.close);
    obj->Resize(4);
    obj->Compute(bars.data(), 0, 4);
    obj->ComputeRange(nullptr, 0, 4, TRUE);
    float lo, hi;
    obj->GetMinMax(&lo, &hi);
    EXPECT_EQ(hi, c.max);
    EXPECT_EQ(lo, c.min);
  }
}

}  // namespace

namespace {

// Over many bars the range is folded many values at a time; it must be the one a fold in bar order
// gives, to the sign of a zero: the first zero of the bars is kept. Bars with an open of 1 are gaps;
// the first zero (+0, bar 1) is not where a fold of every sixteenth bar from bar 0 meets its first (-0, bar 16).
TEST_F(TechObjFormerTest, TheRangeOfManyBarsIsTheOneAFoldInBarOrderGives) {
  struct Case {
    const char* name;
    const char* source;
  } cases[] = {
      {"GAPS", "A:IF(O=1,DRAWNULL,C/O-1);B:IF(C>O,DRAWNULL,O/C-1);"},
      {"ZEROS", "A:IF(O=1,DRAWNULL,(C-O)*0);"},
      {"NEGZERO", "A:IF(O=1,DRAWNULL,(C-O)*0);B:-1-ABS(C-O);"},
  };
  std::vector<ST_KLine> bars = Bars(301);
  for (int i = 0; i < 301; ++i) {
    ST_KLine& b = bars[size_t(i)];
    if (i == 0 || (i > 1 && i < 16) || i % 5 == 0) b.open = 1;
    else if (i > 16) b.close = b.open + (i % 3 == 0 ? -10 : 10);
  }
  bars[1].close = bars[1].open + 10;
  bars[16].close = bars[16].open - 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Save(c.name, c.source);
    auto obj = Make(c.name);
    ASSERT_NE(obj, nullptr);
    obj->Resize(301);
    obj->Compute(bars.data(), 0, 301);
    for (int from : {0, 3}) {
      float hi = -FLT_MAX, lo = FLT_MAX;
      for (int l = 0; l < obj->m_nLineCount; ++l)
        for (int i = from; i < 301; ++i) {
          const float v = obj->m_lines[size_t(l)][size_t(i)];
          if (v != FLT_MAX) hi = std::max(hi, v), lo = std::min(lo, v);
        }
      if (hi == lo) hi = 1;
      obj->ComputeRange(nullptr, from, 301, TRUE);
      float gotLo, gotHi;
      obj->GetMinMax(&gotLo, &gotHi);
      EXPECT_EQ(std::memcmp(&gotHi, &hi, sizeof hi), 0) << gotHi << " " << hi;
      EXPECT_EQ(std::memcmp(&gotLo, &lo, sizeof lo), 0) << gotLo << " " << lo;
    }
  }
}

// Bars a chart grows by are left to the next compute: until it writes them every reader sees no value
// there (the lines' room still holds the values of longer bars before), a compute gives the bars it
// does not write no value, and one from the first bar left gives what a fresh object computes.
TEST_F(TechObjFormerTest, BarsLeftToTheComputeHaveNoValueUntilItWritesThem) {
  struct Case {
    const char* name;
    const char* source;
  } cases[] = {
      {"LEFT", "A:C;B:MA(C,N);"},
      {"READS", "A:C;B:REF(A,1)+A;"},
      {"HIDDEN", "X:=EMA(C,4);A:X;B:X-REF(X,2);"},
  };
  const std::vector<ST_KLine> bars = Bars(10);
  std::vector<ST_KLine> rewritten = bars;
  rewritten[6].close += 170;
  rewritten[6].high += 170;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Save(c.name, c.source);
    // What fresh objects compute over 4 bars, over the bars and over the rewritten bars.
    auto computed = [&](const std::vector<ST_KLine>& b, int n) {
      auto fresh = Make(c.name);
      fresh->Resize(n);
      fresh->Compute(b.data(), 0, n);
      return fresh;
    };
    auto four = computed(bars, 4), whole = computed(bars, 10), after = computed(rewritten, 10);
    auto obj = computed(bars, 10);
    ASSERT_NE(obj, nullptr);
    // Cut to 4 bars and grown again, the room past them holding the values of all 10.
    auto grown = [&] {
      obj->Compute(bars.data(), 0, 10);
      obj->Resize(4);
      obj->Resize(10);
    };
    auto linesFrom = [&](const CTechObjFormer& o, int from, int to) {
      std::vector<float> v;
      for (const auto& line : o.m_lines)
        if (line.size() == 10) v.insert(v.end(), line.begin() + from, line.begin() + to);
      return v;
    };
    const std::vector<float> none(linesFrom(*obj, 4, 10).size(), TA_NO_VALUE);

    grown();
    double out[2] = {};
    ASSERT_TRUE(obj->GetOverlayValues(out, 7));
    EXPECT_EQ(out[0], FLT_MAX);
    EXPECT_EQ(out[1], FLT_MAX);
    grown();
    EXPECT_EQ(obj->TitleTexts(7, 0, 2).size(), 1u);
    EXPECT_EQ(linesFrom(*obj, 4, 10), none);
    grown();
    obj->ComputeRange(nullptr, 0, 10, TRUE);
    four->ComputeRange(nullptr, 0, 4, TRUE);
    float lo, hi, lo4, hi4;
    obj->GetMinMax(&lo, &hi);
    four->GetMinMax(&lo4, &hi4);
    EXPECT_EQ(lo, lo4);
    EXPECT_EQ(hi, hi4);
    EXPECT_EQ(linesFrom(*obj, 4, 10), none);
    obj->Compute(bars.data(), 4, 10);
    EXPECT_EQ(linesFrom(*obj, 0, 10), linesFrom(*whole, 0, 10));

    // A rewritten bar recomputed from where the lines were cut, and from itself.
    grown();
    obj->Compute(rewritten.data(), 4, 10);
    EXPECT_EQ(linesFrom(*obj, 0, 10), linesFrom(*after, 0, 10));
    rewritten[6].close -= 170;
    obj->Compute(rewritten.data(), 6, 10);
    rewritten[6].close += 170;
    EXPECT_EQ(linesFrom(*obj, 0, 10), linesFrom(*whole, 0, 10)) << "the bar rewritten back";

    // A compute past the first bar left, and one that cannot run, give the bars left no value.
    grown();
    obj->Compute(bars.data(), 8, 10);
    EXPECT_EQ(linesFrom(*obj, 4, 8), std::vector<float>(none.begin(), none.begin() + std::ptrdiff_t(none.size() / 6 * 4)));
    EXPECT_EQ(linesFrom(*obj, 0, 4), linesFrom(*whole, 0, 4));
    grown();
    obj->Compute(nullptr, 4, 10);
    EXPECT_EQ(linesFrom(*obj, 4, 10), none);
  }
}

TEST_F(TechObjFormerTest, AFormulasAxisLabelsGiveItsPaneAFixedAxis) {
  Save("OSC", "A:C-REF(C,1);", 5, 0, 5, -20, 20);
  std::vector<ST_KLine> bars = Bars(30);
  CTechTu chart;
  chart.m_pBars = bars.data();
  chart.m_nBarCount = int(bars.size());
  chart.m_nPriceDivisor = 100;
  CTechGraph pane(nullptr, &chart, 1, CRect(0, 0, 400, 200), CRect(40, 10, 40, 2), "OSC", 0, nullptr);
  pane.SetBars({chart.m_nBarCount, 0, bars.data()}, nullptr, 0);
  ASSERT_NE(dynamic_cast<CTechObjFormer*>(pane.FirstIndicator()), nullptr);
  EXPECT_EQ(pane.m_fMin, -20);
  EXPECT_EQ(pane.m_fMax, 20);
  EXPECT_EQ(pane.m_nDivisions, 4) << "five labels, four divisions";
}

TEST_F(TechObjFormerTest, APaneRebindsItsFormulaByNameAfterASave) {
  Save("AVG", "A:MA(C,N);");
  std::vector<ST_KLine> bars = Bars(30);
  CTechTu chart;
  chart.m_pBars = bars.data();
  chart.m_nBarCount = int(bars.size());
  chart.m_nPriceDivisor = 100;
  CTechGraph pane(nullptr, &chart, 1, CRect(0, 0, 400, 200), CRect(40, 10, 40, 2), "AVG", 0, nullptr);
  pane.SetBars({chart.m_nBarCount, 0, bars.data()}, nullptr, 0);
  auto* before = dynamic_cast<CTechObjFormer*>(pane.FirstIndicator());
  ASSERT_NE(before, nullptr);
  std::shared_ptr<const FormerImage> held = before->m_image;
  store_->onFormulaChanged = [&](const std::string& name) { pane.OnFormulaChanged(name.c_str(), nullptr); };
  Save("AVG", "A:MA(C,N)+1000;");
  const int stmts = held->Header().nStmts;
  EXPECT_GT(stmts, 0);
  auto* after = dynamic_cast<CTechObjFormer*>(pane.FirstIndicator());
  ASSERT_NE(after, nullptr);
  double sum = 0;
  for (int i = 25; i < 30; ++i) sum += bars[size_t(i)].close / 100.0;
  // In the contract's unit, the divisor applied from the first compute on.
  EXPECT_EQ(after->m_lines[0][29], float(sum / 5 + 1000));
}

}  // namespace

namespace {

TEST_F(TechObjFormerTest, TrendFormulaOverLaidOutDaysStartsEachDayAtItsOpenAndAveragesByVolume) {
  Save("FenShiTu", "P:CLOSE;A:SUM(AMOUNT,0)/SUM(VOL,0);");
  // Two days of four minutes; highs and lows never cross the day's open, so only closes show.
  std::vector<ST_KLine> bars;
  for (int i = 0; i < 8; ++i) bars.push_back(ST_KLine{60 * i, 100, 130, 90, 100 + 10 * (i % 4), 1 + i % 4, 0});
  ST_JyTime session{};
  session.tradingMinutes = 4;
  CTechTu chart;
  chart.m_pBars = bars.data();
  chart.m_nBarCount = 8;
  chart.m_nDaysLaidOut = 2;
  chart.m_pSession = &session;
  CTechGraph pane(nullptr, &chart, 0, CRect(0, 0, 400, 200), CRect(40, 10, 40, 2), "FenShiTu", 0, nullptr);
  pane.SetBars({8, 0, bars.data()}, nullptr, 0);
  auto* obj = dynamic_cast<CTechObjFormer*>(pane.FirstIndicator());
  ASSERT_NE(obj, nullptr);
  const float price[] = {100, 110, 120, 130, 100, 110, 120, 130};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(obj->m_lines[0][size_t(i)], price[i]) << i;
  EXPECT_EQ(obj->m_lines[1][1], float((100.0 * 1 + 110.0 * 2) / 3));
  EXPECT_EQ(obj->m_lines[1][4], 100.0f);  // the second day starts its own average
  EXPECT_EQ(obj->m_lines[1][7], float((100.0 + 110 * 2 + 120 * 3 + 130 * 4) / 10));
}

}  // namespace

namespace {

// Bars one minute apart from t0, each of one price.
std::vector<ST_KLine> Flat(const std::vector<int32_t>& closes, int32_t t0 = 1700000000, int32_t step = 60) {
  std::vector<ST_KLine> bars;
  for (size_t i = 0; i < closes.size(); ++i)
    bars.push_back(ST_KLine{t0 + step * int32_t(i), closes[i], closes[i], closes[i], closes[i], 10, 0});
  return bars;
}

double LegQuote(const ST_ContractKey& key, int code) { return key.market == 7 && code == 3 ? 77.5 : 0; }

TEST_F(TechObjFormerTest, ArbitrageFieldsReadTheLegTheyName) {
  Save("ARB", "PA:A.C;PB:B.C;PC:C.C;PD:D.C;PE:E.C;PX:C;", 5, 0, 0, 0, 0, 5);
  const std::vector<ST_KLine> main = Flat({300, 300, 300, 300, 300}), a = Flat({100, 101, 102, 103, 104}),
                              b = Flat({200, 201, 202});
  // Leg D has bars at the first leg's minutes 0, 2 and 4 only; leg E has none.
  const std::vector<ST_KLine> d = Flat({40, 42, 44}, 1700000000, 120);
  FormerLegTables legs;
  legs.legs[0] = {a.data(), 5, 100, 2, {}};
  legs.legs[1] = {b.data(), 3, 10, 1, {}};
  legs.legs[3] = {d.data(), 3, 1, 0, {}};
  legs.legs[4].key.market = 7;
  std::vector<std::pair<int, int>> logged;
  SetFormerErrorLog([&](int level, int, int code, const char*) {
    if (code == 90 || code == 91 || code == 300) logged.push_back({code, level});
  });
  InstallFormerQuoteSource(LegQuote);
  auto obj = Make("ARB");
  ASSERT_NE(obj, nullptr);
  obj->m_pLegTables = &legs;
  obj->Resize(5);
  obj->Compute(main.data(), 0, 5);
  obj->Compute(main.data(), 4, 5);
  struct Row {
    const char* line;
    float values[5];
  };
  const Row rows[] = {
      {"A: its own bars over its divisor", {1.00f, 1.01f, 1.02f, 1.03f, 1.04f}},
      {"B: 0 past its last bar", {20.0f, 20.1f, 20.2f, 0, 0}},
      {"C: the bars computed", {300, 300, 300, 300, 300}},
      {"D: the last bar at or before leg A's time", {40, 40, 42, 42, 44}},
      {"E: no bars, the live pre-close", {77.5f, 77.5f, 77.5f, 77.5f, 77.5f}},
      {"no leg in an arbitrage formula: 0", {0, 0, 0, 0, 0}},
  };
  for (int l = 0; l < 6; ++l)
    for (int i = 0; i < 5; ++i) EXPECT_EQ(obj->m_lines[size_t(l)][size_t(i)], rows[l].values[i]) << rows[l].line << ", bar " << i;
  // Once per field and code, whatever the computes: B past its bars and the field without a leg (90),
  // E without bars (300, level 200).
  std::sort(logged.begin(), logged.end());
  EXPECT_EQ(logged, (std::vector<std::pair<int, int>>{{90, 100}, {90, 100}, {300, 200}}));
  SetFormerErrorLog(nullptr);
  InstallFormerQuoteSource(nullptr);
}

TEST_F(TechObjFormerTest, OnAComparisonChartAFormulaBelongsToTheCurrentLeg) {
  Save("AVG", "A:C;Q:DYNAINFO(7);");
  const std::vector<ST_KLine> main = Flat({300, 300, 300}), a = Flat({100, 100, 100}), b = Flat({250, 260, 270});
  CTechTu chart;
  chart.m_byKind = CHART_KIND_COMPARISON;
  chart.m_pBars = main.data();
  chart.m_nBarCount = 3;
  chart.m_nPriceDivisor = 100;
  chart.m_pLegBars[0] = a.data();
  chart.m_pLegBars[1] = b.data();
  chart.m_nLegBarCount[0] = chart.m_nLegBarCount[1] = 3;
  chart.m_nLegDivisor[0] = chart.m_nLegDivisor[1] = 10;
  CTechGraph pane(nullptr, &chart, 1, CRect(0, 0, 400, 200), CRect(40, 10, 40, 2), "B.AVG", 0, nullptr);
  pane.SetBars({3, 0, main.data()}, nullptr, 0);
  auto* obj = dynamic_cast<CTechObjFormer*>(pane.FirstIndicator());
  ASSERT_NE(obj, nullptr);
  EXPECT_STREQ(obj->m_szName, "B.AVG");
  EXPECT_EQ(obj->Leg(), 2);
  EXPECT_EQ(obj->m_lines[0][2], 27.0f) << "leg B's bars over leg B's divisor";
  EXPECT_EQ(obj->m_lines[1][2], 0.0f) << "no quote source";
}

TEST_F(TechObjFormerTest, LiveFieldsAndCapitalFollowTheirLeg) {
  Save("LIVE", "Q:DYNAINFO(3);K:CAPITAL;");
  auto obj = Make("LIVE");
  ASSERT_NE(obj, nullptr);
  InstallFormerQuoteSource(LegQuote);
  InstallFormerCapitalSource([](const ST_ContractKey& key) { return key.market == 7 ? 5.0 : 0.0; });
  obj->m_contract.market = 7;
  const std::vector<ST_KLine> bars = Flat({300, 300});
  obj->Resize(2);
  obj->Compute(bars.data(), 0, 2);
  EXPECT_EQ(obj->m_lines[0][1], 77.5f) << "the chart's contract";
  EXPECT_EQ(obj->m_lines[1][1], 5.0f);
  EXPECT_EQ(obj->QuoteField(3, 3), 0) << "leg 3 has no live fields";
  InstallFormerQuoteSource(nullptr);
  InstallFormerCapitalSource(nullptr);
  obj->Compute(bars.data(), 0, 2);
  EXPECT_EQ(obj->m_lines[0][1], 0.0f) << "no source: 0";
  EXPECT_EQ(obj->m_lines[1][1], 0.0f);
}

// A formula in a chart's pane reads the live fields of the chart's contract, not of its own field.
TEST_F(TechObjFormerTest, InAChartPaneTheLiveFieldsAreTheChartsContracts) {
  Save("LIVE", "Q:DYNAINFO(3);");
  const std::vector<ST_KLine> bars = Flat({300, 300});
  CTechTu chart;
  chart.m_pBars = bars.data();
  chart.m_nBarCount = 2;
  chart.m_key.market = 7;
  InstallFormerQuoteSource(LegQuote);
  CTechGraph pane(nullptr, &chart, 1, CRect(0, 0, 400, 200), CRect(40, 10, 40, 2), "LIVE", 0, nullptr);
  pane.SetBars({2, 0, bars.data()}, nullptr, 0);
  auto* obj = dynamic_cast<CTechObjFormer*>(pane.FirstIndicator());
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->m_contract.market, 0);
  EXPECT_EQ(obj->m_lines[0][1], 77.5f);
  InstallFormerQuoteSource(nullptr);
}

TEST_F(TechObjFormerTest, DialogChangesRecomputeAndTheLayoutEntryKeepsWhatDiffers) {
  Save("AVG", "A:MA(C,N);B:C;", 5);
  std::vector<ST_KLine> bars = Bars(30);
  CTechTu chart;
  chart.m_pBars = bars.data();
  chart.m_nBarCount = int(bars.size());
  CTechGraph pane(nullptr, &chart, 1, CRect(0, 0, 400, 200), CRect(40, 10, 40, 2), "AVG", 0, nullptr);
  pane.SetBars({chart.m_nBarCount, 0, bars.data()}, nullptr, 0);
  auto* obj = dynamic_cast<CTechObjFormer*>(pane.FirstIndicator());
  ASSERT_NE(obj, nullptr);
  ST_ChartIndEntry entry{};
  obj->SaveParams(&entry);
  EXPECT_EQ(entry.paramCount, 0) << "the formula's own values";
  EXPECT_EQ(entry.colorCount, 0) << "scheme colours";

  const COLORREF red = RGB(255, 0, 0);
  const int line = 1;
  obj->OnLineColourDblClk(&red, &line, 1);
  EXPECT_EQ(obj->GetLineColour(1), red);
  const float three[6] = {3};
  obj->OnParamDlgApply(three);
  double sum = 0;
  for (int i = 27; i < 30; ++i) sum += bars[size_t(i)].close;
  EXPECT_EQ(obj->m_lines[0][29], float(sum / 3)) << "recomputed over every bar at once";
  EXPECT_EQ(obj->m_lines[0][2], float((bars[0].close + bars[1].close + bars[2].close) / 3.0));
  EXPECT_EQ(obj->GetLineColour(1), red) << "a new parameter keeps the user's colour";
  obj->SaveParams(&entry);
  EXPECT_EQ(entry.paramCount, 1);
  EXPECT_EQ(float(entry.params[0]), 3.0f);
  ASSERT_EQ(entry.colorCount, 2);
  EXPECT_EQ(int32_t(entry.colors[0]), -1);
  EXPECT_EQ(int32_t(entry.colors[1]), int32_t(red));

  // A rebuilt pane's indicator takes the entry's values and colours.
  auto again = Make("AVG");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->m_fParams[0], 5.0f);
  again->ApplySavedParams(entry);
  EXPECT_EQ(again->m_fParams[0], 3.0f);
  entry.paramCount = 2;
  entry.params[0] = 9;
  again->ApplySavedParams(entry);
  EXPECT_EQ(again->m_fParams[0], 3.0f) << "a count that does not match is ignored";
}

TEST_F(TechObjFormerTest, RebindingToARecordWithoutItsImageSaysErrorInFormer) {
  Save("AVG", "A:MA(C,N);");
  auto obj = Make("AVG");
  ASSERT_NE(obj, nullptr);
  // The stored image is damaged on disk; a store loaded again keeps the record without an image.
  const std::string con = (temp_.Path() / "former.con").string();
  std::string bytes;
  {
    std::FILE* f = std::fopen(con.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
  }
  std::fill(bytes.begin(), bytes.end(), '\xEE');
  std::FILE* f = std::fopen(con.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  CFormerStore damaged(temp_.Path().string());
  damaged.LoadFormerStore();
  ASSERT_GE(damaged.FindFormer("AVG"), 0);
  ASSERT_EQ(damaged.GetFormerImage(damaged.FindFormer("AVG")), nullptr);
  InstallFormerStore(&damaged);
  std::vector<std::string> asked;
  SetAnswerer([&](const AnswerRequest& r) {
    asked.push_back(static_cast<LPCTSTR>(r.text));
    return IDOK;
  });
  std::shared_ptr<const FormerImage> before = obj->m_image;
  EXPECT_EQ(obj->BindFormer(), 0);
  SetAnswerer(nullptr);
  EXPECT_EQ(asked, std::vector<std::string>{"Error in Former!"});
  EXPECT_EQ(obj->m_image, before) << "the object keeps what it had";
  InstallFormerStore(store_.get());
}

}  // namespace

namespace {

// A pane that creates a special formula by name, or takes it in place of its indicator, gets what the
// formula's mode asks of it; other formulas leave the pane as it was.
TEST_F(TechObjFormerTest, SpecialFormulasSetUpTheirPane) {
  struct Case {
    const char* name;
    const char* source;
    BYTE labelMode;
    LONG top;
    BYTE centred;
  } cases[] = {
      {"VOLFS", "VV:VOL;W:VOL/2;", 3, 0, 0},
      {"FenShiTu", "P:CLOSE;A:SUM(AMOUNT,0)/SUM(VOL,0);", 0, 10, 1},
      {"MACD", "A:C-REF(C,1);", 0, 10, 0},
      {"AVG", "A:MA(C,N);", 0, 10, 0},
  };
  std::vector<ST_KLine> bars = Bars(30);
  CTechTu chart;
  chart.m_pBars = bars.data();
  chart.m_nBarCount = int(bars.size());
  for (const Case& c : cases) Save(c.name, c.source);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTechGraph byName(nullptr, &chart, 1, CRect(0, 0, 400, 200), CRect(40, 10, 40, 2), c.name, 0, nullptr);
    ASSERT_NE(dynamic_cast<CTechObjFormer*>(byName.FirstIndicator()), nullptr);
    byName.SetBars({chart.m_nBarCount, 0, bars.data()}, nullptr, 0);
    EXPECT_EQ(byName.m_byLabelColourMode, c.labelMode);
    EXPECT_EQ(byName.m_rcMargins.top, c.top);
    EXPECT_EQ(byName.m_bCentred, c.centred);

    CTechGraph replaced(nullptr, &chart, 1, CRect(0, 0, 400, 200), CRect(40, 10, 40, 2), "NONE", 0, nullptr);
    replaced.SetBars({chart.m_nBarCount, 0, bars.data()}, nullptr, 0);
    ASSERT_TRUE(replaced.SetIndicator(CreateTechObjByName(c.name, 0), nullptr, 1, 2, SET_IND_REPLACE));
    EXPECT_EQ(replaced.m_byLabelColourMode, c.labelMode);
    EXPECT_EQ(replaced.m_rcMargins.top, c.top);
    EXPECT_EQ(replaced.m_bCentred, c.centred);
  }
}

}  // namespace

namespace {

// A push of the last bar that makes a formula rewrite earlier bars widens the range over them and
// repaints the pane; a formula that changes the last bar alone repaints its column.
TEST_F(TechObjFormerTest, APushThatRewritesEarlierBarsReachesTheirRangeAndRepaint) {
  struct Case {
    const char* name;
    const char* source;
    std::vector<int32_t> closes;
    int32_t pushed;  // the last bar's new close
    int rewritten;   // the first bar whose line value the push changes
    float max;       // the pane's maximum after the push
  } cases[] = {
      // The signal on the last bar reaches back two bars, where the line is highest.
      {"BS", "S:=BACKSET(C>=500,3);A:S*(10-BARSCOUNT(C));", {100, 100, 100, 100, 100, 100}, 500, 3, 6},
      // Within the range the earlier bars change all the same.
      {"BS2", "A:BACKSET(C>=500,3);", {500, 100, 100, 100, 100, 100}, 500, 3, 1},
      // The zigzag's last leg runs from its last turn to the moved last bar.
      {"ZZ", "A:ZIG(C,10);", {100, 200, 100, 200, 170, 150}, 140, 4, 200},
      {"AVG", "A:MA(C,2);", {100, 200, 100, 200, 150, 150}, 160, 5, 175},
  };
  CBasePageView view;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Save(c.name, c.source);
    std::vector<ST_KLine> bars = Flat(c.closes);
    const int n = int(bars.size());
    CTechTu chart;
    chart.m_pBars = bars.data();
    chart.m_nBarCount = n;
    CTechGraph pane(nullptr, &chart, 1, CRect(0, 0, 400, 200), CRect(40, 10, 40, 2), c.name, 0, nullptr);
    pane.SetBarWidth(5, nullptr);
    pane.SetBars({n, 0, bars.data()}, nullptr, 0);
    auto* obj = dynamic_cast<CTechObjFormer*>(pane.FirstIndicator());
    ASSERT_NE(obj, nullptr);
    const LargePageVector<float> before = obj->m_lines[0];

    ST_KLine& last = bars.back();
    last.open = last.high = last.low = last.close = c.pushed;
    pane.SetBars({n, n - 1, bars.data()}, &view, 0);
    int first = n;
    for (int i = n - 1; i >= 0; --i)
      if (obj->m_lines[0][size_t(i)] != before[size_t(i)]) first = i;
    ASSERT_EQ(first, c.rewritten);
    EXPECT_EQ(pane.m_fMax, c.max);
    const CRect repainted = c.rewritten < n - 1 ? pane.m_position : pane.LastBarColumn();
    EXPECT_EQ(pane.m_rcInvalid, repainted);
  }
}

}  // namespace
