// The drawing records and a pane's drawing store: records split from blocks (whole and damaged),
// note texts cut on characters, and drawings kept across panes under their key through the ring,
// TechDraw.dat and TechDraw.idx, with wrapping, the 21st key and damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chart/draw_tools.h"
#include "chart/drawing_index.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/common_utils.h"
#include "platform/ui/answerer.h"
#include "res/resource_table.h"
#include "tests/support/temp_dir.h"

namespace {

DrawingBytes Segment(int32_t t1, int32_t t2, float v) {
  DrawingBytes r = NewDrawRec(DRAW_TOOL_SEGMENT, 5, 2);
  *RecPoint(r, 0) = {t1, v, 1};
  *RecPoint(r, 1) = {t2, v + 1, 2};
  return r;
}

std::string Join(const std::vector<DrawingBytes>& recs) {
  std::string s;
  for (const auto& r : recs) s.append(reinterpret_cast<const char*>(r.data()), r.size());
  return s;
}

TEST(DrawingRecords, RecordsHaveTheirToolsLengthsAndBlocksSplitUpToTheDamage) {
  const ST_DrawPoint p{86400, 12.5f, 3};
  const DrawingBytes note = NewTextRec(5, p, "支撑位", 10, 0xFF);
  EXPECT_EQ(note.size(), 36u + 6u);
  EXPECT_EQ(NewDrawRec(DRAW_TOOL_PARALLEL, 5, 3).size(), 39u);
  EXPECT_EQ(NewDrawRec(DRAW_TOOL_POLYLINE, 5, 0).size(), 19u) << "room for one point";
  const std::string block = Join({Segment(0, 86400, 1), note, Segment(86400, 172800, 2)});
  const auto* b = reinterpret_cast<const uint8_t*>(block.data());
  std::vector<DrawingBytes> out;
  EXPECT_TRUE(SplitDrawingBlock(b, block.size(), &out));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_STREQ(RecText(out[1]), "支撑位");

  struct Case {
    const char* what;
    size_t cut;
    int patchAt;
    uint8_t patch;
    size_t kept;
  };
  const Case cases[] = {
      {"cut inside the note", 29 + 20, -1, 0, 1},
      {"cut inside the last segment", block.size() - 1, -1, 0, 2},
      {"an unknown tool first", block.size(), 0, 0x77, 0},
      {"a segment claiming three points", block.size(), 8, 3, 0},
      {"a note without its zero", block.size(), 29 + 41, 'x', 1},
  };
  for (const Case& c : cases) {
    std::string bad = block.substr(0, c.cut);
    if (c.patchAt >= 0) bad[c.patchAt] = static_cast<char>(c.patch);
    out.clear();
    EXPECT_FALSE(SplitDrawingBlock(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), &out)) << c.what;
    EXPECT_EQ(out.size(), c.kept) << c.what;
  }
}

TEST(DrawingRecords, ANoteIsCutTo255BytesNeverInsideACharacter) {
  const std::string wide = std::string(200, 'a') + std::string(60, '\xD6');  // 30 two-byte characters after
  std::string gbk(199, 'a');
  for (int i = 0; i < 40; ++i) gbk += "\xD6\xD0";  // 中
  struct Case {
    std::string text;
    size_t length;
  };
  for (const Case& c : {Case{std::string(300, 'x'), 255}, Case{gbk, 199 + 56}, Case{wide, 254}, Case{"abc", 3}}) {
    const DrawingBytes r = NewTextRec(5, {}, c.text.c_str(), 10, 0);
    EXPECT_EQ(+TextHead(r)->length, c.length);
    EXPECT_EQ(RecText(r)[TextHead(r)->length], '\0');
  }
}

