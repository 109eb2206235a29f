// CMainFrame::BuildMenus and the commands of what it builds: the quote, ranking, watch-list, trade
// and colour-style menus from Menu.Cfg, BlkIdSys.cfg, BlkAttr.cfg and MenuTrade.Cfg, their
// records, and the wizard rows of the watch-list items, the hot keys and the shortcut codes.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/code_search_rows.h"
#include "core/common_utils.h"
#include "core/ini_helpers.h"
#include "core/frame_settings.h"
#include "core/menu_items.h"
#include "frame/main_frame.h"
#include "market/block_files.h"
#include "market/block_name_dlg.h"
#include "market/block_set_dlg.h"
#include "market/report_page_view.h"
#include "platform/afx/atomic_file.h"
#include "market/news_store.h"
#include "platform/afx/path.h"
#include "platform/afx/profile.h"
#include "platform/ui/answerer.h"
#include "platform/ui/menu.h"
#include "platform/ui/shell.h"
#include "res/block_ids.h"
#include "res/trade_bar_ids.h"
#include "trade/ui/order_programs.h"

namespace {

// Top-level positions; the order of the bar is what the hot-key editor and the news set-up rely on.
constexpr UINT kNewsMenuPosition = 1;
constexpr UINT kQuoteMenuPosition = 2;
constexpr UINT kRankMenuPosition = 4;
// Counted with the quote and ranking popups already in the bar, so the settings menu is fetched by
// this position after they are inserted.
constexpr int kSettingsMenuPosition = 6;
constexpr UINT kTradeMenuPosition = 7;
// 'T' sections and '@' subtrees nest no deeper than this.
constexpr size_t kMaxSectionDepth = 8;
constexpr int kWizardCommandColour = 5;

constexpr UINT ID_TRADE_VEZ = 35339;
constexpr UINT ID_QUICK_ORDER_VEZ = 33179;
constexpr UINT ID_QUICK_ORDER_EXTERNAL = 33180;
constexpr UINT ID_QUICK_ORDER_OFF = 33181;
constexpr UINT ID_FLASH_ORDER = 35337;

// The wizard's fixed shortcut codes, keyed 0x10000000 + 1263 + the code's number.
struct ShortcutCode {
  const char* code;
  const char* text;
};
constexpr ShortcutCode kShortcutCodes[] = {
    {"01", "成交明细"}, {"02", "分价表"}, {"05", "类型切换"}, {"06", "默认自选板"}, {"08", "周期切换"}, {"10", "个股资料"},
};
constexpr int32_t kShortcutKeyBase = 0x10000000 + 1263;

CString MenuTradeCfg() { return g_strAppDir + "MenuTrade.Cfg"; }

// strchr also finds the terminating null of its string, so '\0' has to be ruled out first.
bool IsPageKind(char c) { return c != '\0' && std::strchr("ABDFGJKLMNPXZbcdefm", c) != nullptr; }

// One build of menus from one file: the next command id and the sections being filled, which no
// entry may name again.
struct MenuBuild {
  // Points at the frame's own counter, so two builds that share it continue one run of ids.
  int* nextId;
  int lastId;
  // Borrowed from a CString, which must stay unchanged while the build runs.
  const char* file;
  CMenu* quote;
  // Works as a stack: EnterSection pushes a section, and the function that entered it pops it when
  // done.
  std::vector<CString> path;
};

// Each limit is logged the first time it refuses something in a run.
void LogLimitOnce(const char* what) {
  // Lives as long as the process, so rebuilding a menu does not repeat a message. The message text
  // itself is the key.
  static std::vector<std::string> logged;
  for (const std::string& s : logged)
    if (s == what) return;
  logged.emplace_back(what);
  WriteLog(what);
}

// On refusal neither the counter nor *id changes. lastId is inclusive and also tells which menu's
// limit to log.
bool TakeId(MenuBuild& b, int* id) {
  if (*b.nextId > b.lastId) {
    LogLimitOnce(b.lastId == BLOCK_MENU_LAST ? "watch-list menu: more blocks than ids 34800-34899; the rest are not shown"
                                             : "quote menus: more items than ids 34200-34799; the rest are not shown");
    return false;
  }
  *id = (*b.nextId)++;
  return true;
}

// True means the section was pushed and the caller must pop it; false pushes nothing. If A opens B
// and B names A again, A is still on the path and is refused, which ends the recursion. The same
// section may still appear twice side by side, as it is popped in between.
bool EnterSection(MenuBuild& b, const CString& section) {
  if (b.path.size() >= kMaxSectionDepth) {
    LogLimitOnce("menu sections nest deeper than 8; the deeper ones are left out");
    return false;
  }
  for (const CString& s : b.path) {
    if (s.CompareNoCase(section) == 0) {
      LogLimitOnce("a menu section names itself through its submenus; it is left out there");
      return false;
    }
  }
  b.path.push_back(section);
  return true;
}

CString WithHotKey(const CString& text, int key) {
  CString hot;
  // A result of 0 means the key has no hot key, and the text stays without a tab.
  if (GetHotKeyText(static_cast<uint32_t>(key), &hot) == 0) return text;
  return text + "\t" + hot;
}

void AddRecordItem(CMenu* menu, int id, int key, char kind, const CString& parameter, const CString& text,
                   const CString& shown) {
  menu->AppendMenu(MF_STRING, static_cast<UINT_PTR>(id), shown);
  // The record keeps the plain text while the menu shows the one with the hot key. Kind 'X' is
  // stored as 'Z', so later lookups see one kind for both.
  g_menuItemRecs.push_back({id, key, kind == 'X' ? 'Z' : kind, parameter, menu->GetSafeHmenu(), text});
}

// A new popup at the end of menu; the view stays valid while menu holds it.
CMenu* AppendPopup(CMenu* menu, const CString& text) {
  CMenu popup;
  popup.CreatePopupMenu();
  // Detach keeps the local object's destructor from destroying the menu; once appended, the parent
  // menu owns the handle.
  HMENU h = popup.Detach();
  menu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(h), text);
  return CMenu::FromHandle(h);
}

