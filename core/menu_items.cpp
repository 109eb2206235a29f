#include "core/menu_items.h"

#include <cstring>


std::vector<ST_MenuItemRec> g_menuItemRecs;
CStringArray g_marketCatNames;
std::vector<uint8_t> g_marketCatCodes;

namespace {

constexpr uint16_t kReportType = 114;
constexpr int32_t kKindShift = 8;
constexpr int32_t kKindCategory = 1;
constexpr int32_t kKindAllSecurities = 2;
constexpr uint8_t kAllAShares = 1;

}  // namespace

const ST_MenuItemRec* FindMenuItemRecById(int id) {
  for (const ST_MenuItemRec& r : g_menuItemRecs)
    if (r.id == id) return &r;
  return nullptr;
}

CString GetMarketCatName(uint8_t code) {
  for (size_t i = 0; i < g_marketCatCodes.size() && static_cast<int>(i) < g_marketCatNames.GetSize(); ++i)
    if (g_marketCatCodes[i] == code) return g_marketCatNames[static_cast<int>(i)];
  return code == kAllAShares ? CString("沪深Ａ股") : CString();
}

CString GetPageTitle(uint16_t type, int32_t param, const ST_ContractKey& key) {
  if (type != kReportType) return CString();
  const int32_t kind = (param >> kKindShift) & 0x0F;
  if (kind == kKindCategory) return GetMarketCatName(key.market);
  if (kind == kKindAllSecurities) return CString("沪深全部证券");
  int32_t id = 0;
  std::memcpy(&id, key.code, sizeof id);
  for (const ST_MenuItemRec& r : g_menuItemRecs)
    if (r.key == id) return r.text;
  return CString();
}
