// The positions table a relinking walk looks its protective orders up in: it must name the same
// position as a walk over the array would.
#include "trade/session/position_finder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "trade/session/record_upkeep.h"

namespace {

ST_CcPosition Position(uint16_t account, const char* code, int longQty, int shortQty, int16_t index = 0) {
  ST_CcPosition p;
  p.accountId = account;
  p.key.market = '0';
  std::memcpy(p.key.code, code, std::strlen(code));
  p.key.index = index;
  p.longQty = longQty;
  p.shortQty = shortQty;
  return p;
}

TEST(PositionFinder, NamesTheFirstPositionOfTheAccountHoldingHandsOnTheSide) {
  CTradeStore store;
  const std::vector<ST_CcPosition> positions = {
      Position(8, "CU01", 4, 4),     // 0: another account's
      Position(7, "CU01", 0, 3),     // 1: no long hands
      Position(7, "CU01", 2, 1),     // 2
      Position(7, "CU01", 5, 0, 9),  // 3: a later one, its stale index hint differing
      Position(7, "CU011", 1, 0),    // 4: the 7th byte differs
      Position(7, "AL02", 0, 0),     // 5: nothing held
  };
  for (const ST_CcPosition& p : positions) store.AddPosition(p);
  CPositionFinder finder;
  const struct {
    uint16_t account;
    int position;  // the key asked
    bool shortSide;
    int expected;
  } kCases[] = {{7, 1, false, 2}, {7, 1, true, 1}, {7, 3, false, 2}, {7, 4, false, 4}, {7, 4, true, -1},
                {7, 5, false, -1}, {7, 5, true, -1}, {8, 2, false, 0}, {9, 2, false, -1}};
  for (const auto& c : kCases) {
    finder.Build(store.m_arrPosition.GetData(), store.m_arrPosition.GetSize(), c.account);
    const auto* key = reinterpret_cast<const uint8_t*>(&positions[static_cast<size_t>(c.position)].key);
    EXPECT_EQ(finder.Find(key, c.shortSide), c.expected) << c.account << " " << c.position << " " << c.shortSide;
    const ST_CcPosition* walked = FindPositionForTrigger(store, c.account, key, c.shortSide);
    EXPECT_EQ(walked == nullptr ? -1 : static_cast<int>(walked - store.m_arrPosition.GetData()), c.expected);
  }
  // A table built again forgets the positions gone since.
  store.m_arrPosition.RemoveAll();
  finder.Build(store.m_arrPosition.GetData(), store.m_arrPosition.GetSize(), 7);
  EXPECT_EQ(finder.Find(reinterpret_cast<const uint8_t*>(&positions[2].key), false), -1);
}

// A protective order follows the position of its side that the walk meets first, over a kept
// table, across an answer that moves the positions.
TEST(PositionFinder, TheRelinkingKeepsItsTableAcrossAnswersThatMoveThePositions) {
  CTradeStore store;
  store.AddPosition(Position(7, "CU01", 0, 2));
  store.AddPosition(Position(7, "CU01", 6, 0));
  ST_CfTrigger t{};
  t.order.accountId = 7;
  t.order.key = store.m_arrPosition[1].key;
  t.order.conditions = TRIG_STOP_LOSS;
  t.mode = TRIG_MODE_POSITION_EXIT;
  const int stop = store.AddTrigger(t);
  CPositionFinder finder;
  RelinkPositionTriggers(store, 7, 100, &finder);
  EXPECT_EQ(+store.m_arrTrigger[stop].order.sendTime, 6);
  EXPECT_EQ(+store.m_arrPosition[1].longTrigger, stop + 1);
  EXPECT_EQ(+store.m_arrPosition[0].longTrigger, 0);
  store.m_arrPosition.RemoveAll();
  store.AddPosition(Position(7, "AL02", 1, 0));
  store.AddPosition(Position(7, "CU01", 3, 0));
  RelinkPositionTriggers(store, 7, 101, &finder);
  EXPECT_EQ(+store.m_arrTrigger[stop].order.sendTime, 3);
  EXPECT_EQ(+store.m_arrPosition[1].longTrigger, stop + 1);
  EXPECT_EQ(+store.m_arrPosition[0].longTrigger, 0);
}

}  // namespace
