// TaBaseCfg.dat: the 27 trade option bytes the panel and its dialogs read.
#pragma once

#include <cstdint>

constexpr int TA_BASE_CFG_SIZE = 27;
constexpr int TA_BASE_CFG_FREE_BYTE = 21;    // holds any value; every other byte is 0 or 1
constexpr int TA_BASE_CFG_KEEP_ORDER_DLG = 11;  // the order window stays open after sending
constexpr int TA_BASE_CFG_LARGE_ARRAYS = 18;
constexpr const char* TA_BASE_CFG_FILE = "TaBaseCfg.dat";

extern uint8_t g_abTaBaseCfg[TA_BASE_CFG_SIZE];

// Zeroes the options, then reads at most 27 bytes of the file; a byte other than number 21 that is
// neither 0 nor 1 becomes 1; the performance option gives the large record grow-bys. A missing file
// leaves the options zero; false then.
bool LoadTaBaseCfg(const char* path);
// Writes the 27 bytes whole (no header), atomically; false when the file could not be written.
bool SaveTaBaseCfg(const char* path);
