/*
 * Tests the base indicator object together with the helpers that store its parameters, write its
 * layout entry and create it from a table. An object is set up in a fixed order: Setup sizes the
 * lines and parameters, Resize sets the number of bars, and only then are values filled in and
 * ComputeRange run to find the lowest and highest. The title is drawn into a recording DC and
 * checked as text and position. Tests of stored parameters work on a configuration file in a
 * temporary directory, and the factory test installs its own table and removes it again at the
 * end.
 */
#include "chart/tech_analysis_obj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/tech_obj_factory.h"
#include "core/common_utils.h"
#include "platform/ui/recording_dc.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr float X = TA_NO_VALUE;

// An object with the given lines, as Compute would have left them.
void FillLines(CTechAnalysisObj* obj, const std::vector<std::vector<float>>& lines) {
  // Setup comes first because it creates the lines that are filled below. The bar count is taken
  // from the first line, so the given lines need equal lengths.
  obj->Setup("T", 0, static_cast<int>(lines.size()), 0);
  obj->Resize(lines.empty() ? 0 : static_cast<int>(lines[0].size()));
  for (size_t i = 0; i < lines.size(); ++i) obj->m_lines[i].assign(lines[i].begin(), lines[i].end());
}

// A flat range is widened at its lower end by half the value's size: 5 and 5 become 2.5 to 5, -4
// and -4 become -6 to -4. Zero has no size to halve, so its upper end moves to 1.
TEST(TechAnalysisObj, ComputeRangeScansEveryLineAndWidensAFlatRange) {
  struct Case {
    const char* what;
    std::vector<std::vector<float>> lines;
    int from, to;
    float min, max;
  };
  // The bar range excludes its end: from 2 to 3 reads bar 2 alone, giving 4 and 7. Without a
  // single value the result is the inverted pair FLT_MAX and -FLT_MAX.
  const Case cases[] = {
      {"two lines", {{3, 9, 4}, {-2, X, 7}}, 0, 3, -2, 9},
      {"part of the bars", {{3, 9, 4}, {-2, X, 7}}, 2, 3, 4, 7},
      {"gaps are skipped", {{X, 5, X, 2}}, 0, 4, 2, 5},
      {"zero and zero", {{0, 0}}, 0, 2, 0, 1},
      {"five and five", {{5, X, 5}}, 0, 3, 2.5f, 5},
      {"flat negative range widens downwards", {{-4, -4}}, 0, 2, -6, -4},
      {"only gaps", {{X, X}}, 0, 2, FLT_MAX, -FLT_MAX},
  };
  for (const Case& c : cases) {
    CTechAnalysisObj obj;
    FillLines(&obj, c.lines);
    obj.ComputeRange(nullptr, c.from, c.to, 1);
    float lo = 0, hi = 0;
    obj.GetMinMax(&lo, &hi);
    EXPECT_EQ(lo, c.min) << c.what;
    EXPECT_EQ(hi, c.max) << c.what;
  }
}

TEST(TechAnalysisObj, ComputeRangeExtendsUnlessResetAndIgnoresBadBars) {
  CTechAnalysisObj obj;
  FillLines(&obj, {{1, 2, 3, 10}});
  obj.ComputeRange(nullptr, 0, 2, 1);
  // With reset 0 the new bars are merged into the earlier result: 1 to 2 from the first call and
  // the 10 of bar 3 give 1 to 10.
  obj.ComputeRange(nullptr, 3, 4, 0);
  EXPECT_EQ(obj.m_fMin, 1);
  EXPECT_EQ(obj.m_fMax, 10);
  // An empty, negative, overlong or reversed range is refused before the reset takes effect, so
  // the earlier 1 to 10 stays.
  for (auto [from, to] : {std::pair{2, 2}, {-1, 2}, {0, 5}, {3, 1}}) {
    obj.ComputeRange(nullptr, from, to, 1);
    EXPECT_EQ(obj.m_fMin, 1) << from << ".." << to;
    EXPECT_EQ(obj.m_fMax, 10) << from << ".." << to;
  }
  // Bar 2 alone holds 3, a flat range, so the lower end drops to 1.5.
  obj.ComputeRange(nullptr, 2, 3, 1);
  EXPECT_EQ(obj.m_fMin, 1.5f);
  EXPECT_EQ(obj.m_fMax, 3);

  // Lines but no bars: no range at all.
  obj.Resize(0);
  // The 7 is a marker: it has to be gone after the call, although reset is 0.
  obj.m_fMax = 7;
  obj.ComputeRange(nullptr, 0, 1, 0);
  EXPECT_EQ(obj.m_fMax, -FLT_MAX);
  EXPECT_EQ(obj.m_fMin, FLT_MAX);
}

