// The small intraday pane beside the K-line chart: its price text and the reference it is marked
// against.
#include <gtest/gtest.h>

#include <cstring>

#include "core/sys_control.h"
#include "market/right_zoushi_obj.h"
#include "platform/ui/recording_dc.h"
#include "report_market_fixture.h"

namespace {

constexpr COLORREF kUp = RGB(255, 0, 0), kFlat = RGB(200, 200, 200), kDown = RGB(0, 255, 0);

class RightZoushi : public ReportMarketTest {
 protected:
  void SetUp() override {
    ReportMarketTest::SetUp();
    g_sysControl.m_colors.RemoveAll();
    g_sysControl.SetColor(16, kUp, TRUE);
    g_sysControl.SetColor(17, kFlat, TRUE);
    g_sysControl.SetColor(18, kDown, TRUE);
  }
  void TearDown() override {
    g_sysControl.m_colors.RemoveAll();
    ReportMarketTest::TearDown();
  }
};

}  // namespace

// The price shows without its trend mark, in the mark's colour; exchange futures are marked against
// the previous settlement, stocks against the price base.
TEST_F(RightZoushi, ShowsThePriceInTheColourOfItsMarkAgainstTheContractsReference) {
  struct Case {
    const char* name;
    bool futures;
    int32_t priceBase, settlement, last;
    const char* text;
    COLORREF colour;
  } cases[] = {
      {"futures below the settlement", true, 75000, 72500, 72000, "72000", kDown},
      {"futures above the settlement, below the price base", true, 75000, 70000, 72000, "72000", kUp},
      {"futures at the settlement", true, 70000, 72000, 72000, "72000", kFlat},
      {"stock below its previous close", false, 1250, 0, 1234, "12.34", kDown},
      {"stock above its previous close", false, 1200, 0, 1234, "12.34", kUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int index = c.futures ? 0 : market_->FirstShA();
    const ST_BlkItem row = c.futures ? market_->QhRow(index) : market_->ZqRow(index);
    if (c.futures) {
      market_->qh[static_cast<size_t>(index)].priceBase = c.priceBase;
      market_->qhHq[static_cast<size_t>(index)].SetWord(QH_WORD_PREV_SETTLEMENT, c.settlement);
      market_->qhHq[static_cast<size_t>(index)].SetWord(HQ_WORD_LAST, c.last);
    } else {
      market_->zq[static_cast<size_t>(index)].priceBase = c.priceBase;
      market_->zqHq[static_cast<size_t>(index)].SetWord(HQ_WORD_LAST, c.last);
    }
    ST_ContractKey key{};
    std::memcpy(&key, &row, 7);
    key.index = static_cast<int16_t>(index);
    CRightZoushiObj pane(CRect(0, 0, 200, 180), nullptr, &key);
    CRecordingDC dc;
    pane.Draw(&dc, nullptr);
    const std::vector<DrawRecord> texts = dc.Find(DrawOp::kText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, c.text);
    EXPECT_EQ(texts[0].color, c.colour);
  }
}
