/*
 * Checks the volume, MIKE and TOW indicators against values worked out by hand, and checks that
 * computing them push by push ends where one pass over the finished bars ends. The tests build
 * bars with small helpers, size an indicator to the bar count, compute it and read its lines or
 * bricks directly. Periods are written into the object's parameters or loaded from a configuration
 * file in a temporary application directory. The last tests go through the factory and a chart
 * pane, which need the built-in indicators installed first.
 */
#include "formula/builtin_indicators.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bar_pushes.h"
#include "chart/tech_graph.h"
#include "chart/tech_obj_factory.h"
#include "chart/tech_tu.h"
#include "pages/support_resist_table.h"
#include "core/common_utils.h"
#include "tests/support/temp_dir.h"

namespace {

// Stands in the expected lines for a bar that has no value yet, such as the first bar of a two-bar
// average.
constexpr float X = TA_NO_VALUE;

// The prices are taken as given, with no check of their order: the MIKE test passes a bar whose
// open of 14 lies above its high of 13.
ST_KLine Bar(int32_t open, int32_t high, int32_t low, int32_t close, int32_t volume = 0) {
  return ST_KLine{0, open, high, low, close, volume, 0};
}

// Builds bars that are nothing but their body: high and low are the larger and the smaller of open
// and close, so {12, 10} gets high 12 and low 10.
std::vector<ST_KLine> Closes(const std::vector<std::pair<int32_t, int32_t>>& openClose) {
  std::vector<ST_KLine> bars;
  for (auto [o, c] : openClose) bars.push_back(Bar(o, std::max(o, c), std::min(o, c), c));
  return bars;
}

// Resize comes first so that the object has a place for each bar before Compute fills it. The
// second and third arguments of Compute are the first bar and the end, one past the last bar.
void ComputeAll(CTechAnalysisObj* obj, const std::vector<ST_KLine>& bars) {
  obj->Resize(static_cast<int>(bars.size()));
  obj->Compute(bars.data(), 0, static_cast<int>(bars.size()));
}

// The bytes of a TOW object's bricks; none for the other indicators.
std::vector<uint8_t> BrickBytes(const CTechAnalysisObj& obj) {
  // For an indicator of another class the cast gives null and the result is empty, so comparing
  // two such objects compares two empty vectors and their lines alone decide.
  auto* tow = dynamic_cast<const CTechAnalysisTow*>(&obj);
  if (tow == nullptr) return {};
  const auto* p = reinterpret_cast<const uint8_t*>(tow->m_bricks.data());
  return std::vector<uint8_t>(p, p + tow->m_bricks.size() * sizeof(ST_TowBrick));
}

// Each indicator computed bar by bar as pushes arrive ends as one computed over the final bars.
TEST(BuiltinIndicators, AfterRandomPushesEqualAFullRecompute) {
  struct Case {
    const char* what;
    // A factory and not an object, because each seed needs two fresh instances: one fed in steps
    // and one computed in a single pass.
    std::function<std::unique_ptr<CTechAnalysisObj>()> make;
  };
  const Case cases[] = {
      {"VOL",
       [] {
         auto v = std::make_unique<CTechAnalysisVolume>();
         v->Init(0, 0);
         return std::unique_ptr<CTechAnalysisObj>(std::move(v));
       }},
      {"VOL, three averages",
       [] {
         auto v = std::make_unique<CTechAnalysisVolume>();
         v->Init(0, 0);
         // Init sets up two averages, so the object is set up again for three before it gets three
         // periods. The period of 1 is the shortest window, where the average is the bar's own
         // volume.
         v->Setup("VOL", 3, 3, 0);
         v->m_params = {3, 21, 1};
         return std::unique_ptr<CTechAnalysisObj>(std::move(v));
       }},
      {"MIKE", [] { return std::unique_ptr<CTechAnalysisObj>(std::make_unique<CTechAnalysisMIKE>()); }},
      {"TOW", [] { return std::unique_ptr<CTechAnalysisObj>(std::make_unique<CTechAnalysisTow>()); }},
  };
  for (const Case& c : cases) {
    for (uint32_t seed : {1u, 7u, 42u}) {
      auto live = c.make();
      // The callback gets the bars so far and the first one that has to be computed. It resizes on
      // each call because a push can add a bar. The finished bars come back as the result and feed
      // the single pass below.
      std::vector<ST_KLine> bars = FeedPushedBars(seed, 40, 400, [&](const std::vector<ST_KLine>& b, int from) {
        live->Resize(static_cast<int>(b.size()));
        live->Compute(b.data(), from, static_cast<int>(b.size()));
      });
      auto full = c.make();
      ComputeAll(full.get(), bars);
      // Exact equality with no tolerance: the stepwise path must reach the same floats, so a
      // running sum that drifts from a fresh one would show here.
      EXPECT_EQ(live->m_lines, full->m_lines) << c.what << " seed " << seed;
      EXPECT_EQ(BrickBytes(*live), BrickBytes(*full)) << c.what << " seed " << seed;
    }
  }
}

TEST(Volume, AveragesTheVolumeOfTheLastNBarsAfterItsWarmUp) {
  CTechAnalysisVolume vol;
  vol.Init(0, 0);
  EXPECT_STREQ(vol.m_szName, "VOL");
  EXPECT_STREQ(vol.m_szLineNames, "5PMA;10PMA;");
  // Replaces the default periods 5 and 10 by shorter ones that five bars can fill; the number of
  // averages stays two.
  vol.m_params = {2, 3};
  std::vector<ST_KLine> bars;
  for (int v : {10, 20, 30, 40, 55}) bars.push_back(Bar(1, 1, 1, 1, v));
  ComputeAll(&vol, bars);
  // Worked values: the two-bar average ends in (40 + 55) / 2 = 47.5, and the three-bar one, whose
  // first two bars have no value, starts with (10 + 20 + 30) / 3 = 20.
  EXPECT_EQ(vol.m_lines[0], (LargePageVector<float>{X, 15, 25, 35, 47.5f}));
  EXPECT_EQ(vol.m_lines[1], (LargePageVector<float>{X, X, 20, 30, 125.0f / 3}));

  // Volumes whose sum passes 32 bits.
  bars.assign(4, Bar(1, 1, 1, 1, 2000000000));
  // Two bars add up to 4000000000, beyond a signed 32-bit integer, and three to 6000000000, beyond
  // an unsigned one as well, so the sum needs a wider type.
  ComputeAll(&vol, bars);
  EXPECT_EQ(vol.m_lines[0][3], 2e9f);
  EXPECT_EQ(vol.m_lines[1][3], 2e9f);
}

TEST(Volume, TickFormAndBidAskPanes) {
  CTechAnalysisVolume tick;
  // The second argument of Init selects the tick form, which has another name and neither periods
  // nor average lines.
  tick.Init(TA_PANE_BID_ASK_TICKS, 1);
  EXPECT_STREQ(tick.m_szName, "VOLTICK");
  EXPECT_EQ(tick.m_nParamCount + tick.m_nLineCount, 0);
  EXPECT_EQ(tick.m_dwTypeFlags, 18u);

  CTechAnalysisVolume hidden;
  // The same pane without the tick form: the object draws nothing there but keeps its two average
  // lines.
  hidden.Init(TA_PANE_BID_ASK_TICKS, 0);
  EXPECT_EQ(hidden.m_dwTypeFlags, TA_DRAW_NOTHING);
  EXPECT_EQ(hidden.m_nLineCount, 2);
}

// Gives the indicator a configuration file of its own by pointing the process-wide application
// directory at a temporary one.
class VolumeParams : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before it is overwritten, so that TearDown can give later tests the directory they
    // expect.
    saved_ = g_strAppDir;
    SetAppDir(dir_.Path().string().c_str());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a test reads it. Binary mode keeps the line ends exactly as written.
    std::ofstream(dir_.File("viDadevi.cfg"), std::ios::binary)
        << "[VOL]\r\n"
        << "A=0;10;\r\nB=5;0;\r\nC=7;14;21;\r\nD=20;\r\nE=;\r\n";
  }
  void TearDown() override { SetAppDir(saved_); }

  TempDir dir_;
  CString saved_;
};

