/*
 * Tests price alerts from the bound check to the file they are stored in. Each test fills the
 * global alert list, writes last prices straight into the quote tables and runs the check, which
 * hands its hits to a callback that collects them in the fixture. The state kept in each alert
 * record carries over from one check to the next and decides whether a bound reports again. The
 * list, the switch and the change flag are globals, so the fixture sets the switch before each
 * test and clears all three afterwards.
 */
#include "core/price_alerts.h"

#include <cstring>

#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "core/quote_store.h"
#include "market_fixture.h"
#include "platform/afx/atomic_file.h"

namespace {

class PriceAlerts : public MarketFixture {
 protected:
  void SetUp() override {
    MarketFixture::SetUp();
    LoadMarket();
    ASSERT_NE(g_pQhHq, nullptr);
    ASSERT_NE(g_pZqHq, nullptr);
    g_bPredictAlertOn = 1;
  }
  void TearDown() override {
    g_bPredictAlertOn = 0;
    g_predictAlerts.clear();
    g_bAlertsChanged = 0;
    MarketFixture::TearDown();
  }
  // Copies the first 7 bytes, where the code record and the key have the same layout. The index is
  // only a hint to the record's place and may be wrong on purpose.
  static ST_ContractKey KeyOf(const ST_CodeRec& rec, int index) {
    ST_ContractKey k{};
    std::memcpy(&k, &rec, 7);
    k.index = static_cast<int16_t>(index);
    return k;
  }
  // Word 8 is the last price. The stamp must not be 0, or the quote counts as having no data.
  static void SetLast(int index, bool futures, int32_t last) {
    if (futures) {
      g_pQhHq[index].stamp = 1;
      g_pQhHq[index].SetWord(8, last);
    } else {
      g_pZqHq[index].stamp = 1;
      g_pZqHq[index].SetWord(8, last);
    }
  }
  // Empties the hits first, so the result covers this one check. The callback comes with a
  // separate self pointer, hence a lambda without captures.
  std::vector<ST_AlertHit> Check() {
    hits_.clear();
    CheckAlertRecords(g_predictAlerts, [](void* self, const ST_AlertHit& h) { static_cast<PriceAlerts*>(self)->hits_.push_back(h); },
                      this);
    return hits_;
  }
  std::vector<ST_AlertHit> hits_;
};

}  // namespace

// A bound reports when the price reaches it, stays silent while the price remains there and is
// armed again once the price has moved back. With both bounds at 1000, the first 1000 reports both
// and the second nothing; 1001 arms the lower bound, 999 reports it and arms the upper one, and
// the last 1000 reports only the upper. A bound of 0 is switched off, even at price 0.
TEST_F(PriceAlerts, EachBoundReportsOnceAndAgainAfterThePriceMovedBack) {
  const int fut = 3;
  struct Case {
    const char* what;
    int32_t upper, lower;
    std::vector<int32_t> prices;
    std::vector<int> kinds;  // per price: 0 none, 1 upper, 2 lower, 3 both
  } cases[] = {
      {"upper 1000", 1000, 0, {990, 1000, 1005, 995, 1001}, {0, 1, 0, 0, 1}},
      {"lower 1000", 0, 1000, {1010, 1000, 990, 1005, 999}, {0, 2, 0, 0, 2}},
      {"both bounds 0", 0, 0, {0, 1, 1000, 99999}, {0, 0, 0, 0}},
      {"upper and lower at one price", 1000, 1000, {1000, 1000, 1001, 999, 1000}, {3, 0, 0, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new record with state 0 for each case, so no reported bound carries over from the case
    // before.
    g_predictAlerts = {ST_PredictAlert{KeyOf(g_pQhCodes[fut], fut), c.upper, c.lower, 0}};
    for (size_t i = 0; i < c.prices.size(); ++i) {
      SCOPED_TRACE(c.prices[i]);
      SetLast(fut, true, c.prices[i]);
      std::vector<ST_AlertHit> hits = Check();
      std::vector<int> kinds;
      for (const ST_AlertHit& h : hits) kinds.push_back(h.kind);
      std::vector<int> want;
      if (c.kinds[i] & 1) want.push_back(ALERT_KIND_UPPER);
      if (c.kinds[i] & 2) want.push_back(ALERT_KIND_LOWER);
      EXPECT_EQ(kinds, want) << "both bounds at once give two rows, upper first";
      for (const ST_AlertHit& h : hits) EXPECT_EQ(h.last, c.prices[i]);
    }
  }
}

TEST_F(PriceAlerts, AHitNamesItsRecordByPackedIdForStocksAndFutures) {
  const int fut = 5, zq = 7;
  g_predictAlerts = {ST_PredictAlert{KeyOf(g_pQhCodes[fut], fut), 100, 0, 0},
                     ST_PredictAlert{KeyOf(g_pZqCodes[zq], -1), 100, 0, 0}};
  SetLast(fut, true, 200);
  SetLast(zq, false, 200);
  std::vector<ST_AlertHit> hits = Check();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].codeId, CODE_ID_QH | fut);
  EXPECT_EQ(hits[1].codeId, CODE_ID_ZQ | zq) << "a stale hint is repaired through the code table";
  EXPECT_EQ(GetCodeRecById(hits[0].codeId), &g_pQhCodes[fut]);
  EXPECT_EQ(GetCodeRecById(hits[1].codeId), &g_pZqCodes[zq]);
  EXPECT_EQ(g_predictAlerts[1].key.index, zq);
}