CMenu* InsertPopup(CMenu* bar, UINT position, const char* text) {
  CMenu popup;
  popup.CreatePopupMenu();
  HMENU h = popup.Detach();
  // By position, the popup goes in before the item now standing there, and the later ones move one
  // to the right.
  bar->InsertMenu(position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(h), text);
  return CMenu::FromHandle(h);
}

// Declared ahead because AddEntry and AddEntries call each other for nested sections.
void AddEntries(MenuBuild& b, CMenu* menu, const CString& section);

// The first character of the definition selects the entry: '-' a separator, '~' a second place for
// an existing item, 'T' a submenu, a page letter a command. Anything else, an empty definition
// included, adds nothing.
void AddEntry(MenuBuild& b, CMenu* menu, const CString& text, const CString& def) {
  const char kind = def.IsEmpty() ? '\0' : def[0];
  if (kind == '-') {
    menu->AppendMenu(MF_SEPARATOR);
  } else if (kind == '~') {
    // The alias reuses the id and shown text of an item already built, so both places give the
    // same command and no new id is taken. The item it names must therefore come earlier.
    const ST_MenuItemRec* rec = FindMenuItemRec(FindBlockIdByName(text));
    if (rec == nullptr) {
      AfxMessageBox(kMenuAliasUnknown, MB_OK);
      return;
    }
    CString shown;
    b.quote->GetMenuString(static_cast<UINT>(rec->id), shown, MF_BYCOMMAND);
    menu->AppendMenu(MF_STRING, static_cast<UINT_PTR>(rec->id), shown);
  } else if (kind == 'T') {
    // The section name ends at the first space: "Tabc 12" opens section abc.
    CString name = def.Mid(1);
    name.Trim();
    const int space = name.Find(' ');
    if (space >= 0) name = name.Left(space);
    AddEntries(b, AppendPopup(menu, text), name);
  } else if (IsPageKind(kind)) {
    const int space = def.Find(' ');
    // The parameter is what follows the first space, so "A1 23" gives kind 'A' and parameter "23".
    // A definition without a space is skipped.
    if (def.GetLength() < 2 || space < 1) return;
    const int key = FindBlockIdByName(text);
    int id = 0;
    // The key is tested before TakeId, so a skipped entry uses up no id.
    if (key > MENU_BLOCK_ID_NONE || !TakeId(b, &id)) return;
    AddRecordItem(menu, id, key, kind, def.Mid(space + 1), text, WithHotKey(text, key));
  }
}

void AddEntries(MenuBuild& b, CMenu* menu, const CString& section) {
  if (!EnterSection(b, section)) return;
  CStringArray names, defs;
  ReadIniSectionKeys(section, &names, b.file);
  ReadIniSectionValues(section, &defs, b.file);
  // Names and definitions are read separately and paired by index, so the shorter list sets the
  // end.
  for (int i = 0; i < names.GetSize() && i < defs.GetSize(); ++i) AddEntry(b, menu, names[i], defs[i]);
  b.path.pop_back();
}

