/*
 * Loads block ids and hot keys from two configuration files into parallel global arrays, and
 * answers lookups over these, the menu records and the market categories. Entries of paired arrays
 * belong together by index, so an addition to one needs its partner in the other. Lookups scan
 * from the front and the first match wins. DynamicPageOf turns a record's kind into a page
 * descriptor, and GetPageTitle reads such a descriptor's parameter back to choose the title.
 */
#include "core/menu_items.h"

#include <cstdlib>
#include <cstring>

#include "core/ini_helpers.h"
#include "core/page_types.h"
#include "core/quote_fields.h"
#include "platform/ui/answerer.h"

std::vector<ST_MenuItemRec> g_menuItemRecs;
CStringArray g_marketCatNames;
std::vector<uint8_t> g_marketCatCodes;
CStringArray g_blkIdNames;
std::vector<uint32_t> g_blkIds;
std::vector<uint32_t> g_hotKeyIds;
CStringArray g_hotKeyTexts;
CStringArray g_hotKeyMenuTexts;
int g_nNewBlkId = USER_BLOCK_ID_FIRST;
int g_nNewBlkIdAtLoad = USER_BLOCK_ID_FIRST;

namespace {

constexpr int32_t kKindShift = 8;
constexpr int32_t kKindCategory = 1;
constexpr int32_t kKindAllSecurities = 2;
constexpr uint8_t kAllAShares = 1;

struct RankingName {
  int32_t param;
  const char* name;
};
// 324-327 name no ranking of their own.
constexpr RankingName kRankingNames[] = {
    {320, "涨跌幅排名"},       {321, "成交价震幅排名"},         {322, "成交量排名"},
    {323, "成交量变化(量比)排名"}, {328, "资金流向排名"}, {329, "买卖量差(委比)排名"},
    {330, "综合指标排名"},
};

// DynamicPageOf packs low into the lower 16 bits of the page parameter and high into the upper 16;
// 0x8121 is positive as a 32-bit value, so no sign bits spill upwards.
struct KindPage {
  char kind;
  int32_t low;
  int32_t high;
  int16_t columnSet;
};
constexpr KindPage kRankingKinds[] = {
    {'r', 0x8121, FIELD_CHANGE_PERCENT, -1}, {'s', 0x8121, FIELD_AMPLITUDE, 9},     {'t', 0x8121, FIELD_VOLUME, -1},
    {'u', 0x8121, FIELD_VOLUME_RATIO, 11},   {'v', 0x8121, FIELD_AMOUNT, 10},        {'w', 0x8121, FIELD_ORDER_RATIO, 12},
};

}  // namespace

void LoadMenuIds(const char* blkIdSysCfg, const char* blkAttrCfg) {
  g_blkIdNames.RemoveAll();
  g_blkIds.clear();
  g_hotKeyIds.clear();
  g_hotKeyTexts.RemoveAll();
  g_hotKeyMenuTexts.RemoveAll();
  CStringArray names, values;
  ReadIniSectionKeys("BlkId", &names, blkIdSysCfg);
  ReadIniSectionValues("BlkId", &values, blkIdSysCfg);
  // Stopping at the shorter list keeps names and ids paired; a value that does not start with a
  // number becomes id 0.
  for (int i = 0; i < names.GetSize() && i < values.GetSize(); ++i) {
    g_blkIdNames.Add(names[i]);
    g_blkIds.push_back(static_cast<uint32_t>(std::strtoul(values[i], nullptr, 10)));
  }
  int next = USER_BLOCK_ID_FIRST;
  ReadIniInt("System", "NewBlkId", &next, blkAttrCfg, USER_BLOCK_ID_FIRST);
  // Both take the value read, so the second still holds it after the first moves on.
  g_nNewBlkId = g_nNewBlkIdAtLoad = next;
  CStringArray ids, words;
  ReadIniSectionKeys("HotKey", &ids, blkAttrCfg);
  ReadIniSectionValues("HotKey", &words, blkAttrCfg);
  for (int i = 0; i < ids.GetSize() && i < words.GetSize(); ++i) {
    const CString& value = words[i];
    const int space = value.Find(' ');
    g_hotKeyIds.push_back(static_cast<uint32_t>(std::strtoul(ids[i], nullptr, 10)));
    if (space < 0) {
      g_hotKeyTexts.Add(value);
      // The empty entry keeps the menu texts in step with the ids.
      g_hotKeyMenuTexts.Add(CString());
      continue;
    }
    g_hotKeyTexts.Add(value.Left(space));
    CString menuText = value.Mid(space + 1);
    // Without the trim a second blank would give an empty menu text: "Ctrl+A  Quote page" yields
    // "Ctrl+A" and "Quote", and the rest is dropped.
    menuText.TrimLeft();
    const int end = menuText.Find(' ');
    g_hotKeyMenuTexts.Add(end < 0 ? menuText : menuText.Left(end));
  }
}

