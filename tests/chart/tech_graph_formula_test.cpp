// The pane's rules for formula indicators: fixed axis, expert formulas, axis format and legs,
// layout entries, overlay values and the second axis's decimals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "chart/tech_analysis_obj.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/sys_control.h"
#include "platform/ui/recording_dc.h"
#include "res/resource.h"
#include "res/resource_table.h"
#include "stand_in_indicators.h"

namespace {

const CRect kPosition(0, 0, 602, 230);  // plot (50, 20) - (552, 220)
const CRect kMargins(50, 20, 50, 10);

std::vector<float> Line(int n, float from, float step = 1) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = from + i * step;
  return v;
}

class FormulaPane : public ::testing::Test {
 protected:
  void SetUp() override {
    bars_.resize(10);
    for (int i = 0; i < 10; ++i) bars_[i] = {86400 * i, 100, 105, 95, 100 + i, 1000, 0};
    chart_.m_pBars = bars_.data();
    chart_.m_nBarCount = 10;
  }

  // A formula pane with these indicators over ten bars.
  std::unique_ptr<CTechGraph> PaneWith(std::vector<CTechAnalysisObj*> inds, int pane = 1) {
    auto g = std::make_unique<CTechGraph>(nullptr, &chart_, pane, kPosition, kMargins, "none", 0, nullptr);
    g->m_bFormulaPane = 1;
    g->SetBarWidth(5, nullptr);
    g->SetBars({10, 0, bars_.data()}, nullptr, 0);
    for (auto* ind : inds) g->SetIndicator(ind, nullptr, 1, 0, SET_IND_ADD);
    return g;
  }

  CTechTu chart_;
  std::vector<ST_KLine> bars_;
};

}  // namespace

TEST_F(FormulaPane, AnImageWithAxisLabelsFixesTheAxisOfASingleFormula) {
  auto* f = new FormulaStandIn("F", {Line(10, 3)});
  f->axisLabels_ = 5;
  f->axisMin_ = 0;
  f->axisMax_ = 100;
  auto g = PaneWith({f});
  EXPECT_TRUE(g->m_bDivisionsFixed);
  EXPECT_EQ(g->m_nDivisions, 4);
  ASSERT_EQ(g->m_yTicks.size(), 5u);  // the ticks follow the new divisions
  EXPECT_EQ(g->m_yTicks[2], 120);
  EXPECT_FLOAT_EQ(g->m_fMin, 0);
  EXPECT_FLOAT_EQ(g->m_fMax, 100);  // the image's axis, not the data's 3..12
  EXPECT_DOUBLE_EQ(g->m_dYValueStep, 25);
  g->ScrollTo(nullptr, 0);
  EXPECT_FLOAT_EQ(g->m_fMax, 100);

  // A second indicator ends the fixed axis: the range is the data's again.
  g->SetIndicator(new FixedLines("G", {Line(10, 5)}), nullptr, 1, 0, SET_IND_ADD);
  EXPECT_FLOAT_EQ(g->m_fMin, 3);
  EXPECT_FLOAT_EQ(g->m_fMax, 14);

  // One axis label, or an indicator that is no formula, gives no fixed axis.
  auto* one = new FormulaStandIn("H", {Line(10, 3)});
  one->axisLabels_ = 1;
  one->axisMax_ = 100;
  EXPECT_FLOAT_EQ(PaneWith({one})->m_fMax, 12);
}