// One item per market category, keyed from base; 'r' adds the whole A-share market after them.
void AddCategoryItems(MenuBuild& b, CMenu* menu, char kind, int base) {
  // Needs g_marketCatNames and g_marketCatCodes filled beforehand. Keys run on from base: with
  // base 100 and 4 categories they are 100 to 103, and the whole-market item of kind 'r' gets 104.
  const int n = g_marketCatNames.GetSize();
  for (int i = 0; i < n && static_cast<size_t>(i) < g_marketCatCodes.size(); ++i) {
    int id = 0;
    if (!TakeId(b, &id)) return;
    CString code;
    // The market code is kept as decimal text; DynamicMenuPage may turn it back into a number.
    code.Format("%d", g_marketCatCodes[static_cast<size_t>(i)]);
    AddRecordItem(menu, id, base + i, kind, code, g_marketCatNames[i], g_marketCatNames[i]);
  }
  if (kind != 'r') return;
  menu->AppendMenu(MF_SEPARATOR);
  int id = 0;
  if (TakeId(b, &id)) AddRecordItem(menu, id, base + n, kind, CString("1"), CString("沪深Ａ股"), CString("沪深Ａ股"));
}

// [ChkStkBlk] and its '@' sections; below the first level each subtree opens with its summary.
void AddBlockTree(MenuBuild& b, CMenu* menu, const CString& section, int depth) {
  if (!EnterSection(b, section)) return;
  CStringArray names, values;
  ReadIniSectionKeys(section, &names, b.file);
  ReadIniSectionValues(section, &values, b.file);
  for (int i = 0; i < names.GetSize() && i < values.GetSize(); ++i) {
    const CString& text = names[i];
    const CString& value = values[i];
    if (!value.IsEmpty() && value[0] == '@') {
      CMenu* popup = AppendPopup(menu, text);
      int id = 0;
      // Popups opened straight from the first section have depth 0 and get no summary; those
      // inside them do. The summary's key is the number after the '@', so "@1200" gives 1200.
      if (depth > 0 && TakeId(b, &id)) {
        AddRecordItem(popup, id, std::atoi(static_cast<const char*>(value) + 1), 'H', value, text + " 总汇",
                      text + " 总汇");
        popup->AppendMenu(MF_SEPARATOR);
      }
      // The value names the next section with its '@' included.
      AddBlockTree(b, popup, value, depth + 1);
      continue;
    }
    const int key = std::atoi(value);
    int id = 0;
    if (key <= MENU_BLOCK_ID_NONE && TakeId(b, &id)) AddRecordItem(menu, id, key, 'Z', value, text, WithHotKey(text, key));
  }
  b.path.pop_back();
}

// The text of a menu command for the wizard: cut at its tab when a hot key in ASCII follows.
CString CommandText(CMenu* bar, int command) {
  CString text;
  bar->GetMenuString(static_cast<UINT>(command), text, MF_BYCOMMAND);
  const int tab = text.Find('\t');
  // The cast matters: with a signed char, a byte of 0x80 or above would be negative and pass for
  // ASCII. Text after the tab that is not ASCII is kept as part of the command's name.
  if (tab >= 0 && tab + 1 < text.GetLength() && static_cast<unsigned char>(text[tab + 1]) < 0x80) text = text.Left(tab);
  return text;
}

void AddWizardRow(int32_t key, const char* col0, const char* col1, const char* col2) {
  ST_CodeSearchRow row{};
  row.key = key;
  SetRowText(row.text[0], col0, 30);
  SetRowText(row.text[1], col1, 30);
  SetRowText(row.text[2], col2, 30);
  row.colour = kWizardCommandColour;
  // The first row for a key wins. To replace a row, its key must be removed first, as
  // RebuildBlockMenu does.
  if (g_codeSearchRows.FindKey(key) < 0) g_codeSearchRows.Append(row);
}

}  // namespace

