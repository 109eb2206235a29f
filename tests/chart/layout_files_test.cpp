/*
 * Checks how chart layouts are loaded, chosen, remembered and saved through the global
 * g_chartLayouts stores. A store file is one default layout followed by fixed-size slots, and a
 * store is written back only when its dirty flag is set. SelectLayout returns a choice that goes
 * back into RememberLayout when a chart closes, which then makes the default, fills a slot or
 * stores nothing. The stores outlive each test, so tests that depend on their contents clear or
 * load them first.
 */
#include "chart/layout_files.h"
#include "chart/bar_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/common_utils.h"
#include "tests/support/temp_dir.h"

namespace {

// Gives each test its own directory, so files written by one are not loaded by another.
class ChartLayouts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing slash matters, because file names are appended directly to this string.
    dir_ = temp_.Path().string() + "/";
    SetAppDir(dir_.c_str());
  }
  // Binary mode keeps the byte counts exact. The temporary stream closes at the end of the
  // statement, so the file is complete before a load reads it.
  void Write(const char* name, const std::string& bytes) { std::ofstream(dir_ + name, std::ios::binary) << bytes; }
  std::string Read(const char* name) {
    std::ifstream in(dir_ + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string Bytes(size_t n, char c) { return std::string(n, c); }
  const TempDir temp_{"layouts_"};
  std::string dir_;
};

}  // namespace

