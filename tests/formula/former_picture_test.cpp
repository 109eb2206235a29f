// A chart of formula indicators drawn on a memory bitmap: candles with MA and BOLL, VOL, MACD sticks
// and KDJ with its 20 and 80 levels. With SHUOHE_SHOT_DIR set the picture is also kept there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/sys_control.h"
#include "formula/starter_file.h"
#include "formula/store.h"
#include "formula/tech_obj_former.h"
#include "platform/ui/dc.h"
#include "res/resource_table.h"
#include "sim/bar_generator.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr COLORREF kBack = RGB(0, 0, 0);
constexpr COLORREF kRise = RGB(255, 60, 60);
constexpr COLORREF kFall = RGB(0, 220, 220);
// The line colours differ from each other and from the candle colours, so counting one colour in a
// pane tells which element was drawn there.
constexpr COLORREF kLine[4] = {RGB(255, 255, 255), RGB(255, 255, 0), RGB(255, 0, 255), RGB(0, 255, 0)};

class Candles : public CTechAnalysisObj {
 public:
  Candles() {
    Setup("K", 0, 0, 0);
    m_dwTypeFlags = 18;
    m_byOverlay = 1;
  }
  // The running maximum goes in and the new one comes back, while the minimum is updated through
  // the pointer. Without reset the range already held is the starting point, so the reset has to
  // come first.
  void ComputeRange(CTechGraph* pane, int from, int to, BOOL reset) override {
    if (reset) ResetRange();
    m_fMax = KLinePriceRange(pane, from, to, m_fMax, &m_fMin);
  }
};

