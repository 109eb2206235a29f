// How the batch window shares a typed number out over its accounts and reads its client box.
#include "trade/ui/batch_split.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "trade/session/trade_files.h"

namespace {

// Fills in just the inputs a case needs. Because hands starts at -7, an expected 0 passes only if
// SplitBatch really wrote it, so an account it skipped would show up as -7.
ST_BatchShare Share(int32_t openable, int32_t closable, double available, float weight) {
  ST_BatchShare s;
  s.openable = openable;
  s.closable = closable;
  s.available = available;
  s.weight = weight;
  s.hands = -7;  // whatever was there before
  return s;
}

// Amount mode takes number * openable / available: 10000 * 10 / 50000 gives 2 hands. The tiny fund
// would give a count far beyond int32_t and comes out as 0. By funds, the first account keeps the
// typed 2 and the next gets 2 * 25000 / 10000 = 5. Half of 5 closable hands, 2.5, becomes 3, while
// 80 percent of 7 openable, 5.6, is cut to 5. Weights 1 and 3 split 8 hands into 2 and 6. Three
// hands times 1.5 is 4.5 and becomes 5; a negative or huge product becomes 0.
TEST(BatchSplit, EachModeSharesTheNumberOutAsItsRuleSays) {
  struct Case {
    const char* what;
    int mode;
    int32_t number;
    std::vector<ST_BatchShare> shares;
    // Expected hands, in the same order as the shares.
    std::vector<int32_t> hands;
  } const cases[] = {
      {"the same hands", BATCH_SAME_HANDS, 3, {Share(-1, 0, 0, 0), Share(9, 0, 1e6, 2)}, {3, 3}},
      {"an amount by funds", BATCH_SAME_AMOUNT, 10000, {Share(10, 0, 50000, 0), Share(7, 0, 10000, 0)}, {2, 7}},
      {"an amount before the funds answer", BATCH_SAME_AMOUNT, 10000, {Share(10, 0, 0, 0), Share(0, 0, 5000, 0)}, {0, 0}},
      {"an amount over a tiny fund", BATCH_SAME_AMOUNT, 10000, {Share(10, 0, 1e-300, 0)}, {0}},
      {"a percent of the openable, integer division", BATCH_FUNDS_PERCENT, 80, {Share(7, 0, 0, 0), Share(-1, 0, 0, 0)}, {5, 0}},
      {"the first as typed, the others by funds", BATCH_FIRST_BY_FUNDS, 2,
       {Share(0, 0, 10000, 0), Share(0, 0, 25000, 0), Share(0, 0, 0, 0)}, {2, 5, 0}},
      {"a first account with less than 100", BATCH_FIRST_BY_FUNDS, 2, {Share(0, 0, 99, 0), Share(0, 0, 25000, 0)}, {2, 0}},
      {"a percent of the closable", BATCH_CLOSE_PERCENT, 50, {Share(0, 5, 0, 0), Share(0, 0, 0, 0), Share(0, 1, 0, 0)}, {3, 0, 1}},
      {"a hundred percent closes all", BATCH_CLOSE_PERCENT, 100, {Share(0, 5, 0, 0), Share(0, 0, 0, 0)}, {5, 0}},
      {"the first as typed, the others by closable", BATCH_FIRST_BY_CLOSABLE, 2, {Share(0, 4, 0, 0), Share(0, 6, 0, 0)}, {2, 3}},
      {"a first account with nothing to close", BATCH_FIRST_BY_CLOSABLE, 2, {Share(0, 0, 0, 0), Share(0, 6, 0, 0)}, {2, 0}},
      {"weights 1 and 3 over 8 hands", BATCH_BY_WEIGHT, 8, {Share(0, 0, 0, 1), Share(0, 0, 0, 3)}, {2, 6}},
      {"one account of weight 1 takes all", BATCH_BY_WEIGHT, 5, {Share(0, 0, 0, 1)}, {5}},
      {"weights adding up to nothing", BATCH_BY_WEIGHT, 5, {Share(0, 0, 0, 0), Share(0, 0, 0, 0)}, {0, 0}},
      {"times the weight", BATCH_TIMES_WEIGHT, 3, {Share(0, 0, 0, 1.5f), Share(0, 0, 0, -2), Share(0, 0, 0, 1e30f)}, {5, 0, 0}},
      {"nothing typed", BATCH_SAME_HANDS, 0, {Share(0, 0, 0, 0)}, {0}},
      {"a mode out of range", 9, 3, {Share(5, 5, 5, 5)}, {0}},
  };
  for (const Case& c : cases) {
    // SplitBatch writes its answer into the shares it is given, so each case works on a copy of
    // the constant table.
    std::vector<ST_BatchShare> shares = c.shares;
    SplitBatch(c.mode, c.number, shares.data(), static_cast<int>(shares.size()));
    std::vector<int32_t> hands;
    for (const ST_BatchShare& s : shares) hands.push_back(s.hands);
    EXPECT_EQ(hands, c.hands) << c.what;
  }
  // Nothing is compared here; the test only needs the call to return with a null pointer and a
  // count of 0.
  SplitBatch(BATCH_BY_WEIGHT, 5, nullptr, 0);  // no accounts listed
}

TEST(BatchSplit, TheClientBoxChoosesAllAGroupOrOneAccount) {
  ST_TradeAccount accounts[3] = {};
  const char* ids[] = {"880001", "9901231234", "12345678901234567"};
  for (int i = 0; i < 3; ++i) {
    // Only the digits are copied, so the ending zero of each id comes from the {} the accounts
    // start with.
    std::memcpy(accounts[i].userId, ids[i], std::strlen(ids[i]));
    accounts[i].slot = static_cast<uint16_t>(i);
    // Ids from 40 upwards differ from the indexes, so a choice that returned 41 instead of index 1
    // would fail.
    accounts[i].accountId = static_cast<uint16_t>(40 + i);
  }
  // The item's data, not its row, names the account: the cases below pass row 3 with it and expect
  // index 1.
  const uint32_t second = BatchAccountItem(accounts[1]);
  // A typed number from 1 to 99 is a group, even while an account is selected. Longer digits are
  // matched against the end of the ids: "1234" ends 9901231234 and so finds index 1. A label such
  // as "组5" or a full account line counts only together with the data of its own kind of item;
  // otherwise the choice falls back to all accounts, with group 0 and account -1.
  struct Case {
    const char* text;
    int selected;
    uint32_t data;
    BatchClient kind;
    int group, account;
  } const cases[] = {
      {"", 0, BATCH_ITEM_ALL, BatchClient::All, 0, -1},
      {"12", 0, BATCH_ITEM_ALL, BatchClient::Group, 12, -1},
      {"7", 3, second, BatchClient::Group, 7, -1},
      {"0", 0, BATCH_ITEM_ALL, BatchClient::All, 0, -1},
      {"x1", 0, BATCH_ITEM_ALL, BatchClient::All, 0, -1},
      {"组5", 1, BATCH_ITEM_GROUP, BatchClient::Group, 5, -1},
      {"组100", 1, BATCH_ITEM_GROUP, BatchClient::All, 0, -1},
      {"组5", 0, BATCH_ITEM_ALL, BatchClient::All, 0, -1},
      {"分组(1..99, 输入数字)", 1, BATCH_ITEM_GROUP, BatchClient::All, 0, -1},
      {"9901231234-LiSi@模拟", 3, second, BatchClient::Account, 0, 1},
      {"9901231234-LiSi@模拟", 0, BATCH_ITEM_ALL, BatchClient::All, 0, -1},
      {"1234", 0, BATCH_ITEM_ALL, BatchClient::Account, 0, 1},
      {"001", 0, BATCH_ITEM_ALL, BatchClient::Account, 0, 0},
      {"34567", 0, BATCH_ITEM_ALL, BatchClient::Account, 0, 2},
      {"5555", 0, BATCH_ITEM_ALL, BatchClient::All, 0, -1},
      {"99012312345", 0, BATCH_ITEM_ALL, BatchClient::All, 0, -1},  // longer than the id it ends
  };
  for (const Case& c : cases) {
    const ST_BatchClientChoice choice = ReadBatchClientText(c.text, c.selected, c.data, accounts, 3);
    EXPECT_EQ(choice.kind, c.kind) << c.text;
    EXPECT_EQ(choice.group, c.group) << c.text;
    EXPECT_EQ(choice.account, c.account) << c.text;
  }
}

TEST(BatchSplit, BatchNumbersCountUpAndStartAgainAtOne) {
  // The counter is global, so its value is kept here and put back at the end for the tests that
  // run later.
  const int32_t kept = g_nBatchSeq;
  g_nBatchSeq = 41;
  EXPECT_EQ(TakeBatchNumber(), 41);
  EXPECT_EQ(TakeBatchNumber(), 42);
  // The largest number is still handed out; the step after it starts again at 1 instead of
  // overflowing.
  g_nBatchSeq = INT32_MAX;
  EXPECT_EQ(TakeBatchNumber(), INT32_MAX);
  EXPECT_EQ(TakeBatchNumber(), 1);
  g_nBatchSeq = -1;
  EXPECT_EQ(TakeBatchNumber(), 1);
  g_nBatchSeq = kept;
}

}  // namespace