TEST_F(ChartLayouts, RoundTripWritesOnlyTheStoresMarkedDirty) {
  // Each part has its own fill letter, so a wrong offset shows up as a wrong letter. Compare slots
  // have their own size, COMP_LAYOUT_SLOT_SIZE, unlike the tick slot below.
  const std::string zud = Bytes(CHART_LAYOUT_SIZE, 'd') + Bytes(COMP_LAYOUT_SLOT_SIZE, 'a') + Bytes(COMP_LAYOUT_SLOT_SIZE, 'b');
  const std::string tick = Bytes(CHART_LAYOUT_SIZE, 't') + Bytes(CHART_LAYOUT_SLOT_SIZE, 'x');
  Write("Zud.dat", zud);
  Write("DudTick.dat", tick);
  LoadChartLayouts(dir_.c_str());
  ST_ChartLayoutStore& comp = g_chartLayouts[LAYOUT_COMPARE];
  ASSERT_TRUE(comp.hasDefault);
  ASSERT_EQ(comp.SlotCount(), 2u);
  EXPECT_EQ(comp.Slot(1)[0], 'b');
  // An index past the last slot gives null.
  EXPECT_EQ(comp.Slot(2), nullptr);
  EXPECT_EQ(g_chartLayouts[LAYOUT_TICK].SlotCount(), 1u);
  EXPECT_FALSE(g_chartLayouts[LAYOUT_KLINE].hasDefault) << "missing file: empty store";

  // Slot returns a pointer into the store, so this edits it in place. The test sets the dirty flag
  // itself, and the byte lands in the file at CHART_LAYOUT_SIZE + 5, after the default.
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
  // A default one byte short counts as absent. After a whole default, only complete slots count:
  // two slots less one byte gives 1, and 7 spare bytes after one slot are ignored.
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

namespace {

// The code must supply at least six characters, as exactly six are copied.
ST_LayoutKey LKey(uint8_t market, const char* code, uint8_t flags, uint8_t period) {
  ST_LayoutKey k{};
  k.key.market = market;
  std::memcpy(k.key.code, code, 6);
  k.chartFlags = flags;
  k.period = period;
  return k;
}

// Builds a layout of n equal panes, for example four of height 0.25. The pane count also serves as
// a tag by which the tests recognise the layout they get back.
ST_ChartLayout Panes(int n, const char* first = "MA") {
  ST_ChartLayout l{};
  l.paneCount = static_cast<uint8_t>(n);
  for (int i = 0; i < n; ++i) l.heights[i] = 1.0f / static_cast<float>(n);
  std::strncpy(l.entries[0].name, first, kLayoutNameSize);
  return l;
}

// Empties the stores in memory only; files already saved stay on disk.
void ClearStores() {
  for (ST_ChartLayoutStore& s : g_chartLayouts) {
    s.hasDefault = false;
    std::memset(s.defaultLayout, 0, sizeof s.defaultLayout);
    s.slots.clear();
    s.dirty = false;
  }
}

}  // namespace

TEST(ChartLayoutKeys, SlotsServeTheirClassOfCharts) {
  ST_ChartLayoutSlot slot{};
  // Zero means the slot fits the key. The key comparison includes the period and the class
  // comparison does not, so a day slot against a week key gives 1 and 0. For stocks the low four
  // bits of the market decide: 0x11 and 0x21 agree, 0x11 and 0x12 do not.
  struct Case {
    ST_LayoutKey slot, key;
    int keyDiffers, classDiffers;
  } cases[] = {
      // stocks: one layout per market category, whatever the code
      {LKey(0x11, "600000", 0, PERIOD_DAY), LKey(0x21, "000001", 0, PERIOD_DAY), 0, 0},
      {LKey(0x11, "600000", 0, PERIOD_DAY), LKey(0x12, "600000", 0, PERIOD_DAY), 1, 1},
      {LKey(0x11, "600000", 0, PERIOD_DAY), LKey(0x11, "600000", 0, PERIOD_WEEK), 1, 0},
      // relative futures: by variety; others by flags alone
      {LKey('0', "117601", 2, PERIOD_DAY), LKey('0', "117705", 2, PERIOD_DAY), 0, 0},
      {LKey('0', "117601", 2, PERIOD_DAY), LKey('0', "118601", 2, PERIOD_DAY), 1, 1},
      {LKey('0', "117601", 8, PERIOD_DAY), LKey('5', "IF0001", 8, PERIOD_DAY), 0, 0},
      {LKey('0', "117601", 2, PERIOD_DAY), LKey('0', "117601", 0x12, PERIOD_DAY), 1, 1},
      // tick slots: the flag class, or both with bit 0x04
      {LKey('0', "117601", 0x06, 0), LKey('5', "IF0001", 0x04, 0), 0, 0},
      {LKey('0', "117601", 0x02, 0), LKey('5', "IF0001", 0x02, 0), 0, 0},
      {LKey('0', "117601", 0x02, 0), LKey('5', "IF0001", 0x12, 0), 1, 1},
  };
  for (const Case& c : cases) {
    slot.key = c.slot.key;
    slot.chartFlags = c.slot.chartFlags;
    slot.period = c.slot.period;
    EXPECT_EQ(LayoutKeyDiffers(slot, c.key), c.keyDiffers) << c.key.key.code << " " << int(c.key.chartFlags);
    EXPECT_EQ(LayoutClassDiffers(slot, c.key), c.classDiffers) << c.key.key.code << " " << int(c.key.chartFlags);
  }
}

TEST_F(ChartLayouts, RememberedLayoutsAreFoundExactlyThenByClassThenTheDefault) {
  ClearStores();
  const ST_LayoutKey day = LKey(0x11, "600000", 0, PERIOD_DAY);
  // With no default file the first chart that closes makes the default.
  ST_LayoutChoice none = SelectLayout(day, false);
  EXPECT_FALSE(none.hasLayout);
  // The result is the slot index used, or -1 when no slot was written. Here the layout became the
  // default, so the store is dirty although it has no slots.
  EXPECT_EQ(RememberLayout(LAYOUT_KLINE, day, none, Panes(3), false, 100), -1);
  EXPECT_TRUE(g_chartLayouts[LAYOUT_KLINE].dirty);
  EXPECT_EQ(g_chartLayouts[LAYOUT_KLINE].SlotCount(), 0u);
  ST_LayoutChoice def = SelectLayout(day, false);
  ASSERT_TRUE(def.hasLayout);
  EXPECT_EQ(def.match, LAYOUT_MATCH_DEFAULT);
  EXPECT_EQ(def.slot, LAYOUT_SLOT_DEFAULT);
  EXPECT_EQ(RememberLayout(LAYOUT_KLINE, day, def, Panes(3), false, 101), -1) << "the default unchanged: no slot";
  EXPECT_EQ(RememberLayout(LAYOUT_KLINE, day, def, Panes(2), true, 101), -1) << "a collapsed view stores nothing";

  // Two panes differ from the default's three, so the first slot is created.
  EXPECT_EQ(RememberLayout(LAYOUT_KLINE, day, def, Panes(2), false, 102), 0);
  ST_LayoutChoice exact = SelectLayout(day, false);
  EXPECT_EQ(exact.match, LAYOUT_MATCH_EXACT);
  EXPECT_EQ(exact.layout.paneCount, 2);
  // Market 0x21 shares its low four bits with 0x11, so the day slot serves this week chart by
  // class. The tick key below does not take that slot.
  ST_LayoutChoice byClass = SelectLayout(LKey(0x21, "000001", 0, PERIOD_WEEK), false);
  EXPECT_EQ(byClass.match, LAYOUT_MATCH_CLASS);
  EXPECT_EQ(byClass.slot, 0);
  EXPECT_EQ(SelectLayout(LKey(0x21, "000001", 0, PERIOD_TICK), false).match, LAYOUT_MATCH_DEFAULT);
  EXPECT_EQ(RememberLayout(LAYOUT_KLINE, day, exact, Panes(5), false, 103), 0) << "the same key's slot again";
  EXPECT_EQ(g_chartLayouts[LAYOUT_KLINE].SlotCount(), 1u);

  // Saved and read back, the slot is the same.
  ASSERT_TRUE(SaveChartLayouts(dir_.c_str()));
  // Cleared so that the layouts found next can only have come from the file.
  ClearStores();
  LoadChartLayouts(dir_.c_str());
  EXPECT_EQ(SelectLayout(day, false).layout.paneCount, 5);
  // No slot was stored for this period, so the day slot answers by class.
  EXPECT_EQ(SelectLayout(LKey(0x11, "600000", 0, PERIOD_MIN1), false).layout.paneCount, 5);
}

TEST_F(ChartLayouts, AFullStoreReplacesTheSlotUsedLongestAgo) {
  ClearStores();
  // One pane, so the two-pane layouts below differ from the default and each gets a slot.
  SaveLayoutAsDefault(LAYOUT_KLINE, Panes(1));
  const ST_LayoutChoice def = SelectLayout(LKey(0x11, "600000", 0, PERIOD_DAY), false);
  // Fills the store to 300 slots: 16 categories times 12 periods make 192, and the remaining 108
  // use odd flags from 9 to 207 over two periods.
  for (int i = 0; i < 300; ++i) {
    // Stock market categories 0..15 times periods 4..15 give distinct keys; futures flags the rest.
    const ST_LayoutKey k = i < 192 ? LKey(static_cast<uint8_t>(0x10 | (i % 16)), "600000", 0, static_cast<uint8_t>(4 + i / 16))
                                   : LKey('0', "117601", static_cast<uint8_t>(0x08 + (i - 192) % 100 * 2 + 1), PERIOD_DAY + (i - 192) / 100);
    // The last argument is the time of use. Slot 7 gets 5 while the others get 1000 or more, which
    // makes it the oldest.
    ASSERT_EQ(RememberLayout(LAYOUT_KLINE, k, def, Panes(2), false, i == 7 ? 5 : 1000 + i), i) << i;
  }
  // Flag 0x02 is even, so this key matches none of the stored ones and must displace slot 7
  // instead of growing the store.
  EXPECT_EQ(RememberLayout(LAYOUT_KLINE, LKey('0', "117601", 0x02, PERIOD_MONTH), def, Panes(3), false, 5000), 7);
  EXPECT_EQ(g_chartLayouts[LAYOUT_KLINE].SlotCount(), 300u);
}

TEST_F(ChartLayouts, DamagedLayoutsBuildNoPanes) {
  // Each damaged copy breaks one field of an otherwise good two-pane layout.
  ST_ChartLayout tooMany = Panes(2), badHeight = Panes(2), badCount = Panes(2), good = Panes(2);
  tooMany.paneCount = 16;
  badHeight.heights[1] = std::nanf("");
  badCount.entries[0].colorCount = 7;
  struct Case {
    const char* what;
    ST_ChartLayout layout;
    bool usable;
  } cases[] = {{"16 panes", tooMany, false}, {"NaN height", badHeight, false}, {"7 colours", badCount, false}, {"good", good, true}};
  for (const Case& c : cases) {
    // CheckChartLayout returns null for a usable layout.
    EXPECT_EQ(CheckChartLayout(c.layout) == nullptr, c.usable) << c.what;
    ClearStores();
    SaveLayoutAsDefault(LAYOUT_KLINE, Panes(4));
    ST_ChartLayoutSlot slot{};
    slot.key = LKey(0x11, "600000", 0, PERIOD_DAY).key;
    slot.period = PERIOD_DAY;
    slot.layout = c.layout;
    // A store keeps its slots as one run of raw bytes, so the struct is copied in bytewise.
    g_chartLayouts[LAYOUT_KLINE].slots.assign(reinterpret_cast<const uint8_t*>(&slot),
                                              reinterpret_cast<const uint8_t*>(&slot) + sizeof slot);
    const ST_LayoutChoice got = SelectLayout(LKey(0x11, "600000", 0, PERIOD_DAY), false);
    EXPECT_EQ(got.layout.paneCount, c.usable ? 2 : 4) << c.what << ": a damaged slot falls back to the default";
    // Saving does not reject a damaged default; the check comes on selection. With the slots gone
    // there is nothing left to fall back on, so hasLayout is false.
    SaveLayoutAsDefault(LAYOUT_KLINE, c.layout);
    g_chartLayouts[LAYOUT_KLINE].slots.clear();
    EXPECT_EQ(SelectLayout(LKey(0x11, "600000", 0, PERIOD_DAY), false).hasLayout, c.usable) << c.what;
  }
}

TEST(ChartLayoutDefaults, TheBuiltKLineFileHoldsMaVolMacdKdj) {
  std::ifstream in(SHUOHE_BINARY_DIR "/dist/DudPanhou.dat", std::ios::binary);
  // The parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Exactly one default layout and no slots. It must hold before the copy below, which reads a
  // whole layout from these bytes.
  ASSERT_EQ(bytes.size(), CHART_LAYOUT_SIZE);
  ST_ChartLayout l;
  std::memcpy(&l, bytes.data(), sizeof l);
  EXPECT_EQ(CheckChartLayout(l), nullptr);
  ASSERT_EQ(l.paneCount, 4);
  float sum = 0;
  const char* names[] = {"MA", "VOL", "MACD", "KDJ"};
  for (int i = 0; i < 4; ++i) {
    sum += l.heights[i];
    EXPECT_STREQ(l.entries[i].name, names[i]);
    EXPECT_EQ(l.entries[i].pane, i);
  }
  // Heights are shares of the whole chart, so they add up to 1 within rounding.
  EXPECT_NEAR(sum, 1.0f, 1e-5);
  // An empty name in the fifth entry shows that no indicator follows the four.
  EXPECT_EQ(l.entries[4].name[0], '\0');
}