// A 0 ends the stored list: "0;10;" gives no averages at all and "5;0;" gives just 5. An empty
// entry and a missing key both fall back to 5 and 10, and the period key then reads 日线 instead of
// the key asked for.
TEST_F(VolumeParams, TheStoredListDecidesTheAverages) {
  struct Case {
    const char* key;
    std::vector<int> params;
    const char* captions;
    const char* periodKey;
  };
  const Case cases[] = {
      {"A", {}, "", "A"},
      {"B", {5}, "5PMA;", "B"},
      {"C", {7, 14, 21}, "7PMA;14PMA;21PMA;", "C"},
      {"D", {20}, "20PMA;", "D"},
      {"E", {5, 10}, "5PMA;10PMA;", "日线"},
      {"missing", {5, 10}, "5PMA;10PMA;", "日线"},
  };
  std::vector<ST_KLine> bars(30, Bar(1, 1, 1, 1, 6));
  for (const Case& c : cases) {
    CTechAnalysisVolume vol;
    vol.Init(0, 0);
    // Computed before the parameters are loaded, so that LoadParams has to change the number of
    // lines on an object that already holds 30 bars.
    ComputeAll(&vol, bars);
    vol.LoadParams(c.key);
    EXPECT_EQ(vol.m_params, c.params) << c.key;
    EXPECT_EQ(vol.m_nParamCount, static_cast<int>(c.params.size())) << c.key;
    EXPECT_EQ(vol.m_nLineCount, static_cast<int>(c.params.size())) << c.key;
    EXPECT_STREQ(vol.m_szLineNames, c.captions) << c.key;
    EXPECT_STREQ(vol.m_szPeriodKey, c.periodKey) << c.key;
    // Lines and colours must follow the number of periods, up to three and down to none.
    ASSERT_EQ(vol.m_lines.size(), c.params.size()) << c.key;
    ASSERT_EQ(vol.m_colors.size(), c.params.size()) << c.key;
    // The lines keep the bar count, so computing again needs no new bars.
    vol.Compute(bars.data(), 0, 30);
    // Each volume is 6 and 30 bars exceed the longest period, 21, so each average must end in 6.
    // Key A has no lines and nothing to check here.
    for (const auto& line : vol.m_lines) EXPECT_EQ(line.back(), 6) << c.key;
  }
}