TEST(TechAnalysisObj, ResizeKeepsThePrefixAndFillsNewBarsWithNoValue) {
  CTechAnalysisObj obj;
  FillLines(&obj, {{1, 2, 3}, {4, 5, 6}});
  obj.Resize(5);
  EXPECT_EQ(obj.m_nBarCount, 5);
  EXPECT_EQ(obj.m_lines[0], (LargePageVector<float>{1, 2, 3, X, X}));
  EXPECT_EQ(obj.m_lines[1], (LargePageVector<float>{4, 5, 6, X, X}));
  obj.Resize(2);
  EXPECT_EQ(obj.m_lines[1], (LargePageVector<float>{4, 5}));
  obj.ComputeRange(nullptr, 0, 2, 1);
  // A negative size counts as zero. The lines stay but lose their values, and the range computed
  // just before is emptied with them.
  obj.Resize(-1);
  EXPECT_EQ(obj.m_nBarCount, 0);
  EXPECT_TRUE(obj.m_lines[0].empty());
  EXPECT_EQ(obj.m_nLineCount, 2);
  EXPECT_EQ(obj.m_fMax, -FLT_MAX);
}

TEST(TechAnalysisObj, SetupSizesEverythingAndResetEmptiesIt) {
  CTechAnalysisObj obj;
  obj.Setup("ABCDEFGHIJ", 3, 2, 4);
  EXPECT_STREQ(obj.m_szName, "ABCDEFGHIJ");
  EXPECT_STREQ(obj.m_szPeriodKey, "日线");
  EXPECT_EQ(obj.m_params.size(), 3u);
  EXPECT_EQ(obj.m_lines.size(), 2u);
  EXPECT_EQ(obj.m_colors.size(), 2u);
  EXPECT_EQ(obj.m_refValues.size(), 4u);
  obj.m_params = {5, 20, 7};
  // Lookback is the largest parameter, here the middle one, so neither the first nor the last
  // would pass.
  EXPECT_EQ(obj.Lookback(), 20);
  obj.Reset();
  EXPECT_EQ(obj.m_nParamCount + obj.m_nLineCount + obj.m_nRefCount + obj.m_nBarCount, 0);
  EXPECT_TRUE(obj.m_params.empty() && obj.m_lines.empty() && obj.m_colors.empty() && obj.m_refValues.empty());
  EXPECT_EQ(obj.Lookback(), 0);
}

TEST(TechAnalysisObj, IsACreatableRuntimeClass) {
  CObject* made = RUNTIME_CLASS(CTechAnalysisObj)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CTechAnalysisObj)));
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObject)));
  // CreateObject hands over a new object that the caller has to delete.
  delete made;
}

// Points the application directory at a temporary one holding a small parameter file. The
// directory is global, so the old value is saved first and put back afterwards.
class ParamStore : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_strAppDir;
    SetAppDir(dir_.Path().string().c_str());
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before a test reads it.
    std::ofstream(dir_.File("viDadevi.cfg"), std::ios::binary)
        << "[Setup]\r\n[T]\r\n" << "日线=7;8;9;\r\n" << "周线=4;\r\n";
  }
  void TearDown() override { SetAppDir(saved_); }

  TempDir dir_;
  CString saved_;
};

TEST_F(ParamStore, LoadParamsTakesAsManyStoredValuesAsThereAreParameters) {
  struct Case {
    const char* key;
    std::vector<int> params;
    const char* periodKey;
  };
  const Case cases[] = {
      {"日线", {7, 8}, "日线"},         // longer list: the first values
      {"周线", {4, 2}, "周线"},         // shorter list: the rest keep theirs
      {"月线", {1, 2}, "日线"},         // missing key: nothing changes
  };
  for (const Case& c : cases) {
    CTechAnalysisObj obj;
    obj.Setup("T", 2, 0, 0);
    obj.m_params = {1, 2};
    obj.LoadParams(c.key);
    EXPECT_EQ(obj.m_params, c.params) << c.key;
    EXPECT_STREQ(obj.m_szPeriodKey, c.periodKey) << c.key;
  }
}

// A formula's parameters are floats of its own: a stored list has no integer slot to go to.
TEST_F(ParamStore, LoadParamsLeavesAnObjectWithoutIntegerParametersAlone) {
  CTechAnalysisObj obj;
  obj.Setup("T", 0, 0, 0);
  // A count of 3 with an empty m_params: loading must go by the size of the vector, as writing by
  // the count would run past its end.
  obj.m_nParamCount = 3;
  obj.LoadParams("日线");
  EXPECT_TRUE(obj.m_params.empty());
  EXPECT_STREQ(obj.m_szPeriodKey, "日线");
}

// ReadParamList returns how many values it stored, limited by the room offered: three values fit
// in 5, two in 2, and a missing key gives 0. Zero and negative numbers survive the round trip.
TEST_F(ParamStore, WrittenListsReadBack) {
  const int values[] = {12, -3, 0};
  EXPECT_EQ(WriteParamList("VOL", "5分钟", values, 3), 1);
  int out[5] = {};
  EXPECT_EQ(ReadParamList("VOL", "5分钟", out, 5), 3);
  EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{12, -3, 0}));
  EXPECT_EQ(ReadParamList("VOL", "5分钟", out, 2), 2);
  EXPECT_EQ(ReadParamList("VOL", "日线", out, 5), 0);
}

