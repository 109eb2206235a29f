#include "chart/layout_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/common_utils.h"

namespace {

class ChartLayouts : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/layouts-XXXXXX";
    dir_ = std::string(mkdtemp(tmpl)) + "/";
    SetAppDir(dir_.c_str());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Write(const char* name, const std::string& bytes) { std::ofstream(dir_ + name, std::ios::binary) << bytes; }
  std::string Read(const char* name) {
    std::ifstream in(dir_ + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string Bytes(size_t n, char c) { return std::string(n, c); }
  std::string dir_;
};

}  // namespace

TEST_F(ChartLayouts, RoundTripWritesOnlyTheStoresMarkedDirty) {
  const std::string zud = Bytes(CHART_LAYOUT_SIZE, 'd') + Bytes(COMP_LAYOUT_SLOT_SIZE, 'a') + Bytes(COMP_LAYOUT_SLOT_SIZE, 'b');
  const std::string tick = Bytes(CHART_LAYOUT_SIZE, 't') + Bytes(CHART_LAYOUT_SLOT_SIZE, 'x');
  Write("Zud.dat", zud);
  Write("DudTick.dat", tick);
  LoadChartLayouts(dir_.c_str());
  ST_ChartLayoutStore& comp = g_chartLayouts[LAYOUT_COMPARE];
  ASSERT_TRUE(comp.hasDefault);
  ASSERT_EQ(comp.SlotCount(), 2u);
  EXPECT_EQ(comp.Slot(1)[0], 'b');
  EXPECT_EQ(comp.Slot(2), nullptr);
  EXPECT_EQ(g_chartLayouts[LAYOUT_TICK].SlotCount(), 1u);
  EXPECT_FALSE(g_chartLayouts[LAYOUT_KLINE].hasDefault) << "missing file: empty store";

  comp.Slot(0)[5] = 'Z';
  comp.dirty = true;
  ASSERT_TRUE(SaveChartLayouts(dir_.c_str()));
  std::string expected = zud;
  expected[CHART_LAYOUT_SIZE + 5] = 'Z';
  EXPECT_EQ(Read("Zud.dat"), expected);
  EXPECT_EQ(Read("DudTick.dat"), tick);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "DudPanhou.dat")) << "clean stores are not written";
  EXPECT_FALSE(comp.dirty);

  LoadChartLayouts(dir_.c_str());
  EXPECT_EQ(g_chartLayouts[LAYOUT_COMPARE].Slot(0)[5], 'Z');
}

TEST_F(ChartLayouts, DamagedFilesKeepWhatIsWhole) {
  struct Case {
    std::string bytes;
    bool hasDefault;
    size_t slots;
  } cases[] = {
      {"", false, 0},
      {Bytes(CHART_LAYOUT_SIZE - 1, 'd'), false, 0},
      {Bytes(CHART_LAYOUT_SIZE, 'd'), true, 0},
      {Bytes(CHART_LAYOUT_SIZE + CHART_LAYOUT_SLOT_SIZE + 7, 'd'), true, 1},
      {Bytes(CHART_LAYOUT_SIZE + 2 * CHART_LAYOUT_SLOT_SIZE - 1, 'd'), true, 1},
  };
  for (const Case& c : cases) {
    Write("DudZoushi.dat", c.bytes);
    LoadChartLayouts(dir_.c_str());
    EXPECT_EQ(g_chartLayouts[LAYOUT_TREND].hasDefault, c.hasDefault) << c.bytes.size();
    EXPECT_EQ(g_chartLayouts[LAYOUT_TREND].SlotCount(), c.slots) << c.bytes.size();
  }
}
