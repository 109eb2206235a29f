/*
 * Checks right-click menus at two levels. The table tests map a view kind to a menu id, build that
 * menu and read its items directly. The fixture tests send a right click to a live page and read
 * what the answerer noted when the popup was offered. Each popup request adds one entry to seen_,
 * so the length of seen_ tells whether a click opened a menu.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_view_fixture.h"
#include "pages/base_page_view.h"
#include "platform/ui/answerer.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"

namespace {

LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// Reads by position because popups and separators have no command id to look them up by.
std::string ItemText(CMenu* menu, int pos) {
  CString text;
  menu->GetMenuString(static_cast<UINT>(pos), text, MF_BYPOSITION);
  return std::string(text);
}

// An id that the menu lacks also reads as greyed: GetMenuState then gives 0xFFFFFFFF, which has
// the MF_GRAYED bit set. Callers pass ids they know to be present.
bool Greyed(CMenu* menu, UINT id) { return (menu->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

// What the answerer saw of the menus it was asked about.
struct SeenMenu {
  std::vector<std::string> texts;       // the top level, popups by their text
  std::vector<UINT> ids;                // 0xFFFFFFFF for a popup, 0 for a separator
  std::vector<UINT> greyed;             // the greyed command ids, popups included
  std::vector<std::string> blockTexts;  // the items of a "加入自选板" popup
  std::vector<UINT> blockIds;
};

// Descends into popups and adds only command ids. A popup contributes its items but not itself,
// and separators drop out through id 0.
void CollectGreyed(CMenu* menu, std::vector<UINT>* out) {
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    if (CMenu* sub = menu->GetSubMenu(i)) CollectGreyed(sub, out);
    else if (UINT id = menu->GetMenuItemID(i); id != 0 && Greyed(menu, id)) out->push_back(id);
  }
}

// Copies texts and ids out of the menu, so the tests compare plain values and keep no menu pointer
// after the answerer returns.
SeenMenu See(CMenu* menu) {
  SeenMenu seen;
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    seen.texts.push_back(ItemText(menu, i));
    seen.ids.push_back(menu->GetMenuItemID(i));
    // An item with this text has to be a popup, since its submenu is used at once.
    if (seen.texts.back() == "加入自选板") {
      CMenu* blocks = menu->GetSubMenu(i);
      for (int j = 0; j < blocks->GetMenuItemCount(); ++j) {
        seen.blockTexts.push_back(ItemText(blocks, j));
        seen.blockIds.push_back(blocks->GetMenuItemID(j));
      }
    }
  }
  CollectGreyed(menu, &seen.greyed);
  return seen;
}

bool Contains(const std::vector<UINT>& ids, UINT id) {
  for (UINT x : ids)
    if (x == id) return true;
  return false;
}

class ContextMenus : public PageViewTest {
 protected:
  void SetUp() override {
    PageViewTest::SetUp();
    SetAnswerer([this](const AnswerRequest& r) {
      if (r.kind == AnswerKind::kPopupMenu) seen_.push_back(See(r.menu));
      return 0;
    });
  }
  void TearDown() override {
    // The answerer holds a pointer to this fixture, so it is removed before the fixture goes away.
    SetAnswerer(nullptr);
    PageViewTest::TearDown();
  }
  void RightClick(int x, int y) {
    page_->SendMessage(WM_RBUTTONUP, 0, At(x, y));
    // Lets messages posted by the click run before the test looks at seen_.
    PumpMessages();
  }
  std::vector<SeenMenu> seen_;
};

}  // namespace

TEST(ContextMenuTable, EachViewKindGetsItsMenuWithItsFirstItems) {
  // first and firstIds run in parallel and need equal lengths; they cover only the leading items
  // of each menu.
  struct Case {
    BYTE kind;
    UINT menuId;
    std::vector<std::string> first;
    std::vector<UINT> firstIds;
  };
  const UINT kPopup = 0xFFFFFFFF;
  const Case cases[] = {
      {0, 120, {"选择指标", "选择指标 专家指示"}, {kPopup, 33082}},
      {1, 209, {"C1相对月连续图", "C2相对月连续图"}, {32961, 32962}},
      {2, 238, {"选择指标 专家指示", "第二坐标选择指标"}, {33082, 33084}},
      {3, 253, {"加入主自选板", "全部合约加入主自选板", "相对合约加入主自选板", "加入自选板"}, {34934, 34948, kPopup, kPopup}},
      {4, 253, {"加入主自选板"}, {34934}},
      {5, 303, {"选择关注信息类别", "信息标题补充"}, {35321, 33003}},
      {6, 323, {"选择指标", "选择指标 专家指示"}, {kPopup, 33082}},
      {7, 322, {"C1相对月连续图"}, {32961}},
      {24, 351, {"选为期权菜单", "", "加入主自选板"}, {33169, 0, 34934}},
      {25, 353, {"选为组合菜单", "", "加入主自选板"}, {35407, 0, 34934}},
      {8, 120, {"选择指标", "选择指标 专家指示"}, {kPopup, 33082}},
  };
  for (const Case& c : cases) {
    // The cast makes the trace print a number; a BYTE would print as a character.
    SCOPED_TRACE(static_cast<int>(c.kind));
    const UINT id = ContextMenuId(c.kind);
    EXPECT_EQ(id, c.menuId);
    CMenu menu;
    ASSERT_TRUE(BuildContextMenu(id, &menu));
    ASSERT_GE(menu.GetMenuItemCount(), static_cast<int>(c.first.size()));
    for (size_t i = 0; i < c.first.size(); ++i) {
      EXPECT_EQ(ItemText(&menu, static_cast<int>(i)), c.first[i]) << i;
      EXPECT_EQ(menu.GetMenuItemID(static_cast<int>(i)), c.firstIds[i]) << i;
    }
  }
}

TEST(ContextMenuTable, RelativeContractsAndTheReportCommandsCarryTheirIds) {
  CMenu futures;
  ASSERT_TRUE(BuildContextMenu(209, &futures));
  // This also proves that the item exists, as a missing one would return 0xFFFFFFFF and fail the
  // mask.
  EXPECT_EQ(futures.GetMenuState(32967, MF_BYCOMMAND) & MF_GRAYED, 0u);
  CString text;
  futures.GetMenuString(32968, text, MF_BYCOMMAND);
  EXPECT_EQ(std::string(text), "该品种指数图");
  CMenu report;
  ASSERT_TRUE(BuildContextMenu(253, &report));
  // Position 2 is the popup "相对合约加入主自选板" from the table above.
  CMenu* relative = report.GetSubMenu(2);
  ASSERT_NE(relative, nullptr);
  EXPECT_EQ(relative->GetMenuItemID(0), 34935u) << "C1";
  EXPECT_EQ(relative->GetMenuItemID(relative->GetMenuItemCount() - 1), 34947u) << "the main contract";
  for (UINT id : {35317u, 35318u, 34998u, 33170u, 34931u}) EXPECT_NE(report.GetMenuState(id, MF_BYCOMMAND), 0xFFFFFFFFu) << id;
}

TEST_F(ContextMenus, ARightClickOpensTheMenuOfTheViewKindWithUnhandledCommandsGreyed) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  page_->m_bActive = TRUE;
  page_->m_byViewKind = 1;
  RightClick(50, 50);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].texts[0], "C1相对月连续图");
  EXPECT_FALSE(Contains(seen_[0].greyed, 32961)) << "the base view opens relative contracts";
  EXPECT_FALSE(Contains(seen_[0].greyed, 33082)) << "indicator commands go to the chart";
  // The kind is read at each click, so the same page now offers another menu.
  page_->m_byViewKind = 5;
  RightClick(50, 50);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[1].texts[0], "选择关注信息类别");
  EXPECT_TRUE(Contains(seen_[1].greyed, 35321)) << "no window here handles the news commands";
  EXPECT_TRUE(Contains(seen_[1].greyed, 33003));
}

TEST_F(ContextMenus, TheReportMenuListsEveryWatchListBlockAfterTheMainOne) {
  // Static storage lets the lambda below use the names without a capture.
  static const char* const kNames[] = {"我的板块", "观察"};
  // Block numbers start at 1: block 1 gives kNames[0] and command 33800, block 2 gives kNames[1]
  // and 33801. FALSE means there is no such block.
  g_pageViewHooks.userBlockName = [](int i, CString* name) -> BOOL {
    if (i < 1 || i > 2) return FALSE;
    *name = kNames[i - 1];
    return TRUE;
  };
  MakePage(RUNTIME_CLASS(CPlainPageView));
  page_->m_bActive = TRUE;
  page_->m_byViewKind = 3;
  RightClick(50, 50);
  ASSERT_EQ(seen_.size(), 1u);
  ASSERT_GE(seen_[0].texts.size(), 4u);
  EXPECT_EQ(seen_[0].texts[3], "加入自选板");
  EXPECT_EQ(seen_[0].blockTexts, (std::vector<std::string>{"我的板块", "观察"}));
  EXPECT_EQ(seen_[0].blockIds, (std::vector<UINT>{33800, 33801}));
  // Without the hook the popup keeps its place in the menu but has no command ids.
  g_pageViewHooks.userBlockName = nullptr;
  RightClick(50, 50);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[1].texts[3], "加入自选板");
  EXPECT_TRUE(seen_[1].blockIds.empty()) << "no blocks but the main one";
}

TEST_F(ContextMenus, ARightClickCancelsAnActiveDrawingToolAndOpensNoMenuAndAnInactivePageNone) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  page_->m_bActive = TRUE;
  page_->m_nDrawTool = 32921;
  page_->m_bToolBusy = 1;
  RightClick(50, 50);
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(page_->m_nDrawTool, 0);
  EXPECT_EQ(page_->m_bToolBusy, 0);
  // The first click has already cleared the tool, so only the inactive state can hold the menu
  // back here.
  page_->m_bActive = FALSE;
  RightClick(50, 50);
  EXPECT_TRUE(seen_.empty());
}