TEST_F(FormulaPane, ReferenceLinesOfASingleFormulaBecomeTheGrid) {
  const struct {
    const char* what;
    bool formula;
    int refs;
    int indicators;
    BYTE grid;
  } cases[] = {
      {"a formula with three reference lines", true, 3, 1, 3},
      {"a formula with one", true, 1, 1, 0},
      {"an indicator that is no formula", false, 3, 1, 0},
      {"a formula beside another indicator", true, 3, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTechAnalysisObj* ind = c.formula ? new FormulaStandIn("F", {Line(10, 0, 10)}) : new FixedLines("F", {Line(10, 0, 10)});
    ind->m_nRefCount = c.refs;
    ind->m_refValues.assign(c.refs, 50.0f);
    std::vector<CTechAnalysisObj*> inds{ind};
    if (c.indicators == 2) inds.push_back(new FixedLines("G", {Line(10, 0, 10)}));
    EXPECT_EQ(PaneWith(inds)->m_byRefLineGrid, c.grid);
  }
}

TEST_F(FormulaPane, ExpertFormulasSetKindFlagsAndAreRemovedTogether) {
  auto* plain = new FormulaStandIn("P", {Line(10, 1)}, 0);
  auto* k1 = new FormulaStandIn("K1", {Line(10, 1)}, 1);
  auto* k2 = new FormulaStandIn("K2", {Line(10, 1)}, 2);
  auto* k6 = new FormulaStandIn("K6", {Line(10, 1)}, 6);
  auto g = PaneWith({plain, k1, new FixedLines("Q", {Line(10, 1)})});
  EXPECT_EQ(g->m_byKindFlags, PANE_EXPERT_1_6);
  g->SetIndicator(k2, nullptr, 1, 0, SET_IND_ADD);
  g->SetIndicator(k6, nullptr, 1, 0, SET_IND_ADD);
  EXPECT_EQ(g->m_byKindFlags, PANE_EXPERT_1_6 | PANE_EXPERT_2);

  // Unlinking the kind 2 formula leaves the flag of the kinds 1 and 6 that remain.
  g->RemoveIndicator(g->m_indicators.Find(k2));
  EXPECT_EQ(g->m_byKindFlags, PANE_EXPERT_1_6);
  g->m_indicators.AddTail(k2);

  g->RemoveIndicators(FALSE, nullptr);
  ASSERT_EQ(g->m_indicators.GetCount(), 2);
  EXPECT_EQ(g->FirstIndicator(), plain);
  EXPECT_STREQ(static_cast<CTechAnalysisObj*>(g->m_indicators.GetTail())->m_szName, "Q");
  EXPECT_EQ(g->m_byKindFlags, 0);

  // Outside a formula pane expert formulas are not looked for.
  auto other = PaneWith({new FormulaStandIn("P", {Line(10, 1)}), new FormulaStandIn("K", {Line(10, 1)}, 2)});
  other->m_bFormulaPane = 0;
  other->RemoveIndicators(FALSE, nullptr);
  EXPECT_EQ(other->m_indicators.GetCount(), 2);
}

TEST_F(FormulaPane, RemovingOverlaysKeepsTheFirstIndicatorsSupportTable) {
  auto g = PaneWith({});
  auto* mike = new FixedLines("MIKE2", {Line(10, 1)});
  mike->m_nId = TA_ID_MIKE;
  g->SetIndicator(mike, nullptr, 1, 0, SET_IND_REPLACE);
  g->SetIndicator(new FixedLines("MA", {Line(10, 1)}), nullptr, 1, 0, SET_IND_ADD);
  ASSERT_NE(g->m_pSupportTable, nullptr);
  g->RemoveIndicators(TRUE, nullptr);
  EXPECT_EQ(g->m_indicators.GetCount(), 1);
  EXPECT_NE(g->m_pSupportTable, nullptr);
}

TEST_F(FormulaPane, TitlesSkipExpertFormulasAndShowTheirIcons) {
  LoadResources();
  auto* plain = new FormulaStandIn("PLAIN", {Line(10, 1)});
  auto* expert = new FormulaStandIn("EXPERT", {Line(10, 1)}, 2);
  auto g = PaneWith({plain, expert});
  CRecordingDC dc;
  g->DrawTitles(&dc);
  bool plainShown = false;
  for (const auto& t : dc.Find(DrawOp::kText)) {
    EXPECT_STRNE(static_cast<const char*>(t.text), "EXPERT");
    plainShown = plainShown || t.text == "PLAIN";
  }
  EXPECT_TRUE(plainShown);
  const auto icons = dc.Find(DrawOp::kIcon);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].format, IDI_PANE_KIND1);
}

TEST_F(FormulaPane, AxisFormatTakesDecimalsAndLegFromTheFormulas) {
  auto* a = new FormulaStandIn("A", {Line(10, 1)});
  a->decimals_ = 3;
  a->leg_ = 2;
  auto* b = new FormulaStandIn("B", {Line(10, 1)});
  b->decimals_ = 1;
  auto g = PaneWith({a, b});
  g->SetAxisFormat(100, 4);
  EXPECT_EQ(a->settingsFrom_, g.get());
  EXPECT_EQ(g->m_nDecimals, 3);  // raised to the largest, the given 4 ignored
  EXPECT_EQ(g->m_nDivisor, 1);
  EXPECT_EQ(g->m_byLegSelector, 0);  // the last formula's leg

  g->m_bFormulaPane = 0;  // any other pane takes what it is given
  g->SetAxisFormat(100, 4);
  EXPECT_EQ(g->m_nDecimals, 4);
  EXPECT_EQ(g->m_nDivisor, 100);
}