TEST(TechAnalysisObj, TitleShowsTheNameAndEachCaptionedValue) {
  CTechAnalysisObj obj;
  FillLines(&obj, {{1500, 2500}, {X, 3250}, {7, 7}});
  // Captions are separated by semicolons. The third one is empty, so the third line's 7 is not
  // shown.
  std::strcpy(obj.m_szLineNames, "A5;B;;");
  CRecordingDC dc;
  const CRect rect(100, 0, 400, 14);
  // Values are divided by 1000 and shown with two decimals, so 1500 reads 1.50. In the later call
  // a divisor of 0 leaves 2500 as it is.
  EXPECT_EQ(obj.DrawTitle(&dc, rect, 0, 1000, 2), 1);
  // Text metrics of the recording DC: 6 pixels per character; each piece is followed by 10.
  std::vector<std::pair<CString, int>> drawn;
  for (const DrawRecord& r : dc.Find(DrawOp::kText)) drawn.emplace_back(r.text, r.rect.left);
  // Each position is the previous one plus the text's width plus 10: 100 + 6 + 10 = 116, 116 + 12
  // + 10 = 138, 138 + 24 + 10 = 172.
  const std::vector<std::pair<CString, int>> want = {
      {"T", 100}, {"A5", 116}, {"1.50", 138}, {"B", 172},
      // B's value is missing: its place is left empty, as wide as the text of the marker would be.
  };
  EXPECT_EQ(drawn, want);

  dc.Clear();
  EXPECT_EQ(obj.DrawTitle(&dc, rect, 1, 0, 0), 1);
  EXPECT_EQ(dc.Texts(), (std::vector<CString>{"T", "A5", "2500", "B", "3250"}));

  for (int bar : {-1, 2}) EXPECT_EQ(obj.DrawTitle(&dc, rect, bar, 1, 2), 0) << bar;
}

TEST(TechAnalysisObj, LayoutEntryKeepsNineBytesOfTheNameAndMarksTheSecondAxis) {
  CTechAnalysisObj obj;
  obj.Setup("A.ABCDEFGH", 0, 0, 0);
  ST_ChartIndEntry e;
  // The 0xCC fill exposes every byte FillIndEntry leaves unwritten; those from offset 10 on must
  // come back as zero.
  std::memset(&e, 0xCC, sizeof e);
  FillIndEntry(&e, obj, 2, 1);
  // A name that fills all nine bytes has no terminator, so the string is built with an explicit
  // length.
  EXPECT_EQ(std::string(e.name, sizeof e.name), "A.ABCDEFG");
  // 0x82 is pane 2 with the top bit set for the second axis.
  EXPECT_EQ(e.pane, 0x82);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&e);
  for (size_t i = 10; i < sizeof e; ++i) EXPECT_EQ(bytes[i], 0) << i;

  obj.Setup("VOL", 0, 0, 0);
  FillIndEntry(&e, obj, 1, 0);
  EXPECT_STREQ(e.name, "VOL");
  EXPECT_EQ(e.pane, 1);
}

// The id records which maker ran, and the mode shows that the factory passed its argument on.
CTechAnalysisObj* MakeNamed(BYTE mode) {
  auto* obj = new CTechAnalysisObj;
  obj->m_nId = 1;
  obj->m_byPaneMode = mode;
  return obj;
}

CTechAnalysisObj* MakeNumbered(BYTE) {
  auto* obj = new CTechAnalysisObj;
  obj->m_nId = 2;
  return obj;
}

TEST(TechObjFactory, CreatesByExactNameAndById) {
  // The table is static so that it stays valid for as long as it is installed.
  static const ST_TechObjMaker makers[] = {{"NAMED", -1, MakeNamed}, {nullptr, 77, MakeNumbered}};
  InstallTechObjMakers(makers, 2);
  std::unique_ptr<CTechAnalysisObj> named(CreateTechObjByName("NAMED", 4));
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->m_nId, 1);
  EXPECT_EQ(named->m_byPaneMode, 4);
  std::unique_ptr<CTechAnalysisObj> numbered(CreateTechObjById(77, 0));
  ASSERT_NE(numbered, nullptr);
  EXPECT_EQ(numbered->m_nId, 2);
  EXPECT_EQ(CreateTechObjByName("named", 0), nullptr);
  EXPECT_EQ(CreateTechObjByName(nullptr, 0), nullptr);
  // The named row carries -1 as its id and the numbered row a null name. Neither can be used as a
  // key to reach its row.
  EXPECT_EQ(CreateTechObjById(-1, 0), nullptr);
  EXPECT_EQ(CreateTechObjById(78, 0), nullptr);
  // Installing an empty table takes the makers out again, so later tests do not find them.
  InstallTechObjMakers(nullptr, 0);
  EXPECT_EQ(CreateTechObjById(77, 0), nullptr);
}

}  // namespace
