// The records of the dynamic quote menus and the lookups over them: what each dynamic command
// shows, the block ids and hot keys of BlkIdSys.cfg and BlkAttr.cfg, the market categories of
// Menu.Cfg [Stock], and the titles of the pages those commands open.
#pragma once

#include <cstdint>
#include <vector>

#include "core/market_records.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/ui/menu.h"

constexpr int DYNAMIC_MENU_FIRST = 34200;   // quote, category and ranking items
constexpr int BLOCK_MENU_FIRST = 34800;     // watch-list items
constexpr int BLOCK_MENU_LAST = 34899;
constexpr int COLOR_STYLE_FIRST = 34900;    // the colour styles of 设置
constexpr int COLOR_STYLE_LAST = 34910;
constexpr int DESKTOP_PROGRAM_FIRST = 33900;  // the external programs of 交易
constexpr int DESKTOP_PROGRAM_LAST = 33910;
constexpr int MENU_BLOCK_ID_NONE = 10000;   // the key of a name BlkIdSys.cfg does not list
constexpr int USER_BLOCK_ID_FIRST = 5000;
constexpr int USER_BLOCK_ID_LAST = 5999;
constexpr uint32_t MENU_KEY_FLAG = 0x40000000;  // ignored by MenuKeyToCommand

// Block ids of the list items: a contract's options (88) and a variety's contracts and
// combinations (94); the wizard's ' ' and '(' fill their parameter.
constexpr int MENU_BLOCK_OPTIONS = 88;
constexpr int MENU_BLOCK_COMBINATIONS = 94;

struct ST_MenuItemRec {
  int id;             // the command
  int key;            // block id of the item or of its category list
  char kind;          // first character of the item's definition; 'X' is stored as 'Z'
  CString parameter;  // the definition after its first space
  HMENU owner;        // the popup holding the item
  CString text;       // the item's text without its hot key
};

extern std::vector<ST_MenuItemRec> g_menuItemRecs;  // in creation order
extern CStringArray g_marketCatNames;
extern std::vector<uint8_t> g_marketCatCodes;
extern CStringArray g_blkIdNames;
extern std::vector<uint32_t> g_blkIds;
extern std::vector<uint32_t> g_hotKeyIds;
extern CStringArray g_hotKeyTexts;
extern CStringArray g_hotKeyMenuTexts;  // empty where the entry names no menu text
extern int g_nNewBlkId;                 // the next id of a new user block
extern int g_nNewBlkIdAtLoad;

// BlkIdSys.cfg [BlkId], BlkAttr.cfg [HotKey] and [System] NewBlkId (5000 without one); earlier
// contents are dropped first.
void LoadMenuIds(const char* blkIdSysCfg, const char* blkAttrCfg);
// Drops every record, category, block id and hot key.
void FreeMenuItems();

ST_MenuItemRec* FindMenuItemRec(int key);
const ST_MenuItemRec* FindMenuItemById(int id);
// The command of the record with that key (MENU_KEY_FLAG ignored); the key itself without one.
int MenuKeyToCommand(int key);
// The key of the record with that command, 0 without one.
int CommandToMenuKey(int id);
// What a damaged Menu.Cfg is told with: a block name without an id (the name follows), and an
// alias that names no menu item.
inline constexpr char kMenuBlockNameUnknown[] = "菜单配置文件 Menu.Cfg 有误, 找不到板块名称: ";
inline constexpr char kMenuAliasUnknown[] = "菜单配置文件 Menu.Cfg 有误, 别名找不到菜单项!";
// The id of the first [BlkId] name equal to name; without one the message box names it and the
// result is MENU_BLOCK_ID_NONE.
int FindBlockIdByName(const char* name);
// 1 and the hot-key text of [HotKey] id into *text, else 0.
int GetHotKeyText(uint32_t id, CString* text);
// The category name of a market byte; code 1 without an entry is "沪深Ａ股".
CString GetMarketCatName(uint8_t code);
// The title of a report or ranking page from its descriptor's type, parameter and key; empty for
// other pages.
CString GetPageTitle(uint16_t type, int32_t param, const ST_ContractKey& key);

// What a dynamic command shows, from its record's kind; marketFromParameter says that the page
// key's market byte becomes the category code of the parameter.
struct ST_DynamicPage {
  uint16_t type;
  int32_t param;
  int16_t columnSet;
  bool marketFromParameter;
};
// FALSE for a kind that opens nothing.
bool DynamicPageOf(char kind, ST_DynamicPage* page);
