// The market list of the wizard's range menu and the data-download page: Menu.Cfg [Stock] and
// [交易所] entries, in that order.
#pragma once

#include <cstdint>
#include <vector>

#pragma pack(push, 1)
struct ST_ExchangeItem {
  uint8_t value;  // market byte
  char name[16];  // at most 15 bytes, NUL-terminated, never a cut double-byte character
};
#pragma pack(pop)
static_assert(sizeof(ST_ExchangeItem) == 17);

extern std::vector<ST_ExchangeItem> g_exchangeItems;

// Replaces g_exchangeItems from the file; a missing file or section adds nothing. True when the
// file exists.
bool LoadExchangeItems(const char* menuCfg);