void CMainFrame::BuildMenus() {
  CMenu* bar = GetMenu();
  if (bar == nullptr) return;
  CString second;
  bar->GetMenuString(kNewsMenuPosition, second, MF_BYPOSITION);
  // The news set-up's menu keeps the positions below even while it has no items.
  if (second != "财经信息") InsertPopup(bar, kNewsMenuPosition, "财经信息");
  // Without this file none of the menus below is built, the trade and colour-style ones included.
  if (!std::filesystem::exists(ResolvePath(static_cast<const char*>(g_strMenuCfg)))) return;
  // Ids are handed out afresh below, so records from an earlier build would point at the wrong
  // commands.
  g_menuItemRecs.clear();
  g_marketCatNames.RemoveAll();
  g_marketCatCodes.clear();
  // Read before BuildTradeMenu, which chooses its items by it.
  m_bExternalTrade = GetPrivateProfileInt("System", "外挂", 0, g_strProfile) != 0;
  LoadMenuIds(g_strBlkIdSysCfg, g_strBlkAttrCfg);

  m_pQuoteMenu = InsertPopup(bar, kQuoteMenuPosition, "行情报价");
  m_nNextMenuId = DYNAMIC_MENU_FIRST;
  // Quote ids end just below the first watch-list id, so the watch-list can be renumbered later
  // without touching them.
  MenuBuild quote{&m_nNextMenuId, BLOCK_MENU_FIRST - 1, g_strMenuCfg, m_pQuoteMenu, {}};
  AddEntries(quote, m_pQuoteMenu, CString("报价菜单"));
  m_pBlockMenu = AppendPopup(m_pQuoteMenu, CString("自选板块"));
  FillBlockMenu();
  m_pQuoteMenu->AppendMenu(MF_SEPARATOR);
  m_pQuoteMenu->AppendMenu(MF_SEPARATOR);

  CStringArray names, codes;
  ReadIniSectionKeys("Stock", &names, g_strMenuCfg);
  ReadIniSectionValues("Stock", &codes, g_strMenuCfg);
  // The categories must be complete before the first AddCategoryItems call, since both the
  // category popup and the ranking popups are made from them.
  for (int i = 0; i < names.GetSize() && i < codes.GetSize(); ++i) {
    g_marketCatNames.Add(names[i]);
    g_marketCatCodes.push_back(static_cast<uint8_t>(std::atoi(codes[i])));
  }
  const CString listName("沪深分类股");
  CMenu* categories = AppendPopup(m_pQuoteMenu, listName);
  AddCategoryItems(quote, categories, 'm', FindBlockIdByName(listName));
  categories->AppendMenu(MF_SEPARATOR);
  AddEntries(quote, categories, CString("沪深可调"));

  // Reads another file but shares the counter, so its ids go on from where the quote items
  // stopped.
  MenuBuild blocks{&m_nNextMenuId, BLOCK_MENU_FIRST - 1, g_strBlkIdSysCfg, m_pQuoteMenu, {}};
  AddBlockTree(blocks, m_pQuoteMenu, CString("ChkStkBlk"), 0);

  m_pRankMenu = InsertPopup(bar, kRankMenuPosition, "沪深排行");
  CStringArray rankNames, rankWords;
  ReadIniSectionKeys("沪深排行", &rankNames, g_strMenuCfg);
  ReadIniSectionValues("沪深排行", &rankWords, g_strMenuCfg);
  for (int i = 0; i < rankNames.GetSize() && i < rankWords.GetSize(); ++i) {
    if (rankWords[i].IsEmpty()) continue;
    // A ranking value starting with '-' is a separator; otherwise its first letter is the kind
    // given to each category item in the popup.
    if (rankWords[i][0] == '-') {
      m_pRankMenu->AppendMenu(MF_SEPARATOR);
      continue;
    }
    CMenu* popup = AppendPopup(m_pRankMenu, rankNames[i]);
    // quote still holds the shared counter, which the block tree has moved on meanwhile, so no id
    // is given twice.
    AddCategoryItems(quote, popup, rankWords[i][0], FindBlockIdByName(rankNames[i]));
  }

  BuildTradeMenu(bar);
  BuildColorStyleMenu(bar);
  DrawMenuBar();
}

void CMainFrame::BuildTradeMenu(CMenu* bar) {
  m_pTradeMenu = InsertPopup(bar, kTradeMenuPosition, "交易");
  CMenu* m = m_pTradeMenu;
  m->AppendMenu(MF_STRING, ID_TRADE_VEZ, "朔禾vez");
  m->AppendMenu(MF_SEPARATOR);
  m->AppendMenu(MF_STRING, ID_QUICK_ORDER_VEZ, "双击买卖价调:1.朔禾vez");
  // The choices are numbered in their texts, so the "off" item is 3 with external trading and 2
  // without.
  if (m_bExternalTrade) {
    m->AppendMenu(MF_STRING, ID_QUICK_ORDER_EXTERNAL, "             2.外挂交易");
    m->AppendMenu(MF_STRING, ID_QUICK_ORDER_OFF, "             3.禁用");
  } else {
    m->AppendMenu(MF_STRING, ID_QUICK_ORDER_OFF, "             2.禁用");
  }
  m->AppendMenu(MF_SEPARATOR);
  m->AppendMenu(MF_STRING, ID_FLASH_ORDER, "启用闪电手");
  m->AppendMenu(MF_STRING, ID_IGNORE_ORDER_REFRESH, "忽略委托、成交刷新");
  if (m_bExternalTrade) m->AppendMenu(MF_STRING, ID_EXTERNAL_PROGRAM_SETUP, "外挂下单程序设置");
  m_arrTradeProgNames.RemoveAll();
  m_arrTradeProgPaths.RemoveAll();
  ReadIniSectionKeys("交易", &m_arrTradeProgNames, MenuTradeCfg());
  ReadIniSectionValues("交易", &m_arrTradeProgPaths, MenuTradeCfg());
  const int n = std::min(m_arrTradeProgNames.GetSize(), m_arrTradeProgPaths.GetSize());
  // With external trading the programs follow the setup item directly and need no separator of
  // their own.
  if (n > 0 && !m_bExternalTrade) m->AppendMenu(MF_SEPARATOR);
  AppendTradePrograms();
}

