// The context menu a right click opens on a page, chosen by the page's view kind, built in code.
#include "pages/base_page_view.h"
#include "pages/page_commands.h"
#include "platform/ui/menu.h"
#include "platform/ui/win_app.h"

namespace {

// A menu line: a command, a separator (text null), or a popup of the next lines up to kEnd.
struct MenuLine {
  UINT id;
  const char* text;
};
// These two ids mark structure and are not commands, so no real line may use them. AppendLines
// tests for them before it tests for a null text, because kPopupEnd also has a null text and would
// otherwise come out as a separator.
constexpr UINT kPopup = 0xFFFFFFFE;
constexpr UINT kEnd = 0xFFFFFFFF;
constexpr MenuLine kSeparator{0, nullptr};
constexpr MenuLine kPopupEnd{kEnd, nullptr};

constexpr UINT ID_EXPERT_INDICATOR = 33082;
constexpr UINT ID_SECOND_AXIS_INDICATOR = 33084;
constexpr UINT ID_NEWS_CARE = 35321;
constexpr UINT ID_NEWS_SUPPLEMENT = 33003;
constexpr UINT ID_ADD_TO_MAIN_BLOCK = 34934;
constexpr UINT ID_ADD_RELATIVE_FIRST = 34935;  // C1..C12, then 34947 the main contract
constexpr UINT ID_ADD_ALL_CONTRACTS = 34948;
// Block i of the user's watch-list blocks gets this base plus i, so block 1 is 33800 and the base
// itself belongs to no block.
constexpr UINT ID_ADD_TO_BLOCK_BASE = 33799;
constexpr UINT ID_NEW_BLANK_BLOCK = 34932;    // the frame's, 生成空白默认自选板   // + the watch-list block's number, from 1
constexpr UINT ID_SELECT_OPTION_MENU = 33169;
constexpr UINT ID_SELECT_COMB_MENU = 35407;
constexpr UINT ID_DAY_TREND = 33097;

// What every chart menu offers after its own lines.
const MenuLine kIndicatorLines[] = {
    {33093, "参数设置,颜色设置"},
    {33094, "删除专家指示"},
    {33095, "删除叠加指标/指示"},
    {ID_INDICATOR_OVERLAY, "指标叠加开关"},
    {35322, "查看图表数据"},
};

const MenuLine kRelativeLines[] = {
    {32961, "C1相对月连续图"}, {32962, "C2相对月连续图"}, {32963, "C3相对月连续图"},
    {32964, "C4相对月连续图"}, {32965, "C5相对月连续图"}, {32966, "C6相对月连续图"},
    {32967, "主力合约连续图"}, {32968, "该品种指数图"},
};

// 33029 is also among the ids AppendIndicatorChoice offers, so choosing 宝塔线 here or under 选择指标
// sends the same command.
const MenuLine kChartTypeLines[] = {
    {33078, "蜡烛线"}, {33079, "美国线"}, {33029, "宝塔线"}, {33081, "ＯＸ图"},
};

const MenuLine kChartLines[] = {
    {kPopup, "图幅"},
    {33085, "1 幅图"}, {33086, "2 幅图"}, {33087, "3 幅图"}, {33088, "4 幅图"},
    {33089, "5 幅图"}, {33090, "6 幅图"}, {33091, "7 幅图"}, {33092, "8 幅图"},
    kPopupEnd,
    {33098, "图表属性存为缺省"},
    {33099, "坐标反转"},
    {33100, "坐标反转恢复"},
};

// 价格复权, which only stock charts take (the update handler greys it elsewhere).
const MenuLine kPriceAdjustLines[] = {
    {kPopup, "价格复权"},
    {ID_PRICE_ADJUST_NONE, "还原"}, {ID_PRICE_ADJUST_NONE + 1, "向前"},
    {ID_PRICE_ADJUST_NONE + 2, "向后"}, {ID_PRICE_ADJUST_LAST, "高级"},
    kPopupEnd,
};

// An indicator's number is its id less 33007: 33008 asks the name hook for number 1 and 33034 for
// number 27.
constexpr UINT ID_CHOOSE_INDICATOR_FIRST = 33008;
constexpr UINT ID_CHOOSE_INDICATOR_LAST = 33034;

// 选择指标: the built-in indicators by number, named as the formula store names them.
void AppendIndicatorChoice(CMenu* menu) {
  // Builds the popup apart and hangs it on the menu at the end. 33029 to 33031 carry fixed names
  // and appear even without the name hook. Any other id whose name the hook cannot give is left
  // out, so the popup may have gaps in its ids.
  CMenu popup;
  popup.CreatePopupMenu();
  for (UINT id = ID_CHOOSE_INDICATOR_FIRST; id <= ID_CHOOSE_INDICATOR_LAST; ++id) {
    CString name;
    if (id == 33029) {
      name = "宝塔线";
    } else if (id == 33030) {
      name = "MA移动平均线";
    } else if (id == 33031) {
      name = "VOL成交持仓指标";
    } else if (g_pagePaneHooks.indicatorName == nullptr ||
               !g_pagePaneHooks.indicatorName(static_cast<int>(id - (ID_CHOOSE_INDICATOR_FIRST - 1)), &name)) {
      continue;
    }
    popup.AppendMenu(MF_STRING, id, name);
  }
  // Detach hands the handle to the parent menu. Without it the local CMenu would destroy the popup
  // on leaving the function, while the parent still showed it.
  menu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), "选择指标");
}