class DrawingStore : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    g_strAppDir = (temp_.Path().string() + "/").c_str();
    LoadDrawingIndex(g_strAppDir + "TechDraw.idx");
    ResetDrawingStoreMessages();
    bars_.resize(200);
    for (int i = 0; i < 200; ++i) bars_[i] = {86400 * (i + 1), 100, 104, 96, 101, 1000, 5000};
    chart_.m_pBars = bars_.data();
    chart_.m_nBarCount = 200;
    chart_.m_nPeriod = 12;
    SetAnswerer([this](const AnswerRequest& r) {
      if (r.kind == AnswerKind::kMessageBox) messages_.push_back(static_cast<const char*>(r.text));
      return IDOK;
    });
  }
  void TearDown() override {
    SetAnswerer(nullptr);
    g_techDrawRing.entries.clear();
    g_techDrawRing.nextSlot = 0;
  }
  // A pane of contract 60000n, brought up with its bars (which loads its drawings).
  std::unique_ptr<CTechGraph> Pane(int contract, int pane = 0) {
    chart_.m_key = {};
    chart_.m_key.market = '1';
    std::snprintf(chart_.m_key.code, sizeof chart_.m_key.code, "%05d", contract);
    auto g = std::make_unique<CTechGraph>(nullptr, &chart_, pane, CRect(0, 0, 602, 230), CRect(50, 20, 50, 10),
                                          "none", 0, nullptr);
    g->SetBarWidth(5, nullptr);
    g->SetBars({200, 0, bars_.data()}, nullptr, 0);
    return g;
  }
  // n segments whose value tells the contract.
  static void Draw(CTechGraph* g, int contract, int n) {
    for (int i = 0; i < n; ++i) g->m_drawings.push_back(Segment(86400 * (i % 100 + 1), 86400 * (i % 100 + 2), contract));
  }
  std::string ReadDat() {
    std::ifstream in(temp_.Path() / "TechDraw.dat", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TempDir temp_;
  CTechTu chart_;
  std::vector<ST_KLine> bars_;
  std::vector<std::string> messages_;
};

TEST_F(DrawingStore, DrawingsComeBackUnderTheirKeyOnlyAndTheIndexIsWrittenAtEverySave) {
  {
    auto g = Pane(1);
    Draw(g.get(), 1, 2);
    g->m_drawings.push_back(NewTextRec(5, {86400 * 3, 100, 0}, "顶部", 12, 0xFF));
  }
  EXPECT_TRUE(std::filesystem::exists(temp_.Path() / "TechDraw.idx")) << "written with the save, not only at exit";
  EXPECT_TRUE(Pane(2)->m_drawings.empty()) << "another contract";
  EXPECT_TRUE(Pane(1, 1)->m_drawings.empty()) << "another pane";
  auto back = Pane(1);
  ASSERT_EQ(back->m_drawings.size(), 3u);
  EXPECT_EQ(+RecPoint(back->m_drawings[0], 0)->value, 1.0f);
  EXPECT_STREQ(RecText(back->m_drawings[2]), "顶部");
  back.reset();

  // Start-up again: the ring comes from the file.
  g_techDrawRing.entries.clear();
  ASSERT_EQ(LoadDrawingIndex(g_strAppDir + "TechDraw.idx"), DrawIndexLoad::kLoaded);
  EXPECT_EQ(Pane(1)->m_drawings.size(), 3u);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(DrawingStore, AShrunkBlockKeepsItsPlaceAGrownOneMovesAndTheChartsKeyChangeSavesTheOld) {
  auto g = Pane(1);
  Draw(g.get(), 1, 3);
  g.reset();
  const int32_t first = g_techDrawRing.entries[0].offset;
  g = Pane(1);
  g->m_drawings.pop_back();
  g.reset();
  EXPECT_EQ(+g_techDrawRing.entries[0].offset, first);
  EXPECT_EQ(+g_techDrawRing.entries[0].length, 2 * 29);
  g = Pane(1);
  Draw(g.get(), 1, 5);
  g.reset();
  EXPECT_GE(+g_techDrawRing.entries[0].offset, first + 3 * 29) << "not over its old place";
  EXPECT_EQ(Pane(1)->m_drawings.size(), 7u);

  // The chart moves to another contract under a live pane: its drawings go under the old key.
  g = Pane(1);
  chart_.m_key.code[4] = '9';
  g->SetBars({200, 199, bars_.data()}, nullptr, 0);
  EXPECT_TRUE(g->m_drawings.empty());
  g.reset();
  EXPECT_EQ(Pane(1)->m_drawings.size(), 7u);
}

TEST_F(DrawingStore, TheTwentyFirstKeyPushesTheOldestOutAndAWrappedOffsetNeverOverwritesALiveBlock) {
  // 40 segments a key: twenty keys need more than the 10000 bytes before the offset wraps.
  for (int k = 1; k <= 21; ++k) {
    auto g = Pane(k);
    Draw(g.get(), k, 40);
  }
  EXPECT_EQ(g_techDrawRing.UsedCount(), 20);
  EXPECT_TRUE(Pane(1)->m_drawings.empty()) << "pushed out";
  for (int k = 2; k <= 21; ++k) {
    auto g = Pane(k);
    ASSERT_EQ(g->m_drawings.size(), 40u) << k;
    for (const auto& r : g->m_drawings) ASSERT_EQ(+RecPoint(r, 0)->value, static_cast<float>(k)) << "key " << k;
  }
  EXPECT_TRUE(messages_.empty());
}

TEST_F(DrawingStore, ADamagedStoreKeepsTheWholeRecordsAndTheOtherKeysAndSaysSoOnce) {
  for (int k = 1; k <= 3; ++k) {
    auto g = Pane(k);
    Draw(g.get(), k, 4);
  }
  std::string dat = ReadDat();
  const ST_TechDrawIdx e2 = g_techDrawRing.entries[1];
  const ST_TechDrawIdx e3 = g_techDrawRing.entries[2];
  dat[e2.offset + 29] = 0x55;  // key 2's second record names no tool
  dat.resize(static_cast<size_t>(e3.offset) + 29 + 10);  // key 3's block ends inside its second record
  std::ofstream(temp_.Path() / "TechDraw.dat", std::ios::binary | std::ios::trunc) << dat;

  EXPECT_EQ(Pane(1)->m_drawings.size(), 4u);
  EXPECT_EQ(Pane(2)->m_drawings.size(), 1u);
  EXPECT_EQ(Pane(3)->m_drawings.size(), 1u);
  EXPECT_EQ(messages_, std::vector<std::string>{"画线数据文件有误！"});

  // An entry past the file's end loads nothing and breaks nothing.
  g_techDrawRing.entries[0].offset = 50000;
  EXPECT_TRUE(Pane(1)->m_drawings.empty());
}

TEST_F(DrawingStore, APaneBlockPastTheIndexsLimitRefusesTheNewDrawing) {
  auto g = Pane(1);
  Draw(g.get(), 1, 1129);  // 32741 bytes
  const POINT pts[2] = {{g->m_rcPlot.left + 20, g->m_rcPlot.top + 20}, {g->m_rcPlot.left + 60, g->m_rcPlot.top + 50}};
  EXPECT_FALSE(g->AddTextDrawing(pts[0], "一个很长的注释文字", 0, 10));
  EXPECT_EQ(g->m_drawings.size(), 1129u);
  EXPECT_EQ(messages_.size(), 1u);
}

}  // namespace

namespace {

// A point is kept by its bar's time, its value and its pixel offset at the drawing's spacing: it
// follows its bar through a scroll, rescales its offset with a zoom, and has no place without its bar.
TEST_F(DrawingStore, APointFollowsItsBarThroughScrollAndZoom) {
  auto g = Pane(1);
  g->ScrollTo(nullptr, 20);
  g->m_fMax = 110;  // a pane without indicators takes no range of its own
  g->m_fMin = 90;
  const int bar = 40;
  const POINT at{g->GetBarX(bar) + 3, g->m_rcPlot.top + 50};
  ST_DrawPoint p{};
  ASSERT_TRUE(g->PointToDrawPoint(at, &p, g->m_fBarSpacing));
  EXPECT_EQ(p.time, bars_[bar].time);
  EXPECT_EQ(p.offset, 3);
  POINT back{};
  ASSERT_TRUE(g->DrawPointToPixel(&back, p, g->m_fBarSpacing));
  EXPECT_EQ(back.x, at.x);
  EXPECT_LE(std::abs(back.y - at.y), 1);

  g->ScrollTo(nullptr, 30);
  ASSERT_TRUE(g->DrawPointToPixel(&back, p, 5));
  EXPECT_EQ(back.x, g->GetBarX(bar) + 3) << "scrolled with its bar";
  g->SetBarWidth(10, nullptr);
  g->ScrollTo(nullptr, 30);
  ASSERT_TRUE(g->DrawPointToPixel(&back, p, 5));
  EXPECT_EQ(back.x, g->GetBarX(bar) + 6) << "the offset doubles with the spacing";

  p.time += 1;  // no bar has that time
  EXPECT_FALSE(g->DrawPointToPixel(&back, p, 5));
}

}  // namespace