// Item i gets id DESKTOP_PROGRAM_FIRST + i, and OnDesktopProgram subtracts it again to index the
// lists. Programs past the id range get no item but stay in the lists, and so in the saved file.
void CMainFrame::AppendTradePrograms() {
  const int n = std::min(m_arrTradeProgNames.GetSize(), m_arrTradeProgPaths.GetSize());
  for (int i = 0; i < n; ++i) {
    if (DESKTOP_PROGRAM_FIRST + i > DESKTOP_PROGRAM_LAST) {
      LogLimitOnce("MenuTrade.Cfg: more than 11 programs; the rest are not shown");
      break;
    }
    m_pTradeMenu->AppendMenu(MF_STRING, static_cast<UINT_PTR>(DESKTOP_PROGRAM_FIRST + i), m_arrTradeProgNames[i]);
  }
}

void CMainFrame::OnExternalProgramSetup() {
  CStringArray names;
  CStringArray paths;
  // The dialog works on copies, so the current lists are still there to compare with afterwards.
  names.Copy(m_arrTradeProgNames);
  paths.Copy(m_arrTradeProgPaths);
  CDlgOrderPrograms dlg(&names, &paths, this);
  dlg.DoModal();
  const int before = m_arrTradeProgNames.GetSize();
  // Lengths are compared first; the loop then runs on equal lengths and cannot index past either
  // list.
  bool changed = names.GetSize() != before || paths.GetSize() != m_arrTradeProgPaths.GetSize();
  for (int i = 0; !changed && i < before; ++i) changed = names[i] != m_arrTradeProgNames[i] || paths[i] != m_arrTradeProgPaths[i];
  if (!changed || m_pTradeMenu == nullptr) return;
  // With the same number of programs, changed names are rewritten in place and the ids stand. With
  // another number, the old items are deleted by id and appended again below.
  if (names.GetSize() == before) {
    for (int i = 0; i < before && DESKTOP_PROGRAM_FIRST + i <= DESKTOP_PROGRAM_LAST; ++i) {
      const UINT id = static_cast<UINT>(DESKTOP_PROGRAM_FIRST + i);
      if (names[i] != m_arrTradeProgNames[i]) m_pTradeMenu->ModifyMenu(id, MF_BYCOMMAND | MF_STRING, id, names[i]);
    }
  } else {
    for (int i = 0; i < before && DESKTOP_PROGRAM_FIRST + i <= DESKTOP_PROGRAM_LAST; ++i)
      m_pTradeMenu->DeleteMenu(static_cast<UINT>(DESKTOP_PROGRAM_FIRST + i), MF_BYCOMMAND);
  }
  // The new lists must be in place before AppendTradePrograms, which reads them from the members.
  m_arrTradeProgNames.Copy(names);
  m_arrTradeProgPaths.Copy(paths);
  if (names.GetSize() != before) AppendTradePrograms();
  DrawMenuBar();
  // One key per program, name = path, in list order; the section is written whole.
  std::string lines;
  for (int i = 0; i < names.GetSize(); ++i) {
    // Entries are separated by nulls and the list ends with one more, as in "a=x", null, "b=y",
    // null, null. push_back is used because appending the literal "\0" would add nothing.
    lines += std::string(names[i]) + "=" + std::string(paths[i]);
    lines.push_back('\0');
  }
  lines.push_back('\0');
  const CString file = MenuTradeCfg();
  if (!WritePrivateProfileSection("交易", lines.c_str(), file, ProfileCreate::Allow)) WriteLog("MenuTrade.Cfg: the order programs could not be written");
}