// The two new-block-id counters keep their values until the next LoadMenuIds.
void FreeMenuItems() {
  g_menuItemRecs.clear();
  g_marketCatNames.RemoveAll();
  g_marketCatCodes.clear();
  g_blkIdNames.RemoveAll();
  g_blkIds.clear();
  g_hotKeyIds.clear();
  g_hotKeyTexts.RemoveAll();
  g_hotKeyMenuTexts.RemoveAll();
}

// The pointer leads into the vector, so it is valid only until records are added or cleared.
ST_MenuItemRec* FindMenuItemRec(int key) {
  for (ST_MenuItemRec& r : g_menuItemRecs)
    if (r.key == key) return &r;
  return nullptr;
}

const ST_MenuItemRec* FindMenuItemById(int id) {
  for (const ST_MenuItemRec& r : g_menuItemRecs)
    if (r.id == id) return &r;
  return nullptr;
}

int MenuKeyToCommand(int key) {
  // Key 0x40000058 is looked up as 0x58; without a match the caller gets its argument back with
  // the flag still set.
  const ST_MenuItemRec* r = FindMenuItemRec(static_cast<int>(static_cast<uint32_t>(key) & ~MENU_KEY_FLAG));
  return r != nullptr ? r->id : key;
}

int CommandToMenuKey(int id) {
  const ST_MenuItemRec* r = FindMenuItemById(id);
  return r != nullptr ? r->key : 0;
}

int FindBlockIdByName(const char* name) {
  for (int i = 0; i < g_blkIdNames.GetSize() && static_cast<size_t>(i) < g_blkIds.size(); ++i)
    if (g_blkIdNames[i] == name) return static_cast<int>(g_blkIds[static_cast<size_t>(i)]);
  AfxMessageBox(CString(kMenuBlockNameUnknown) + name, MB_OK);
  return MENU_BLOCK_ID_NONE;
}

int GetHotKeyText(uint32_t id, CString* text) {
  for (size_t i = 0; i < g_hotKeyIds.size() && static_cast<int>(i) < g_hotKeyTexts.GetSize(); ++i) {
    if (g_hotKeyIds[i] != id) continue;
    *text = g_hotKeyTexts[static_cast<int>(i)];
    return 1;
  }
  // On a miss *text keeps its earlier contents.
  return 0;
}

CString GetMarketCatName(uint8_t code) {
  for (size_t i = 0; i < g_marketCatCodes.size() && static_cast<int>(i) < g_marketCatNames.GetSize(); ++i)
    if (g_marketCatCodes[i] == code) return g_marketCatNames[static_cast<int>(i)];
  return code == kAllAShares ? CString("沪深Ａ股") : CString();
}

CString GetPageTitle(uint16_t type, int32_t param, const ST_ContractKey& key) {
  if (type == PAGE_RANKING) {
    CString title = GetMarketCatName(key.market);
    for (const RankingName& r : kRankingNames)
      if (r.param == param) title += r.name;
    // A parameter missing from the table leaves the category name alone as the title.
    return title;
  }
  if (type != PAGE_REPORT) return CString();
  // Bits 8 to 11 select the title: 0x8100 and 0x8121 give 1, a category name, while 0x8400 gives 4
  // and goes on to the record lookup.
  const int32_t kind = (param >> kKindShift) & 0x0F;
  if (kind == kKindCategory) return GetMarketCatName(key.market);
  if (kind == kKindAllSecurities) return CString("沪深全部证券");
  int32_t id = 0;
  // The first four code bytes hold the record's key as a binary integer; memcpy is used because
  // they are unaligned in the packed key.
  std::memcpy(&id, key.code, sizeof id);
  const ST_MenuItemRec* r = FindMenuItemRec(id);
  return r != nullptr ? r->text : CString();
}

bool DynamicPageOf(char kind, ST_DynamicPage* page) {
  // Everything up to 'Z' counts here, so digits, the blank and '(' open the same report as
  // capitals.
  if (kind <= 'Z' || (kind >= 'b' && kind <= 'f')) {
    *page = {PAGE_REPORT, 0x8400, -1, false};
    return true;
  }
  if (kind == 'm') {
    *page = {PAGE_REPORT, 0x8100, -1, true};
    return true;
  }
  if (kind == 'x') {
    *page = {PAGE_RANKING, 330, -1, true};
    return true;
  }
  for (const KindPage& k : kRankingKinds) {
    if (k.kind != kind) continue;
    *page = {PAGE_REPORT, k.low | (k.high << 16), k.columnSet, true};
    return true;
  }
  // Kinds such as 'a' end here with *page untouched.
  return false;
}