TEST_F(FormulaPane, ComparisonChartsCollectOneIndicatorPerLeg) {
  chart_.m_byKind = CHART_KIND_COMPARISON;
  chart_.m_nDecimals = 1;
  chart_.m_nLegDecimals[0] = 2;
  chart_.m_nLegDecimals[1] = 4;
  std::vector<ST_KLine> legBars(10, ST_KLine{0, 500, 510, 490, 505, 1, 0});
  chart_.m_pLegBars[1] = legBars.data();
  chart_.m_nLegBarCount[1] = 10;
  auto leg = [](const char* name, int l, BYTE overlay) {
    auto* f = new FormulaStandIn(name, {Line(10, 1)});
    f->leg_ = l;
    f->m_byOverlay = overlay;
    return f;
  };
  auto* a = leg("A.K", 1, 1);
  auto* again = leg("A.L", 1, 2);
  auto* b = leg("B.K", 2, 2);
  auto* noBars = leg("C.X", 3, 0);
  auto g = PaneWith({a, again, b, noBars});
  EXPECT_EQ(g->m_pLegs[0], a);
  EXPECT_EQ(g->m_pLegs[1], b);  // the second indicator of leg A is not collected
  EXPECT_EQ(g->m_pLegs[2], nullptr);
  EXPECT_EQ(g->m_byLegSelector, 3);
  EXPECT_EQ(g->m_nDecimals, 4);  // the largest of the collected legs' decimals
  EXPECT_EQ(g->m_byPriceStyle, 1);

  // Leg B's indicator alone: the pane runs on leg B's bars.
  auto single = PaneWith({leg("B.K", 2, 1)});
  EXPECT_EQ(single->m_byLegSelector, 2);
  EXPECT_EQ(single->m_pBars, legBars.data());
  EXPECT_EQ(single->m_nDecimals, 4);

  // The collected legs draw their own bars, each in its indicator's style, dimmed when asked.
  b->legDim_ = TRUE;
  CRecordingDC dc;
  g->Draw(&dc, nullptr);
  int blue = 0;
  for (const auto& r : dc.m_records) blue += r.color == RGB(0, 0, 255) ? 1 : 0;
  EXPECT_GT(blue, 0);

  // Removing a collected indicator forgets it as a leg.
  g->RemoveIndicator(g->m_indicators.Find(b));
  EXPECT_EQ(g->m_pLegs[1], nullptr);
  delete b;
}

TEST_F(FormulaPane, SavedEntriesGoBackToTheFormulasOfTheirNames) {
  auto* f = new FormulaStandIn("LONGNAME12", {Line(10, 1)});
  f->m_nParamCount = 2;
  f->m_fParams[0] = 7;
  f->m_fParams[1] = 8;
  auto* plain = new FixedLines("MA", {Line(10, 1)});
  plain->m_nParamCount = 2;
  auto g = PaneWith({f, plain});
  ST_ChartIndEntry entries[IND_ENTRY_MAX] = {};
  int count = 1;  // one entry of another pane first
  std::memcpy(entries[0].name, "OTHER", 5);
  ASSERT_TRUE(g->StoreEntries(entries, &count));
  ASSERT_EQ(count, 3);
  EXPECT_EQ(entries[1].paramCount, 2);
  EXPECT_EQ(+entries[1].params[1], 8);
  EXPECT_EQ(entries[2].paramCount, 0);  // not a formula: nothing stored

  f->m_fParams[0] = f->m_fParams[1] = 0;
  entries[2].paramCount = 2;  // an entry of a built-in indicator is never applied
  entries[2].params[0] = 5;
  g->ApplySavedEntries(entries);
  EXPECT_EQ(f->m_fParams[0], 7);  // found by its first 9 bytes
  EXPECT_EQ(f->m_fParams[1], 8);
  EXPECT_EQ(plain->m_fParams[0], 0);

  std::memset(&entries[1], 0, sizeof entries[1]);
  f->m_fParams[0] = 1;
  g->ApplySavedEntries(entries);
  EXPECT_EQ(f->m_fParams[0], 1);
  EXPECT_EQ(FindIndEntry(entries, IND_ENTRY_MAX, "OTHER"), &entries[0]);
  EXPECT_EQ(FindIndEntry(entries, IND_ENTRY_MAX, "OTHERS"), nullptr);
}

TEST_F(FormulaPane, OverlayValuesComeFromTheFirstIntradayTrendFormula) {
  auto* normal = new FormulaStandIn("N", {Line(10, 1), Line(10, 2)});
  auto* trend = new FormulaStandIn("T", {Line(10, 10), Line(10, 20)});
  trend->mode_ = 1;
  auto g = PaneWith({new FixedLines("P", {Line(10, 1), Line(10, 1)}), normal, trend});
  double out[2] = {};
  ASSERT_TRUE(g->GetOverlayValues(out, 3));
  EXPECT_EQ(out[0], 13);
  EXPECT_EQ(out[1], 23);
  EXPECT_FALSE(g->GetOverlayValues(out, 10));
  EXPECT_FALSE(PaneWith({new FormulaStandIn("N", {Line(10, 1), Line(10, 2)})})->GetOverlayValues(out, 3));
}

TEST_F(FormulaPane, TheSecondAxisShowsItsFormulasDecimals) {
  auto g = PaneWith({new FixedLines("P", {Line(10, 0, 10)})});
  auto* right = new FormulaStandIn("R", {Line(10, 0, 1)});
  right->decimals_ = 3;
  g->SetIndicator(right, nullptr, 1, 0, SET_IND_SECOND_AXIS);
  char text[32] = {};
  g->FormatRightValue(g->m_rcPlot.top, text, sizeof text);
  EXPECT_STREQ(text, "9.000");
  right->decimals_ = 1;
  CRecordingDC dc;
  g->Draw(&dc, nullptr);
  bool rightLabel = false;
  for (const auto& t : dc.Find(DrawOp::kText)) rightLabel = rightLabel || (t.rect.left >= 553 && t.text == "9.0");
  EXPECT_TRUE(rightLabel);
}