TEST(Mike, LevelsComeFromTheBarsBeforeEachBar) {
  CTechAnalysisMIKE mike;
  EXPECT_EQ(mike.Lookback(), 25);
  mike.m_params = {3};
  // H, L, C: (12, 8, 10), (15, 9, 14), (13, 10, 11) give HH 15, LL 8 and T = 102 / 9.
  std::vector<ST_KLine> bars = {Bar(9, 12, 8, 10), Bar(10, 15, 9, 14), Bar(14, 13, 10, 11), Bar(11, 16, 11, 16)};
  ComputeAll(&mike, bars);
  // With a period of 3 the first three bars have too few bars before them, and their levels are 0.
  for (int line = 0; line < 7; ++line) {
    for (int bar = 0; bar < 3; ++bar) EXPECT_EQ(mike.m_lines[line][bar], 0) << line << "/" << bar;
  }
  // 102 is the sum of high, low and close over the three earlier bars, 30 + 38 + 34. A third of
  // it, 34, times a third in float gives about 11.333.
  const float t = static_cast<float>(102.0 / 3) * 0.33333334f;
  // With HH - LL = 7, the levels are 2T - LL, T + 7, 2HH - LL = 22, 2T - HH, T - 7 and 2LL - HH =
  // 1. The last line is the bar's own close, 16; its high of 16 moves none of the levels.
  const float want[7] = {2 * t - 8, t + 7, 22, 2 * t - 15, t - 7, 1, 16};
  for (int line = 0; line < 7; ++line) EXPECT_FLOAT_EQ(mike.m_lines[line][3], want[line]) << line;

  // Three prices of a bar pass 32 bits together.
  bars.assign(4, Bar(1000000000, 1000000000, 1000000000, 1000000000));
  ComputeAll(&mike, bars);
  EXPECT_FLOAT_EQ(mike.m_lines[0][3], 1e9f);
  EXPECT_FLOAT_EQ(mike.m_lines[1][3], 1e9f);

  mike.m_params = {0};
  bars.assign(4, Bar(5, 5, 5, 5));
  mike.Compute(bars.data(), 0, 4);
  EXPECT_FLOAT_EQ(mike.m_lines[6][3], 1e9f);
}

TEST(Tow, BricksOfAWorkedHistory) {
  struct Row {
    int32_t open, close;
    ST_TowBrick brick;
  };
  // Where TOW_REF_PRICE is set, reference holds a price, such as the 12 of the third row, which is
  // the bottom of the rising brick before it. In the last row the close of 10 falls below the
  // rising brick from 14 to 11, so the new one spans 14 to 10 and is not flagged as rising.
  const Row rows[] = {
      {10, 12, {12, 10, 0, TOW_NEW_RISING}},              // the first bar rises: its body
      {12, 13, {13, 12, 1, TOW_NEW_RISING}},              // above the range: a new rising brick
      {13, 11, {13, 11, 12, TOW_REF_PRICE}},              // below a rising range: turns at its bottom
      {11, 12, {12, 11, 2, TOW_EXTENDED}},                // inside the turned range
      {12, 14, {14, 11, 12, TOW_NEW_RISING | TOW_REF_PRICE}},  // above a falling range: turns at its top
      {14, 10, {14, 10, 12, TOW_REF_PRICE}},
  };
  std::vector<std::pair<int32_t, int32_t>> oc;
  for (const Row& r : rows) oc.emplace_back(r.open, r.close);
  CTechAnalysisTow tow;
  ComputeAll(&tow, Closes(oc));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const ST_TowBrick& got = tow.m_bricks[i];
    const ST_TowBrick& want = rows[i].brick;
    EXPECT_EQ((std::vector<int>{got.top, got.bottom, got.reference, got.flags}),
              (std::vector<int>{want.top, want.bottom, want.reference, want.flags}))
        << "bar " << i;
  }
  // The range comes from the bricks already computed, so no bars are passed. The end is exclusive:
  // 1 to 2 covers the second brick alone, 13 down to 12.
  tow.ComputeRange(nullptr, 0, 6, 1);
  EXPECT_EQ(tow.m_fMax, 14);
  EXPECT_EQ(tow.m_fMin, 10);
  tow.ComputeRange(nullptr, 1, 2, 1);
  EXPECT_EQ(tow.m_fMax, 13);
  EXPECT_EQ(tow.m_fMin, 12);
  EXPECT_EQ(tow.Lookback(), 20);

  // One falling bar: the body, not rising.
  ComputeAll(&tow, Closes({{12, 10}}));
  EXPECT_EQ((std::vector<int>{tow.m_bricks[0].top, tow.m_bricks[0].bottom, tow.m_bricks[0].flags}),
            (std::vector<int>{12, 10, 0}));
}

