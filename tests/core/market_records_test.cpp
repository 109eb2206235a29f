/*
 * Checks the seven wire bytes of a key: the market, then six code characters or, for a futures
 * key, a four-byte index and two zero bytes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/market_records.h"

TEST(MarketRecords, WireKeyCarriesCodeOrFuturesIndex) {
  ST_ContractKey stock{0x21, {'0', '0', '0', '0', '0', '2'}, 24, 0};
  ST_WireKey w = MakeWireKey(stock);
  uint8_t bytes[7];
  memcpy(bytes, &w, sizeof bytes);
  EXPECT_EQ(bytes[0], 0x21);
  EXPECT_EQ(memcmp(bytes + 1, "000002", 6), 0);

  ST_ContractKey fut{'5', {'I', 'F', '0', '9', '0', '6'}, 1234, 0};
  w = MakeWireKey(fut);
  memcpy(bytes, &w, sizeof bytes);
  int32_t index = 0;
  memcpy(&index, bytes + 1, sizeof index);
  EXPECT_EQ(bytes[0], '5');
  EXPECT_EQ(index, 1234);
  EXPECT_EQ(bytes[5], 0);
  EXPECT_EQ(bytes[6], 0);
}
