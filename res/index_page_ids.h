// The frame's index-page commands of 沪深大盘 and the page type each opens.
#pragma once

#include <cstdint>

#include "platform/afx/types.h"

constexpr UINT ID_INDEX_PAGE_SHSZ = 32895;  // 上证深证走势
constexpr UINT ID_INDEX_PAGE_SH_LEAD = 32780;  // F3
constexpr UINT ID_INDEX_PAGE_SZ_LEAD = 32806;  // F4
constexpr UINT ID_INDEX_PAGE_SH50 = 33154;

struct ST_IndexPageCommand {
  UINT id;
  uint16_t pageType;
};

// In the menu's order.
constexpr ST_IndexPageCommand kIndexPageCommands[] = {
    {32777, 16}, {32781, 17}, {32773, 21}, {32782, 18}, {32774, 22}, {32780, 19}, {32775, 23}, {32779, 20}, {32807, 30},
    {32809, 34}, {32808, 31}, {32810, 35}, {32806, 32}, {32811, 36}, {32802, 29}, {32805, 33}, {32895, 47}};
