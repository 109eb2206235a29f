// The capital figure formulas read, from the stock finance records of the initial data.
#include "formula/former_quotes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "chart/tech_graph.h"
#include "chart/tech_obj_factory.h"
#include "chart/tech_tu.h"
#include "core/code_tables.h"
#include "core/init_data.h"
#include "formula/store.h"
#include "formula/tech_obj_former.h"
#include "tests/support/temp_dir.h"

namespace {

ST_CodeRec Rec(uint8_t market, const char* code, int16_t number) {
  ST_CodeRec r{};
  r.market = market;
  std::memcpy(r.code, code, 6);
  r.number = number;
  return r;
}

ST_ContractKey KeyOf(const ST_CodeRec& rec, int16_t index) {
  ST_ContractKey k{};
  k.market = rec.market;
  std::memcpy(k.code, rec.code, 6);
  k.index = index;
  return k;
}

// Two Shanghai stocks and one Shenzhen stock; the second Shanghai stock has a number beyond its
// market's records.
class FormerCapital : public ::testing::Test {
 protected:
  void SetUp() override {
    codes_ = {Rec(0x11, "600000", 1), Rec(0x11, "600001", 5), Rec(0x21, "000002", ZQ_SZ_NUMBER_BASE)};
    g_pZqCodes = codes_.data();
    g_nZqCodes = int32_t(codes_.size());
    finance_.assign(3, ST_ZqFinance{});
    const double capital[3] = {1.5, 2.25, 7.0};  // Shanghai numbers 0 and 1, then Shenzhen number 0
    for (int i = 0; i < 3; ++i) std::memcpy(finance_[size_t(i)].data + 8, &capital[i], 8);
    g_zqNumberMaps[0].assign(2, -1);
    g_zqNumberMaps[1].assign(1, -1);
    g_pZqFinance = finance_.data();
    g_nZqRefPrices = 3;
  }
  void TearDown() override {
    g_pZqCodes = nullptr;
    g_nZqCodes = 0;
    g_pZqFinance = nullptr;
    g_nZqRefPrices = 0;
    g_zqNumberMaps[0].clear();
    g_zqNumberMaps[1].clear();
  }

  std::vector<ST_CodeRec> codes_;
  std::vector<ST_ZqFinance> finance_;
};

TEST_F(FormerCapital, AStocksFinanceRecordGivesItsCapitalInShares) {
  ST_ContractKey futures{};
  futures.market = '0';
  std::memcpy(futures.code, "cu2601", 6);
  ST_ContractKey unknown = KeyOf(Rec(0x11, "699999", 0), -1);
  struct {
    ST_ContractKey key;
    double capital;
  } cases[] = {
      {KeyOf(codes_[0], 0), 2.25e4},  // Shanghai number 1
      {KeyOf(codes_[1], 1), 0},       // a number beyond the Shanghai records
      {KeyOf(codes_[2], 2), 7e4},     // the Shenzhen records follow the Shanghai ones
      {futures, 0},
      {unknown, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadFormerCapital(c.key), c.capital) << c.key.code;
  g_pZqFinance = nullptr;
  EXPECT_EQ(ReadFormerCapital(KeyOf(codes_[0], 0)), 0) << "no finance records";
}

// A formula in a stock chart's pane reads the chart's stock, in CAPITAL and in WINNER.
TEST_F(FormerCapital, AChartPaneReadsTheCapitalOfItsStock) {
  TempDir temp{"shuohe_former_capital_"};
  CFormerStore store(temp.Path().string());
  store.LoadFormerStore();
  InstallFormerStore(&store);
  InstallFormerIndicators();
  InstallFormerCapitalSource(ReadFormerCapital);
  FormerEdit e;
  e.record = -1;
  e.kind = 14;
  e.name = "CAP";
  ResetFormerBody(&e.header);
  e.source = "K:CAPITAL;W:WINNER(C);";
  ASSERT_EQ(store.SaveFormer(e, FORMER_SOURCE_CHANGED), 0) << e.compiled.text;
  std::vector<ST_KLine> bars;
  for (int i = 0; i < 3; ++i) bars.push_back(ST_KLine{86400 * (i + 1), 1000, 1000, 1000, 1000, 10000, 0});
  CTechTu chart;
  chart.m_pBars = bars.data();
  chart.m_nBarCount = 3;
  chart.m_nPriceDivisor = 100;
  chart.m_key = KeyOf(codes_[2], 2);
  CTechGraph pane(nullptr, &chart, 1, CRect(0, 0, 400, 200), CRect(40, 10, 40, 2), "CAP", 0, nullptr);
  pane.SetBars({3, 0, bars.data()}, nullptr, 0);
  auto* obj = dynamic_cast<CTechObjFormer*>(pane.FirstIndicator());
  InstallFormerCapitalSource(nullptr);
  InstallTechObjFallback(nullptr);
  InstallFormerStore(nullptr);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->m_lines[0][2], 7e4f);
  EXPECT_GT(obj->m_lines[1][2], 0.0f) << "WINNER weighs the volume against the capital";
}

}  // namespace