void CMainFrame::BuildColorStyleMenu(CMenu* bar) {
  CMenu* settings = bar->GetSubMenu(kSettingsMenuPosition);
  // Checked before the popup is created, so nothing is left over when the bar has no submenu
  // there.
  if (settings == nullptr) return;
  CMenu popup;
  popup.CreatePopupMenu();
  CStringArray styles;
  ReadIniSectionKeys("颜色风格", &styles, g_strMenuCfg);
  m_nColorStyles = 0;
  for (int i = 0; i < styles.GetSize(); ++i) {
    if (COLOR_STYLE_FIRST + i > COLOR_STYLE_LAST) {
      LogLimitOnce("Menu.Cfg: more than 11 colour styles; the rest are not shown");
      break;
    }
    popup.AppendMenu(MF_STRING, static_cast<UINT_PTR>(COLOR_STYLE_FIRST + i), styles[i]);
    // Counts the styles shown, which may be fewer than the file lists.
    ++m_nColorStyles;
  }
  // The settings menu takes over the detached handle; without Detach the popup would be destroyed
  // on return.
  settings->InsertMenu(0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), "颜色风格");
}

void CMainFrame::FillBlockMenu() {
  if (m_pBlockMenu == nullptr) return;
  // Numbering starts over on each fill, so the old items and their records must be gone first.
  // Afterwards the counter stands one past the last id used, a bound DynamicMenuPage relies on.
  m_nNextBlockMenuId = BLOCK_MENU_FIRST;
  MenuBuild b{&m_nNextBlockMenuId, BLOCK_MENU_LAST, g_strBlkAttrCfg, m_pQuoteMenu, {}};
  CStringArray names, ids;
  ReadIniSectionKeys("UserBlock", &names, g_strBlkAttrCfg);
  ReadIniSectionValues("UserBlock", &ids, g_strBlkAttrCfg);
  for (int i = 0; i < names.GetSize() && i < ids.GetSize(); ++i) {
    int id = 0;
    // Once the range is used up no later block can get an id either, so the loop ends.
    if (!TakeId(b, &id)) break;
    const int key = std::atoi(ids[i]);
    AddRecordItem(m_pBlockMenu, id, key, 'Z', ids[i], names[i], WithHotKey(names[i], key));
  }
}

void CMainFrame::RebuildBlockMenu() {
  if (m_pBlockMenu == nullptr) return;
  // Old wizard rows go first, because AddWizardRow would keep a row whose key is already there and
  // the old name would stay.
  g_codeSearchRows.RemoveKeys(WIZKEY_COMMAND_BASE + BLOCK_MENU_FIRST, WIZKEY_COMMAND_BASE + BLOCK_MENU_LAST);
  // Runs backwards so that deleting an item does not shift those still to be visited. The id is
  // read before the deletion because the records are erased by it.
  for (int i = m_pBlockMenu->GetMenuItemCount() - 1; i >= 0; --i) {
    const UINT id = m_pBlockMenu->GetMenuItemID(i);
    m_pBlockMenu->DeleteMenu(static_cast<UINT>(i), MF_BYPOSITION);
    std::erase_if(g_menuItemRecs, [&](const ST_MenuItemRec& r) { return static_cast<UINT>(r.id) == id; });
  }
  FillBlockMenu();
  RegisterBlockCodes();
  DrawMenuBar();
}

void CMainFrame::OnNewBlankBlock() {
  CBlockNameDlg dlg(CString(), this);
  if (dlg.DoModal() != IDOK || dlg.m_strName.IsEmpty()) return;
  CStringArray names;
  ReadUserBlocks(&names, nullptr);
  // The name is checked before an id is taken, so a duplicate uses none up.
  for (int i = 0; i < names.GetSize(); ++i) {
    if (names[i] == dlg.m_strName) {
      MessageBox(kBlockNameTaken, nullptr, MB_OK);
      return;
    }
  }
  const int id = TakeNewBlockId();
  if (id == 0) {
    MessageBox(kNoFreeBlockId, nullptr, MB_OK);
    return;
  }
  const CString path = BlockFilePath(id);
  // The empty block file is written before the name is entered in the configuration, so a failed
  // write leaves no entry without a file.
  if (WriteBlockFile(nullptr, 0, path) != BlockWriteResult::kWritten) {
    MessageBox(WriteFailureText(static_cast<LPCSTR>(path), errno).c_str(), nullptr, MB_OK);
    return;
  }
  CString value;
  value.Format("%d", id);
  WriteIniString(kUserBlockSection, dlg.m_strName, value, g_strBlkAttrCfg);
  // The menu is filled from the configuration file, so the rebuild comes after the entry is
  // written.
  RebuildBlockMenu();
}