TEST(BuiltinIndicators, PanesCreateThemByNameAndId) {
  // The factory knows these indicators once this has run. Each test that needs it calls it,
  // because a test can also be run by itself.
  InstallBuiltinIndicators();
  struct Case {
    const char* name;  // nullptr: by id
    int id;
    const CRuntimeClass* cls;  // nullptr: none
    int madeId;
  };
  // Names match case-sensitively, so "mike2" and "Tow" create nothing. The tick volume can be made
  // by name but not by its id, although the object made by name carries that id.
  const Case cases[] = {
      {"VOLTICK", 0, RUNTIME_CLASS(CTechAnalysisVolume), TA_ID_VOLTICK},
      {"MIKE2", 0, RUNTIME_CLASS(CTechAnalysisMIKE), TA_ID_MIKE},
      {"mike2", 0, nullptr, 0},
      {"Tow", 0, nullptr, 0},
      {nullptr, TA_ID_TOW, RUNTIME_CLASS(CTechAnalysisTow), TA_ID_TOW},
      {nullptr, TA_ID_MIKE, RUNTIME_CLASS(CTechAnalysisMIKE), TA_ID_MIKE},
      {nullptr, TA_ID_VOLTICK, nullptr, 0},
  };
  for (const Case& c : cases) {
    // The factory returns a raw pointer that the caller owns.
    std::unique_ptr<CTechAnalysisObj> obj(c.name ? CreateTechObjByName(c.name, 0x02) : CreateTechObjById(c.id, 0x02));
    std::string what = c.name ? c.name : std::to_string(c.id);
    if (c.cls == nullptr) {
      EXPECT_EQ(obj, nullptr) << what;
      continue;
    }
    ASSERT_NE(obj, nullptr) << what;
    EXPECT_TRUE(obj->IsKindOf(c.cls)) << what;
    EXPECT_TRUE(obj->IsKindOf(RUNTIME_CLASS(CTechAnalysisObj))) << what;
    EXPECT_EQ(obj->m_nId, c.madeId) << what;
    EXPECT_EQ(obj->m_byPaneMode, 0x02) << what;
  }
  auto* tick = dynamic_cast<CTechAnalysisVolume*>(CreateTechObjByName("VOLTICK", 0));
  ASSERT_NE(tick, nullptr);
  EXPECT_EQ(tick->m_byTick, 1);
  delete tick;
  std::unique_ptr<CTechAnalysisObj> tow(CreateTechObjById(TA_ID_TOW, 0));
  EXPECT_EQ(tow->m_byOverlay, 3);
  EXPECT_EQ(tow->m_dwTypeFlags, 26u);
}

TEST(BuiltinIndicators, APaneMadeFromALayoutEntryGivesMikeItsLevelsTable) {
  InstallBuiltinIndicators();
  // Declared before the panes that get its address, so it is destroyed after them.
  CTechTu chart;
  const CRect place(0, 0, 800, 200), margins(64, 16, 64, 2);
  CTechGraph mike(nullptr, &chart, 2, place, margins, "MIKE2", 0, nullptr);
  ASSERT_NE(mike.FirstIndicator(), nullptr);
  ASSERT_NE(mike.m_pSupportTable, nullptr);
  // The centre of the table must fall inside the plot area, so the table opens where the pane can
  // show it.
  EXPECT_TRUE(mike.m_rcPlot.PtInRect(mike.m_pSupportTable->m_position.CenterPoint()));
  CTechGraph other(nullptr, &chart, 1, place, margins, "VOLTICK", 0, nullptr);
  EXPECT_EQ(other.m_pSupportTable, nullptr);
}

}  // namespace
