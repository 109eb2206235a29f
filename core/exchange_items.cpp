/*
 * Builds the market list from two sections of a menu file. Each key becomes an item's name and its
 * value the market byte; an entry whose value does not parse is skipped. Both sections append to
 * one list, which is emptied first.
 */
#include "core/exchange_items.h"

#include <cstdio>
#include <cstring>

#include "core/ini_helpers.h"
#include "platform/afx/cstring.h"

std::vector<ST_ExchangeItem> g_exchangeItems;

namespace {

// Copies at most 15 bytes of the name, stepping back over a lead byte the limit would split.
void CopyName(char dst[16], const CString& name) {
  const char* s = name;
  int n = 0;
  while (s[n] != 0) {
    int step = (static_cast<unsigned char>(s[n]) >= 0x81 && s[n + 1] != 0) ? 2 : 1;
    // After 14 single bytes a two-byte character would make 16, so the name ends at 14.
    if (n + step > 15) break;
    n += step;
  }
  std::memcpy(dst, s, static_cast<size_t>(n));
  dst[n] = 0;
}

void AddSection(const char* section, bool hex, const char* file) {
  CStringArray keys, values;
  ReadIniSectionKeys(section, &keys, file);
  ReadIniSectionValues(section, &values, file);
  for (int i = 0; i < keys.GetSize() && i < values.GetSize(); ++i) {
    unsigned value = 0;
    const char* v = values[i];
    if (hex) {
      char word[32];
      // Hexadecimal entries carry a word before the number: "abc 1F" gives 31, while a lone "1F"
      // is taken as the word and the entry is skipped.
      if (std::sscanf(v, "%31s%x", word, &value) != 2) continue;
    } else if (std::sscanf(v, "%u", &value) != 1) {
      continue;
    }
    ST_ExchangeItem item{};
    item.value = static_cast<uint8_t>(value);
    CopyName(item.name, keys[i]);
    g_exchangeItems.push_back(item);
  }
}

}  // namespace

bool LoadExchangeItems(const char* menuCfg) {
  g_exchangeItems.clear();
  FILE* f = std::fopen(menuCfg, "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  AddSection("Stock", false, menuCfg);
  AddSection("交易所", true, menuCfg);
  return true;
}