// SetUp does all the work: colours, store, bars, four panes and one drawing pass. The tests then
// only count pixels in the finished bitmap.
class FormerPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    g_sysControl.m_colors.RemoveAll();
    // Keys 49 to 52 carry the four line colours. The rise and fall colours sit under two keys
    // each, so different elements can share them.
    const std::pair<uint32_t, COLORREF> colours[] = {
        {1, kBack}, {4, RGB(200, 0, 0)}, {21, RGB(255, 255, 255)}, {37, RGB(110, 0, 0)}, {41, RGB(200, 200, 200)},
        {49, kLine[0]}, {50, kLine[1]}, {51, kLine[2]}, {52, kLine[3]}, {55, kRise}, {56, kFall},
        {57, kRise}, {64, kFall}, {65, RGB(0, 160, 0)}, {80, RGB(190, 190, 190)}, {96, RGB(90, 0, 0)}};
    for (const auto& [key, colour] : colours) g_sysControl.SetColor(key, colour, TRUE);
    for (uint32_t key : {20u, 21u, 22u}) g_sysControl.SetFont(key, CSysControl::NewFont("宋体", 12, 0, 0));

    store_ = std::make_unique<CFormerStore>(temp_.Path().string());
    store_->LoadFormerStore();
    for (const char* name : {"MA", "BOLL", "VOL", "MACD", "KDJ"}) {
      std::ifstream in(fs::path(SHUOHE_SOURCE_DIR) / "formula" / "starter" / (std::string(name) + ".fml"));
      std::stringstream text;
      text << in.rdbuf();
      std::string gbk, error;
      // The starter files are read as UTF-8 and the parser is given GBK, so the conversion has to
      // come first.
      ASSERT_TRUE(Utf8ToGbk(text.str(), &gbk));
      FormerEdit e;
      ASSERT_TRUE(ParseStarterFormula(gbk, &e, &error)) << error;
      ASSERT_EQ(store_->SaveFormer(e, FORMER_FROM_IMPORT), 0);
    }
    // What is installed is a plain pointer to the fixture's store, so TearDown must remove it
    // before the store is destroyed.
    InstallFormerStore(store_.get());

    bars_ = CSimBarGenerator(21, 3500, 1, true).DayBars(20240102, 400);
    // The chart and the panes point into the vector's buffer. Anything that makes bars_ reallocate
    // after this would leave them dangling.
    chart_.m_pBars = bars_.data();
    chart_.m_nBarCount = static_cast<int>(bars_.size());
    const CRect margins(64, 16, 64, 2);
    // The first entry stays null because pane 0 shows the candles, with MA and BOLL laid over
    // them.
    const char* first[] = {nullptr, "VOL", "MACD", "KDJ"};
    for (int i = 0; i < 4; ++i) {
      panes_.push_back(std::make_unique<CTechGraph>(nullptr, &chart_, i, kPlaces[i], margins, "none", 0, nullptr));
      CTechAnalysisObj* ind = i == 0 ? static_cast<CTechAnalysisObj*>(new Candles) : Former(first[i]);
      ASSERT_NE(ind, nullptr);
      panes_[size_t(i)]->SetIndicator(ind, nullptr, 1, 0, SET_IND_REPLACE);
      if (i == 0) {
        panes_[0]->AddIndicator(Former("MA"), FALSE);
        panes_[0]->AddIndicator(Former("BOLL"), FALSE);
      }
      panes_[size_t(i)]->SetBarWidth(8, nullptr);
      panes_[size_t(i)]->SetBars({chart_.m_nBarCount, 0, bars_.data()}, nullptr, 0);
    }
    ASSERT_TRUE(dc_.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(bitmap_.CreateCompatibleBitmap(&dc_, 1280, 800));
    // Drawing goes to the selected bitmap, so it is selected before the fill. The fill then gives
    // every pixel a known colour that is none of those counted.
    dc_.SelectObject(&bitmap_);
    dc_.FillSolidRect(0, 0, 1280, 800, kBack);
    for (auto& p : panes_) p->Draw(&dc_, nullptr);
  }
  void TearDown() override {
    // The panes go first, while the store and the chart they were built on still exist.
    panes_.clear();
    InstallFormerStore(nullptr);
    g_sysControl.m_colors.RemoveAll();
  }

  // Returns null when Init refuses the formula, for example because the store does not know its
  // name. The half-built object is deleted here, so the caller has nothing to release.
  CTechAnalysisObj* Former(const char* name) {
    auto* obj = new CTechObjFormer;
    if (!obj->Init(nullptr, store_->FindFormer(name), 0, nullptr)) {
      delete obj;
      return nullptr;
    }
    return obj;
  }

  // Right and bottom edges are excluded, and only exact matches count, so a blended pixel at the
  // edge of a line is ignored.
  int Pixels(const CRect& r, COLORREF colour) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += dc_.GetPixel(x, y) == colour ? 1 : 0;
    return n;
  }

  // The four places fill the 800 rows without gap or overlap: 360, 150, 140 and 150.
  const CRect kPlaces[4] = {{0, 0, 1280, 360}, {0, 360, 1280, 510}, {0, 510, 1280, 650}, {0, 650, 1280, 800}};
  TempDir temp_{"shuohe_former_picture_"};
  std::unique_ptr<CFormerStore> store_;
  std::vector<ST_KLine> bars_;
  CTechTu chart_;
  std::vector<std::unique_ptr<CTechGraph>> panes_;
  CDC dc_;
  CBitmap bitmap_;
};

}  // namespace

// The numbers are lower bounds well short of exact counts, so small changes in layout do not break
// the test but a missing line does.
TEST_F(FormerPicture, EveryPaneDrawsItsFormulaLines) {
  const CRect& price = panes_[0]->m_rcPlot;
  EXPECT_GT(Pixels(price, kRise), 200);
  EXPECT_GT(Pixels(price, kLine[0]), 100);  // MA1 and BOLL's MID
  EXPECT_GT(Pixels(panes_[1]->m_rcPlot, kLine[1]), 100);  // VOL's first average
  const CRect& macd = panes_[2]->m_rcPlot;
  // Whether the sticks are mostly rising or falling depends on the bars, so both colours are added
  // up.
  EXPECT_GT(Pixels(macd, kRise) + Pixels(macd, kFall), 100);  // the sticks
  EXPECT_GT(Pixels(panes_[3]->m_rcPlot, kLine[2]), 100);  // KDJ's J
  // The picture is saved only when the variable is set. The directory must already exist, since it
  // is not created here.
  if (const char* shots = std::getenv("SHUOHE_SHOT_DIR")) {
    EXPECT_TRUE(bitmap_.SaveAsPng((std::string(shots) + "/14-chart.png").c_str()));
  }
}