// The report page's own lines, after its watch-list lines.
const MenuLine kReportLines[] = {
    {35317, "大单字段显示/取消"},
    {35318, "复合字段显示/取消"},
    {35319, "复合字段关联设置"},
    kSeparator,
    {34998, "选为合约A(套利等)"},
    {34999, "选为合约B(套利等)"},
    kSeparator,
    {33170, "板块保存"},
    {34931, "板块另存"},
};

// BuildContextMenu inserts the 加入自选板 popup at position 3 of the menu that starts with these lines,
// just before 新建空白自选板. The lines from kPopup to its end count as one position, so adding or
// removing a top-level line above that point moves the place.
const MenuLine kWatchListLines[] = {
    {ID_ADD_TO_MAIN_BLOCK, "加入主自选板"},
    {ID_ADD_ALL_CONTRACTS, "全部合约加入主自选板"},
    {kPopup, "相对合约加入主自选板"},
    {ID_ADD_RELATIVE_FIRST + 0, "C1"}, {ID_ADD_RELATIVE_FIRST + 1, "C2"}, {ID_ADD_RELATIVE_FIRST + 2, "C3"},
    {ID_ADD_RELATIVE_FIRST + 3, "C4"}, {ID_ADD_RELATIVE_FIRST + 4, "C5"}, {ID_ADD_RELATIVE_FIRST + 5, "C6"},
    {ID_ADD_RELATIVE_FIRST + 6, "C7"}, {ID_ADD_RELATIVE_FIRST + 7, "C8"}, {ID_ADD_RELATIVE_FIRST + 8, "C9"},
    {ID_ADD_RELATIVE_FIRST + 9, "C10"}, {ID_ADD_RELATIVE_FIRST + 10, "C11"}, {ID_ADD_RELATIVE_FIRST + 11, "C12"},
    {ID_ADD_RELATIVE_FIRST + 12, "主力合约"},
    kPopupEnd,
    {ID_NEW_BLANK_BLOCK, "新建空白自选板"},
};

// Turns a table into menu items, with target switching between the menu and the popup being
// filled. One local popup serves the whole table, so popups may follow one another but not nest. A
// popup is attached when its kEnd line is reached; a table must close each one it opens, or its
// lines never show.
template <size_t N>
void AppendLines(CMenu* menu, const MenuLine (&lines)[N]) {
  CMenu* target = menu;
  CMenu popup;
  const char* popupText = nullptr;
  for (const MenuLine& line : lines) {
    if (line.id == kPopup) {
      popup.CreatePopupMenu();
      popupText = line.text;
      target = &popup;
    } else if (line.id == kEnd) {
      menu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), popupText);
      target = menu;
    } else if (line.text == nullptr) {
      target->AppendMenu(MF_SEPARATOR);
    } else {
      target->AppendMenu(MF_STRING, line.id, line.text);
    }
  }
}

// Whether the map chain of the target has a command handler for the id.
bool MapHandles(const CCmdTarget* target, UINT id) {
  // Walks from the target's own message map to its base maps and looks for a plain command entry
  // whose id range covers id. It tells that a handler exists, not that its update handler would
  // enable the command now. A null target handles nothing, which lets ShowContextMenu pass on a
  // missing owner.
  if (target == nullptr) return false;
  for (const AFX_MSGMAP* map = target->GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      if (e->nMessage == WM_COMMAND && e->pRegMessage == nullptr && e->nCode == CN_COMMAND && id >= e->nID &&
          id <= e->nLastID)
        return true;
    }
  }
  return false;
}

// Greys every command no one along the route would take, so an update handler alone decides
// the rest, as the menus of the frame do.
void GreyUnhandled(CMenu* menu, const CBasePageView* view, const CWnd* owner) {
  // Popups are entered by recursion and keep their own state, even when all their lines turn grey.
  // Id 0 is a separator. The rest stay enabled when the page, the owner window or the application
  // has a handler.
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    if (CMenu* sub = menu->GetSubMenu(i)) {
      GreyUnhandled(sub, view, owner);
      continue;
    }
    const UINT id = menu->GetMenuItemID(i);
    if (id == 0) continue;
    if (!MapHandles(view, id) && !MapHandles(owner, id) && !MapHandles(AfxGetApp(), id))
      menu->EnableMenuItem(i, MF_BYPOSITION | MF_GRAYED);
  }
}

}  // namespace

