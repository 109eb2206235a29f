// The flow files: a round trip, and every kind of damage read as "start from 0".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/afx/atomic_file.h"
#include "platform/ctp/flow_files.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(FlowFiles, RoundTripAndMissing) {
  TempDir dir("shuohe_flow_");
  const std::string folder = dir.Path().string() + "/";
  std::string damaged;
  const ctp::FlowPoint none = ctp::ReadFlowPoint(folder, &damaged);
  EXPECT_EQ(none.tradingDay, 0);
  EXPECT_TRUE(damaged.empty());
  ASSERT_TRUE(ctp::WriteFlowPoint(folder, {20260105, 17, 4}));
  const ctp::FlowPoint back = ctp::ReadFlowPoint(folder, &damaged);
  EXPECT_EQ(back.tradingDay, 20260105);
  EXPECT_EQ(back.lastPrivate, 17);
  EXPECT_EQ(back.lastPublic, 4);
  EXPECT_TRUE(damaged.empty());
}

TEST(FlowFiles, DamagedFilesCountAsZero) {
  struct Case {
    const char* name;
    const char* file;
    size_t offset;  // byte flipped; past the end: the file is cut to `offset - 100` bytes
    int32_t day, priv, pub;
  } cases[] = {
      {"private checksum", "Private.con", 8, 20260105, 0, 4},
      {"public magic", "Public.con", 0, 20260105, 17, 0},
      {"private kind", "Private.con", 4, 20260105, 0, 4},
      {"trading day cut short", "TradingDay.con", 110, 0, 0, 0},
      {"private empty", "Private.con", 100, 20260105, 0, 4},
  };
  for (const Case& c : cases) {
    TempDir dir("shuohe_flow_");
    const std::string folder = dir.Path().string() + "/";
    ASSERT_TRUE(ctp::WriteFlowPoint(folder, {20260105, 17, 4}));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(folder + c.file, bytes));
    if (c.offset < bytes.size())
      bytes[c.offset] ^= 0x40;
    else
      bytes.resize(c.offset - 100);
    ASSERT_TRUE(WriteFileAtomic(folder + c.file, bytes.data(), bytes.size()));
    std::string damaged;
    const ctp::FlowPoint p = ctp::ReadFlowPoint(folder, &damaged);
    EXPECT_EQ(p.tradingDay, c.day) << c.name;
    EXPECT_EQ(p.lastPrivate, c.priv) << c.name;
    EXPECT_EQ(p.lastPublic, c.pub) << c.name;
    EXPECT_NE(damaged.find(c.file), std::string::npos) << c.name;
  }
}

}  // namespace
