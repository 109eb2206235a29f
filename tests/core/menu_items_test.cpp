/*
 * Checks the menu tables against small configuration files and hand-made records: lookups among
 * keys, commands, names and hot keys, then page titles, then the page each menu kind opens. The
 * fixture fills the global tables before each test and frees them afterwards; the last test needs
 * no tables and runs without it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "core/menu_items.h"
#include "core/page_types.h"
#include "platform/ui/answerer.h"
#include "tests/support/temp_dir.h"

namespace {

class MenuItems : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(temp_.File("BlkIdSys.cfg")) << "[BlkId]\n自选股=88\n沪深分类股=200\n";
    // The line for 88 has a surplus third word and the one for 34800 has no text at all, to test
    // both ends of the hot-key parsing.
    std::ofstream(temp_.File("BlkAttr.cfg")) << "[System]\nNewBlkId=5007\n[HotKey]\n88=71 自选 多余\n34800=91\n";
    LoadMenuIds(temp_.File("BlkIdSys.cfg").c_str(), temp_.File("BlkAttr.cfg").c_str());
    g_menuItemRecs = {{34200, 88, 'Z', "3", nullptr, "自选股"}, {34201, 201, 'm', "33", nullptr, "深证A股"}};
    g_marketCatNames.Add("上证A股");
    g_marketCatNames.Add("深证A股");
    g_marketCatCodes = {17, 33};
    // Message boxes are answered here with OK and their text is kept, so a test runs unattended
    // and can check what was asked.
    SetAnswerer([this](const AnswerRequest& r) {
      asked_.emplace_back(static_cast<const char*>(r.text));
      return IDOK;
    });
  }
  void TearDown() override {
    // The answerer holds a pointer to this fixture, so it is removed before the fixture goes away.
    SetAnswerer(nullptr);
    FreeMenuItems();
  }
  static ST_ContractKey KeyOf(uint8_t market, int32_t code) {
    ST_ContractKey key{};
    key.market = market;
    // The number takes the first four of the six code bytes and the rest stay zero; a block page
    // carries its block id this way, as with 88.
    std::memcpy(key.code, &code, sizeof code);
    return key;
  }

  TempDir temp_{"menu-items-"};
  std::vector<std::string> asked_;
};

}  // namespace

TEST_F(MenuItems, LookupsByKeyCommandNameAndHotKey) {
  EXPECT_EQ(MenuKeyToCommand(88), 34200);
  EXPECT_EQ(MenuKeyToCommand(static_cast<int>(MENU_KEY_FLAG | 88)), 34200) << "the flag bit is ignored";
  EXPECT_EQ(MenuKeyToCommand(77), 77) << "no record: the key itself";
  EXPECT_EQ(CommandToMenuKey(34201), 201);
  EXPECT_EQ(CommandToMenuKey(34202), 0);
  EXPECT_EQ(FindBlockIdByName("沪深分类股"), 200);
  EXPECT_TRUE(asked_.empty());
  // An unknown name returns the "none" id and also raises a message, whereas the successful lookup
  // before it stays silent.
  EXPECT_EQ(FindBlockIdByName("无此名"), MENU_BLOCK_ID_NONE);
  EXPECT_EQ(asked_, std::vector<std::string>{std::string(kMenuBlockNameUnknown) + "无此名"});
  CString text;
  EXPECT_EQ(GetHotKeyText(88, &text), 1);
  EXPECT_STREQ(text, "71");
  EXPECT_STREQ(g_hotKeyMenuTexts[0], "自选") << "the second word only";
  EXPECT_STREQ(g_hotKeyMenuTexts[1], "");
  EXPECT_EQ(GetHotKeyText(89, &text), 0);
  EXPECT_EQ(g_nNewBlkId, 5007);
}

TEST_F(MenuItems, PageTitlesOfReportsAndRankings) {
  struct Case {
    uint16_t type;
    int32_t param;
    ST_ContractKey key;
    const char* title;
  };
  // Titles depend on page type, parameter and key together. With 0x8100, market 33 is second in
  // the category codes and so gets the second name, 深证A股, while market 1 has a title of its own
  // and 2 has none. With 0x8400 the block id finds the menu record: 88 gives 自选股, 99 has no record
  // and gives an empty title.
  const Case cases[] = {
      {PAGE_REPORT, 0x8100, KeyOf(33, 0), "深证A股"},
      {PAGE_REPORT, 0x8100, KeyOf(1, 0), "沪深Ａ股"},
      {PAGE_REPORT, 0x8100, KeyOf(2, 0), ""},
      {PAGE_REPORT, 0x2B8121, KeyOf(17, 0), "上证A股"},
      {PAGE_REPORT, 0x8200, KeyOf(0, 0), "沪深全部证券"},
      {PAGE_REPORT, 0x8400, KeyOf(0, 88), "自选股"},
      {PAGE_REPORT, 0x8400, KeyOf(0, 99), ""},
      {PAGE_RANKING, 330, KeyOf(17, 0), "上证A股综合指标排名"},
      {PAGE_RANKING, 323, KeyOf(33, 0), "深证A股成交量变化(量比)排名"},
      {PAGE_RANKING, 325, KeyOf(33, 0), "深证A股"},
      {PAGE_KLINE, 0x8400, KeyOf(0, 88), ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(GetPageTitle(c.type, c.param, c.key), c.title) << c.type << " " << c.param;
}

TEST(MenuItemKinds, EachKindOpensItsPage) {
  struct Case {
    char kind;
    bool opens;
    uint16_t type;
    int32_t param;
    int16_t columnSet;
    bool market;
  };
  // The flag in the second column says whether the kind opens a page at all; where it is false,
  // the remaining columns are fillers.
  const Case cases[] = {
      {'Z', true, PAGE_REPORT, 0x8400, -1, false}, {'H', true, PAGE_REPORT, 0x8400, -1, false},
      {'d', true, PAGE_REPORT, 0x8400, -1, false}, {'m', true, PAGE_REPORT, 0x8100, -1, true},
      {'r', true, PAGE_REPORT, 0x2B8121, -1, true}, {'s', true, PAGE_REPORT, 0x358121, 9, true},
      {'t', true, PAGE_REPORT, 0x088121, -1, true}, {'u', true, PAGE_REPORT, 0x318121, 11, true},
      {'v', true, PAGE_REPORT, 0x098121, 10, true}, {'w', true, PAGE_REPORT, 0x2F8121, 12, true},
      {'x', true, PAGE_RANKING, 330, -1, true},     {'a', false, 0, 0, 0, false},
      {'g', false, 0, 0, 0, false},                {'y', false, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    ST_DynamicPage page{};
    ASSERT_EQ(DynamicPageOf(c.kind, &page), c.opens) << c.kind;
    // Kinds that open nothing are checked by the return value alone.
    if (!c.opens) continue;
    EXPECT_EQ(page.type, c.type) << c.kind;
    EXPECT_EQ(page.param, c.param) << c.kind;
    EXPECT_EQ(page.columnSet, c.columnSet) << c.kind;
    EXPECT_EQ(page.marketFromParameter, c.market) << c.kind;
  }
}