void CMainFrame::OnBlockSet(UINT nID) {
  // A reference to the slot itself, so the assignment at the end records the new dialog. While one
  // is recorded it is just shown again, whichever command came.
  CWnd*& open = m_pModeless[MODELESS_BLOCK];
  if (open != nullptr) {
    open->ShowWindow(SW_SHOW);
    return;
  }
  auto dlg = std::make_unique<CBlockSetDlg>(static_cast<BYTE>(nID == ID_BLOCK_SET_USER ? 1 : 0), this);
  // If creation fails the unique_ptr frees the dialog and the slot stays null; ownership is
  // released after success.
  if (!dlg->Create(IDD_BLOCK_SET, this)) return;
  dlg->ShowWindow(SW_SHOW);
  open = dlg.release();
}

void CMainFrame::ReloadBlockPages(int blockId) {
  // Views are asked for by rising index until the first null.
  for (int i = 0;; ++i) {
    CWnd* view = GetPageView(i);
    if (view == nullptr) return;
    auto* page = dynamic_cast<CReportPageView*>(view);
    // Views of other classes and report pages of the contract kind are passed over; the rest
    // reload when their menu item's key is this block's id.
    if (page == nullptr || (page->m_pageDesc.param & REPORT_KIND_MASK) == REPORT_KIND_CONTRACT) continue;
    const ST_MenuItemRec* item = page->MenuItem();
    if (item != nullptr && item->key == blockId) page->ReloadRows();
  }
}

void CMainFrame::RegisterBlockCodes() {
  if (m_pBlockMenu == nullptr) return;
  for (int i = 0; i < m_pBlockMenu->GetMenuItemCount(); ++i) {
    const UINT id = m_pBlockMenu->GetMenuItemID(i);
    // A separator reports id 0 and a popup 0xFFFFFFFF; neither is a command.
    if (id == 0 || id == 0xFFFFFFFF) continue;
    CString text;
    m_pBlockMenu->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
    // Takes apart what WithHotKey joined: the name before the tab, the hot key after it. Without a
    // tab the code column stays empty.
    const int tab = text.Find('\t');
    const CString name = tab < 0 ? text : text.Left(tab);
    const CString code = tab < 0 ? CString() : text.Mid(tab + 1);
    AddWizardRow(WIZKEY_COMMAND_BASE + static_cast<int32_t>(id), name, code, "自选板");
  }
}

void CMainFrame::RegisterHotKeyCodes() {
  CMenu* bar = GetMenu();
  if (bar == nullptr) return;
  for (size_t i = 0; i < g_hotKeyIds.size() && static_cast<int>(i) < g_hotKeyTexts.GetSize(); ++i) {
    const uint32_t hotId = g_hotKeyIds[i];
    const int command = MenuKeyToCommand(static_cast<int>(hotId));
    // Watch-list blocks are left out because RegisterBlockCodes makes their rows. A command of 0
    // means the hot key leads to no menu item.
    if (command == 0 || (hotId >= USER_BLOCK_ID_FIRST && hotId <= USER_BLOCK_ID_LAST)) continue;
    const CString& given = g_hotKeyMenuTexts[static_cast<int>(i)];
    const CString text = given.IsEmpty() ? CommandText(bar, command) : given;
    AddWizardRow(WIZKEY_COMMAND_BASE + command, g_hotKeyTexts[static_cast<int>(i)], "", text);
  }
  // atoi reads base ten, so "08" gives 8 and the key 0x10000000 + 1271.
  for (const ShortcutCode& s : kShortcutCodes) AddWizardRow(kShortcutKeyBase + std::atoi(s.code), s.code, "", s.text);
}

bool CMainFrame::DynamicMenuPage(UINT id, ST_PageDesc* out) const {
  const int c = static_cast<int>(id);
  // Accepts two runs of ids: the quote items up to m_nNextMenuId and the watch-list from
  // BLOCK_MENU_FIRST. The unused ids between them are refused.
  if (c < DYNAMIC_MENU_FIRST || c >= m_nNextBlockMenuId || (c >= m_nNextMenuId && c < BLOCK_MENU_FIRST)) return false;
  const ST_MenuItemRec* rec = FindMenuItemById(c);
  ST_DynamicPage page{};
  // Both failures return before *out is written, so the caller's page is then unchanged.
  if (rec == nullptr || !DynamicPageOf(rec->kind, &page)) return false;
  *out = FreshPageDesc();
  out->type = page.type;
  out->param = page.param;
  out->sidePanel = page.columnSet;
  // Some kinds carry their market in the record's parameter; the others keep that of the current
  // page.
  out->key.market = page.marketFromParameter ? static_cast<uint8_t>(std::atoi(rec->parameter)) : m_curPage.key.market;
  const int32_t key = rec->key;
  // The code field receives the key as a raw 32-bit integer, not as text.
  std::memcpy(out->key.code, &key, sizeof key);
  return true;
}