TEST_F(PriceAlerts, NothingIsCheckedWithoutDataOrWithTheSwitchOff) {
  const int fut = 2;
  g_predictAlerts = {ST_PredictAlert{KeyOf(g_pQhCodes[fut], fut), 100, 0, 0}};
  g_pQhHq[fut] = ST_QhHq{};
  // The price is far above the bound, so only the missing stamp can keep the alert quiet.
  g_pQhHq[fut].SetWord(8, 500);
  EXPECT_TRUE(Check().empty()) << "a quote without a stamp has no data yet";
  SetLast(fut, true, 500);
  g_bPredictAlertOn = 0;
  EXPECT_TRUE(Check().empty());
  // A check that was skipped must not mark the bound as reported, or the alert would be lost once
  // checking resumes.
  EXPECT_EQ(g_predictAlerts[0].state, 0);
  // The index still names an existing contract while the code does not, so the check may not rely
  // on the index alone.
  ST_ContractKey unknown = KeyOf(g_pQhCodes[fut], fut);
  std::memcpy(unknown.code, "zz9999", 6);
  g_predictAlerts = {ST_PredictAlert{unknown, 100, 0, 0}};
  g_bPredictAlertOn = 1;
  EXPECT_TRUE(Check().empty());
}

// A record takes 22 bytes with its state in the last four, from offset 18. Loading replaces the
// list, drops an incomplete record at the end, stops at PREDICT_ALERTS_MAX and sets each state to
// 0, so bounds can report again after a restart.
TEST_F(PriceAlerts, TheFileKeepsWholeRecordsWithStatesCleared) {
  const std::string path = AppFile("PredictAlert.dat");
  g_predictAlerts = {ST_PredictAlert{KeyOf(g_pQhCodes[1], 1), 100, 50, ALERT_UPPER_REPORTED},
                     ST_PredictAlert{KeyOf(g_pZqCodes[2], 2), 0, 70, ALERT_LOWER_REPORTED}};
  // Saving an unchanged list succeeds without touching the disk.
  ASSERT_TRUE(SavePredictAlerts(path));
  EXPECT_FALSE(AppFileExists("PredictAlert.dat")) << "written only when the list changed";
  g_bAlertsChanged = 1;
  ASSERT_TRUE(SavePredictAlerts(path));
  EXPECT_EQ(g_predictAlerts[0].state, ALERT_UPPER_REPORTED) << "the list in memory keeps its states";
  // What the file should hold: the same records with their states cleared.
  std::vector<ST_PredictAlert> saved = g_predictAlerts;
  for (ST_PredictAlert& a : saved) a.state = 0;

  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  struct Case {
    const char* what;
    std::string file;
    size_t count;
  } cases[] = {
      {"44 bytes", bytes, 2},
      {"45 bytes: the last byte ignored", bytes + "x", 2},
      {"a stored state", bytes.substr(0, 18) + std::string("\x03\0\0\0", 4), 1},
      {"21 bytes", bytes.substr(0, 21), 0},
      {"more than the cap", std::string((PREDICT_ALERTS_MAX + 3) * 22, '\x01'), PREDICT_ALERTS_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFileAtomic(path, c.file.data(), c.file.size()));
    LoadPredictAlerts(path);
    ASSERT_EQ(g_predictAlerts.size(), c.count);
    for (const ST_PredictAlert& a : g_predictAlerts) EXPECT_EQ(a.state, 0);
    if (c.count == 2) {
      EXPECT_EQ(std::memcmp(g_predictAlerts.data(), saved.data(), 44), 0);
    }
  }
}
