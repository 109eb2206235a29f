// The records of the dynamic quote menus: what each dynamic command shows, the market categories
// of Menu.Cfg [Stock], and the titles of the report pages those commands open.
#pragma once

#include <cstdint>
#include <vector>

#include "core/market_records.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"

constexpr int DYNAMIC_MENU_FIRST = 34200;
constexpr int BLOCK_MENU_FIRST = 34800;
constexpr int MENU_BLOCK_ID_NONE = 10000;

struct ST_MenuItemRec {
  int id;
  int key;      // block id of the item or of its category list
  char kind;    // first character of the item's definition
  CString parameter;
  CString text;  // the menu text without its hot key
};

extern std::vector<ST_MenuItemRec> g_menuItemRecs;
extern CStringArray g_marketCatNames;
extern std::vector<uint8_t> g_marketCatCodes;

const ST_MenuItemRec* FindMenuItemRecById(int id);
// The category name of a market byte; code 1 without an entry is "沪深Ａ股".
CString GetMarketCatName(uint8_t code);
// The title of a report page from its descriptor's type, parameter and key; empty for other pages.
CString GetPageTitle(uint16_t type, int32_t param, const ST_ContractKey& key);
