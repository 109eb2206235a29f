/*
 * Loads, stores and appends values as little-endian bytes at unaligned offsets, for integers and
 * for a whole packed struct. A leading 0xEE byte forces the odd offset and shows that the writers
 * leave earlier bytes alone.
 */
#include "platform/afx/bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

#pragma pack(push, 1)
// Packing removes the padding, giving 1 + 4 + 8 = 13 bytes, so the value starts at offset 1 and,
// behind the guard byte, at stored[2].
struct Packed {
  uint8_t tag;
  int32_t value;
  double price;
};
#pragma pack(pop)

TEST(Bytes, LoadReadsLittleEndianAtAnyOffset) {
  const uint8_t raw[] = {0xAA, 0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF};
  EXPECT_EQ(LoadLE<uint32_t>(raw + 1), 0x04030201u);
  EXPECT_EQ(LoadLE<uint16_t>(raw + 2), 0x0302u);
  EXPECT_EQ(LoadLE<int16_t>(raw + 5), -2);
}

TEST(Bytes, StoreAndAppendWriteTheSameBytesLoadReadsBack) {
  const Packed rec{7, -123456, 72010.5};
  uint8_t stored[1 + sizeof rec] = {0xEE};
  StoreLE(stored + 1, rec);
  EXPECT_EQ(stored[0], 0xEE);
  std::vector<uint8_t> vec{0xEE};
  AppendLE(vec, rec);
  std::string str(1, '\xEE');
  AppendLE(str, rec);
  ASSERT_EQ(vec.size(), sizeof stored);
  ASSERT_EQ(str.size(), sizeof stored);
  EXPECT_EQ(std::vector<uint8_t>(stored, stored + sizeof stored), vec);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored), sizeof stored), str);
  EXPECT_EQ(stored[2], 0xC0);  // -123456 = 0xFFFE1DC0, low byte first
  const Packed back = LoadLE<Packed>(vec.data() + 1);
  EXPECT_EQ(back.tag, 7);
  EXPECT_EQ(back.value, -123456);
  EXPECT_EQ(back.price, 72010.5);
}

}  // namespace
