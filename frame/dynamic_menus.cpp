// CMainFrame::BuildMenus: the quote menu "行情报价" with the market categories of Menu.Cfg [Stock]
// in "沪深分类股", and the commands of its items.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/app_paths.h"
#include "core/ini_helpers.h"
#include "core/menu_items.h"
#include "frame/main_frame.h"
#include "platform/afx/path.h"
#include "platform/ui/answerer.h"
#include "platform/ui/menu.h"

namespace {

constexpr UINT kQuoteMenuPosition = 2;
constexpr int32_t kCategoryParam = 0x8100;

// The id of a block or list name in BlkIdSys.cfg [BlkId]; MENU_BLOCK_ID_NONE with the message when none.
int FindBlockIdByName(const CString& name) {
  CString value;
  if (ReadIniString("BlkId", name, &value, g_strBlkIdSysCfg) > 0) return std::atoi(value);
  AfxMessageBox(CString("Menu Init2 Fail! Not found BlkID By BlkName: ") + name, MB_OK);
  return MENU_BLOCK_ID_NONE;
}

}  // namespace

void CMainFrame::BuildMenus() {
  CMenu* bar = GetMenu();
  if (bar == nullptr || !std::filesystem::exists(ResolvePath(static_cast<const char*>(g_strMenuCfg)))) return;
  g_menuItemRecs.clear();
  g_marketCatNames.RemoveAll();
  g_marketCatCodes.clear();
  m_nNextMenuId = DYNAMIC_MENU_FIRST;

  CMenu quote, categories;
  quote.CreatePopupMenu();
  categories.CreatePopupMenu();
  CStringArray names, codes;
  ReadIniSectionKeys("Stock", &names, g_strMenuCfg);
  ReadIniSectionValues("Stock", &codes, g_strMenuCfg);
  const CString listName("沪深分类股");
  const int base = FindBlockIdByName(listName);
  for (int i = 0; i < names.GetSize() && i < codes.GetSize(); ++i) {
    g_marketCatNames.Add(names[i]);
    g_marketCatCodes.push_back(static_cast<uint8_t>(std::atoi(codes[i])));
    categories.AppendMenu(MF_STRING, static_cast<UINT_PTR>(m_nNextMenuId), names[i]);
    g_menuItemRecs.push_back({m_nNextMenuId, base + i, 'm', codes[i], names[i]});
    ++m_nNextMenuId;
  }
  quote.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(categories.Detach()), listName);
  bar->InsertMenu(kQuoteMenuPosition, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(quote.Detach()), "行情报价");
  DrawMenuBar();
}

void CMainFrame::OnDynamicMenu(UINT id) {
  const int c = static_cast<int>(id);
  if (c < DYNAMIC_MENU_FIRST || c >= m_nNextMenuId) return;
  const ST_MenuItemRec* rec = FindMenuItemRecById(c);
  if (rec == nullptr || rec->kind != 'm') return;
  m_curPage = FreshPageDesc();
  m_curPage.type = PAGE_REPORT;
  m_curPage.sidePanel = -1;
  m_curPage.param = kCategoryParam;
  m_curPage.key.market = static_cast<uint8_t>(std::atoi(rec->parameter));
  const int32_t key = rec->key;
  std::memcpy(m_curPage.key.code, &key, sizeof key);
  GoToPage(nullptr);
}
