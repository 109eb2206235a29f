/*
 * Holds the trade options as a fixed block of bytes and moves it from and to disk whole.
 */
#include "trade/ui/ta_base_cfg.h"

#include <cstdio>
#include <cstring>

#include "platform/afx/atomic_file.h"
#include "platform/afx/path.h"
#include "trade/session/trade_records.h"

uint8_t g_abTaBaseCfg[TA_BASE_CFG_SIZE] = {};

bool LoadTaBaseCfg(const char* path) {
  std::memset(g_abTaBaseCfg, 0, sizeof g_abTaBaseCfg);
  FILE* f = std::fopen(ResolvePath(path).c_str(), "rb");
  if (f == nullptr) return false;
  size_t n = std::fread(g_abTaBaseCfg, 1, sizeof g_abTaBaseCfg, f);
  std::fclose(f);
  // Only the bytes really read are normalised, so 5 becomes 1; a short file leaves the rest at 0.
  for (size_t i = 0; i < n; ++i)
    if (i != TA_BASE_CFG_FREE_BYTE && g_abTaBaseCfg[i] > 1) g_abTaBaseCfg[i] = 1;
  // With the option off, both grow-bys keep the values they had.
  if (g_abTaBaseCfg[TA_BASE_CFG_LARGE_ARRAYS]) {
    g_nOrderGrowBy = ORDER_GROW_BY_LARGE;
    g_nTradeGrowBy = TRADE_GROW_BY_LARGE;
  }
  return true;
}

bool SaveTaBaseCfg(const char* path) { return WriteFileAtomic(ResolvePath(path), g_abTaBaseCfg, sizeof g_abTaBaseCfg); }