void CMainFrame::OnDynamicMenu(UINT id) {
  ST_PageDesc page;
  // The page is filled in apart, so an id that does not resolve leaves m_curPage as it was.
  if (!DynamicMenuPage(id, &page)) return;
  m_curPage = page;
  GoToPage(nullptr);
}

void CMainFrame::OnUpdateDynamicMenu(CCmdUI* pCmdUI) {
  ST_PageDesc page;
  // page has no value until DynamicMenuPage succeeds, so that test must stay first in the chain.
  pCmdUI->Enable(DynamicMenuPage(pCmdUI->m_nID, &page) && GetPageViewClass(&page) != nullptr && GetActiveView() != nullptr);
}

// "%DeskTop%\abc.lnk" becomes the desktop folder plus "\abc.lnk". Another word between the signs
// stands for a programs folder, the common one when commonFolder is set. A path without a closing
// '%' comes back unchanged.
CString CMainFrame::ResolveProgramPath(const CString& path, bool commonFolder) const {
  if (path.GetLength() >= 2 && path[0] == '%') {
    const int close = path.Find('%', 1);
    if (close > 0) {
      const CString word = path.Mid(1, close - 1);
      const CString rest = path.Mid(close + 1);
      const CString& folder = word == "DeskTop" ? m_strDesktopFolder
                              : commonFolder     ? m_strCommonProgramsFolder
                                                 : m_strProgramsFolder;
      // A separator is added when the rest does not begin with one.
      const bool joined = !rest.IsEmpty() && (rest[0] == '\\' || rest[0] == '/');
      return joined ? folder + rest : folder + "/" + rest;
    }
  }
  return path;
}

void CMainFrame::OnDesktopProgram(UINT id) {
  const int i = static_cast<int>(id) - DESKTOP_PROGRAM_FIRST;
  if (i < 0 || i >= m_arrTradeProgPaths.GetSize() || i >= m_arrTradeProgNames.GetSize()) return;
  const CString path = m_arrTradeProgPaths[i];
  if (path.GetLength() < 2) return;
  // True for a %word% path other than the desktop, the one case with a second folder to try.
  const bool inStartMenu = path[0] == '%' && path.Find('%', 1) > 0 && path.Mid(1, path.Find('%', 1) - 1) != "DeskTop";
  CString file = ResolveProgramPath(path, false);
  // The working folder is the one holding the program: up to the last separator before ".e".
  CString upper = file;
  upper.MakeUpper();
  // The search runs on the capitalised copy so that ".exe" and ".EXE" both match. For C:\abc\x.exe
  // the last backslash before the extension gives C:\abc.
  const int ext = upper.Find(".E");
  const int slash = (ext < 0 ? file : file.Left(ext)).ReverseFind('\\');
  const CString folder = slash > 0 ? file.Left(slash) : CString();
  INT_PTR result = ShellExecute(GetSafeHwnd(), "open", file, nullptr, folder.IsEmpty() ? nullptr : static_cast<LPCSTR>(folder),
                                SW_SHOWNORMAL);
  // ShellExecute reports failure with a value of 32 or less. The user's own programs folder was
  // tried first; now the common one is, and the message appears if that fails as well.
  if (result <= 32 && inStartMenu) {
    file = ResolveProgramPath(path, true);
    result = ShellExecute(GetSafeHwnd(), "open", file, nullptr, nullptr, SW_SHOWNORMAL);
  }
  if (result <= 32) MessageBox(m_arrTradeProgNames[i] + " 未安装!", nullptr, MB_OK);
}

void CMainFrame::SaveNewsAndBlockIds() {
  const uint32_t newsNum = NewsNumAtClose(g_dwNewsNum);
  // Written when the number has changed, and also whenever news titles are loaded.
  if (newsNum != g_dwNewsNum || g_pNewsTitles != nullptr) {
    g_dwNewsNum = newsNum;
    CString value;
    value.Format("%u", g_dwNewsNum);
    WriteIniString("System", "NewsNum", value, g_strProfile);
  }
  // A file that cannot be written stays as it was.
  if (g_pNewsTitles != nullptr) SaveNewsFile(static_cast<const char*>(g_strAppDir + "news.dat"));
  // Comes after the save above, which needs the titles still loaded.
  CloseNewsStore();
  // The configuration file is left alone when no new block id was taken since loading.
  if (g_nNewBlkId != g_nNewBlkIdAtLoad) {
    CString value;
    value.Format("%d", g_nNewBlkId);
    WriteIniString("System", "NewBlkId", value, g_strBlkAttrCfg);
  }
  FreeMenuItems();
}
