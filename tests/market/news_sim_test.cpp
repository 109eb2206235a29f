// The store against the simulator's news answers: catch-up bounds, the supplement's category and
// hours, and texts of every kind coming back whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "market/news_store.h"
#include "platform/afx/bytes.h"
#include "sim/market_model.h"
#include "sim/news_service.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int32_t kNow = 1797556200;  // 2026-12-18 09:10 in Shanghai

// Builds a catch-up request. Both bounds are exclusive, and 0 leaves a bound open: CatchUp(0, 0)
// asks for the newest titles without limit on either side.
std::vector<uint8_t> CatchUp(uint32_t since, uint32_t before) {
  std::vector<uint8_t> p(26, 0);
  StoreLE<uint16_t>(p.data(), 0x6A10);
  StoreLE<uint32_t>(p.data() + 13, since);
  StoreLE<uint32_t>(p.data() + 20, before);
  return p;
}

class NewsSim : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(OpenNewsStore(dir_.File("none.dat")), NewsOpen::kOk); }
  void TearDown() override { CloseNewsStore(); }
  // Merges the packets in order and counts those the store took. The count at offset 10 may not
  // exceed 200 titles per packet.
  int MergeAll(const std::vector<SimPacket>& packets) {
    int merged = 0;
    for (const SimPacket& p : packets) {
      EXPECT_LE(LoadLE<int32_t>(p.data() + 10), 200);
      if (MergeNewsTitles(p.data(), p.size(), 1, nullptr, nullptr) == NewsMerge::kMerged) ++merged;
    }
    return merged;
  }
  TempDir dir_{"news-sim-"};
  CSimMarket market_{1, 20261218, kNow};
  // Declared after market_ because its constructor takes that object, and members are built in
  // declaration order.
  CSimNews news_{1, market_, kNow};
};

TEST_F(NewsSim, CatchUpIsBoundedAndSupplementKeepsToItsCategoryAndHours) {
  const std::vector<SimNewsTitle>& sim = news_.Titles();
  ASSERT_EQ(sim.size(), 8000u);
  std::vector<uint8_t> req = CatchUp(0, 0);
  // 25 packets of at most 200 titles are just enough for the 5,000 the table ends up with.
  EXPECT_EQ(MergeAll(news_.Answer(req.data(), req.size())), 25);
  EXPECT_EQ(g_nNewsTitles, 5000);
  EXPECT_EQ(+g_pNewsTitles[0].newsId, sim[3000].id) << "the newest 5,000";

  // Setting the count to 0 empties the table, so the next check counts only what its own answer
  // brings.
  g_nNewsTitles = 0;
  req = CatchUp(sim[100].id, sim[150].id);
  MergeAll(news_.Answer(req.data(), req.size()));
  // The titles at 101 to 149 lie strictly between the two bounds, which makes 49.
  EXPECT_EQ(g_nNewsTitles, 49) << "after the newest held, before the first pushed";

  g_nNewsTitles = 0;
  uint8_t sup[NEWS_SUPPLEMENT_SIZE];
  BuildNewsSupplementRequest(sup, 3, 26121500, 26121623);  // 业绩报告: types 3 and 4 on the 15th and 16th
  MergeAll(news_.Answer(sup, sizeof sup));
  // Without a title the loop below would pass without checking anything.
  ASSERT_GT(g_nNewsTitles, 0);
  for (int i = 0; i < g_nNewsTitles; ++i) {
    const ST_NewsTitle& t = g_pNewsTitles[i];
    ASSERT_TRUE(t.type == 3 || t.type == 4) << t.type;
    ASSERT_GE(+t.time, 1797264000);  // 2026-12-15 00:00 in Shanghai
    ASSERT_LT(+t.time, 1797436800);  // 2026-12-17 00:00
  }
}

TEST_F(NewsSim, TextsOfEveryKindComeBackWhole) {
  std::vector<uint8_t> req = CatchUp(0, 0);
  MergeAll(news_.Answer(req.data(), req.size()));
  int kinds[3] = {};
  int16_t tag = 0;
  // The step is odd, so i % 2 below alternates between 0 and 1 and both forms of the text request
  // are exercised.
  for (int i = 0; i < g_nNewsTitles; i += 37) {
    const ST_NewsTitle& t = g_pNewsTitles[i];
    const SimNewsTitle* s = nullptr;
    for (const SimNewsTitle& x : news_.Titles())
      if (x.id == t.newsId) s = &x;
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(std::string(t.title, strnlen(t.title, 82)), s->title);
    // Flag 0x10 is tested before 0x08, so a title carrying both counts as HTML.
    ++kinds[(t.flags & 0x10) ? 2 : (t.flags & 0x08) ? 1 : 0];
    uint8_t r[NEWS_TEXT_REQUEST_SIZE];
    // The titles were merged with server day 1. Odd i therefore asks by locator as for today's
    // news, and even i asks by id. The tag is raised before use because a reply is not accepted
    // for tag 0.
    BuildNewsTextRequest(r, t, static_cast<int16_t>(i % 2), ++tag);
    std::vector<SimPacket> replies = news_.Answer(r, sizeof r);
    ASSERT_EQ(replies.size(), 1u);
    std::string text;
    ASSERT_TRUE(ReadNewsTextReply(replies[0].data(), replies[0].size(), tag, t, &text));
    ASSERT_EQ(text, s->text);
  }
  EXPECT_GT(kinds[0], 0);
  EXPECT_GT(kinds[1], 0);
  EXPECT_GT(kinds[2], 0) << "plain, preformatted and HTML texts";
}

}  // namespace