// The numbers returned are the keys of the switch in BuildContextMenu, so a new one needs a case
// there or it gets the default chart menu. View kinds not listed here share 120, which takes that
// default too.
UINT ContextMenuId(BYTE viewKind) {
  switch (viewKind) {
    case 1: return 209;
    case 2: return 238;
    case 3:
    case 4: return 253;
    case 5: return 303;
    case 6: return 323;
    case 7: return 322;
    case 24: return 351;
    case 25: return 353;
    default: return 120;
  }
}

// Expects a CMenu that holds no menu yet and creates the popup in it. FALSE means that creation
// failed; an unknown menuId still succeeds with the default lines.
BOOL BuildContextMenu(UINT menuId, CMenu* menu) {
  if (!menu->CreatePopupMenu()) return FALSE;
  switch (menuId) {
    case 209:
    case 322:
      AppendLines(menu, kRelativeLines);
      menu->AppendMenu(MF_SEPARATOR);
      AppendIndicatorChoice(menu);
      menu->AppendMenu(MF_STRING, ID_EXPERT_INDICATOR, "选择指标 专家指示");
      AppendLines(menu, kChartTypeLines);
      AppendLines(menu, kIndicatorLines);
      AppendLines(menu, kPriceAdjustLines);
      AppendLines(menu, kChartLines);
      break;
    case 238:
      menu->AppendMenu(MF_STRING, ID_EXPERT_INDICATOR, "选择指标 专家指示");
      menu->AppendMenu(MF_STRING, ID_SECOND_AXIS_INDICATOR, "第二坐标选择指标");
      menu->AppendMenu(MF_SEPARATOR);
      AppendLines(menu, kIndicatorLines);
      break;
    case 253: {
      AppendLines(menu, kWatchListLines);
      CMenu blocks;
      blocks.CreatePopupMenu();
      CString name;
      // Blocks are asked for by number from 1 until the hook has no name for one, so the numbers
      // must run without a gap. Without the hook the popup is still inserted, but empty.
      for (int i = 1; g_pageViewHooks.userBlockName != nullptr && g_pageViewHooks.userBlockName(i, &name); ++i)
        blocks.AppendMenu(MF_STRING, ID_ADD_TO_BLOCK_BASE + static_cast<UINT>(i), name);
      // After the watch-list lines the positions are 0 main block, 1 all contracts, 2 the
      // relative-contract popup and 3 the new blank block; the insertion pushes the last one to 4.
      menu->InsertMenu(3, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(blocks.Detach()), "加入自选板");
      menu->AppendMenu(MF_SEPARATOR);
      AppendLines(menu, kReportLines);
      break;
    }
    case 303:
      menu->AppendMenu(MF_STRING, ID_NEWS_CARE, "选择关注信息类别");
      menu->AppendMenu(MF_STRING, ID_NEWS_SUPPLEMENT, "信息标题补充");
      break;
    case 323:
      AppendIndicatorChoice(menu);
      menu->AppendMenu(MF_STRING, ID_EXPERT_INDICATOR, "选择指标 专家指示");
      AppendLines(menu, kIndicatorLines);
      AppendLines(menu, kPriceAdjustLines);
      AppendLines(menu, kChartLines);
      break;
    case 351:
    case 353:
      // The two menus differ in this first line alone. Unlike 253, they get no 加入自选板 popup.
      menu->AppendMenu(MF_STRING, menuId == 351 ? ID_SELECT_OPTION_MENU : ID_SELECT_COMB_MENU,
                       menuId == 351 ? "选为期权菜单" : "选为组合菜单");
      menu->AppendMenu(MF_SEPARATOR);
      AppendLines(menu, kWatchListLines);
      menu->AppendMenu(MF_SEPARATOR);
      AppendLines(menu, kReportLines);
      break;
    default:
      AppendIndicatorChoice(menu);
      menu->AppendMenu(MF_STRING, ID_EXPERT_INDICATOR, "选择指标 专家指示");
      menu->AppendMenu(MF_SEPARATOR);
      AppendLines(menu, kChartTypeLines);
      menu->AppendMenu(MF_SEPARATOR);
      AppendLines(menu, kIndicatorLines);
      menu->AppendMenu(MF_STRING, ID_DAY_TREND, "历史小分时图");
      AppendLines(menu, kPriceAdjustLines);
      AppendLines(menu, kChartLines);
      break;
  }
  return TRUE;
}

// The point arrives in client coordinates and is turned into screen coordinates, which
// TrackPopupMenu expects. Greying comes before tracking, since the menu must be in its final state
// when it opens. Without a main frame the page itself owns the menu and receives the commands.
void CBasePageView::ShowContextMenu(CPoint device) {
  CMenu menu;
  if (!BuildContextMenu(ContextMenuId(m_byViewKind), &menu)) return;
  CWnd* owner = PageMainFrame(this);
  GreyUnhandled(&menu, this, owner);
  ClientToScreen(&device);
  // The main window routes the commands to the active page, and its own commands stay its own.
  menu.TrackPopupMenu(TPM_RIGHTBUTTON, device.x, device.y, owner != nullptr ? owner : this);
}
