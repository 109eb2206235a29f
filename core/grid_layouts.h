// The column order and widths of the seven trade query lists between runs (GridColInfo.dat).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int GRID_LAYOUT_SLOTS = 7;
// More columns than any trade list has; a block claiming more is damaged.
constexpr uint32_t GRID_LAYOUT_COLUMNS_MAX = 64;
constexpr uint32_t GRID_LAYOUT_SIGNATURE = 0xE13AB6C4;

// Slot i: the logical column at each display position, and the width of each logical column; both
// of the list's column count, or empty.
extern std::vector<uint32_t> g_gridLayoutOrder[GRID_LAYOUT_SLOTS];
extern std::vector<uint32_t> g_gridLayoutWidths[GRID_LAYOUT_SLOTS];
extern uint8_t g_gridLayoutModified[GRID_LAYOUT_SLOTS];

// Why a block at `offset` of the file is refused; NULL when it is sound. *next gets the next block.
const char* CheckGridLayoutBlock(const uint8_t* data, size_t size, size_t offset, size_t* next);

// Fills the slots in order up to the first refused block; the others stay empty.
void LoadGridLayouts(const std::string& path);
// Writes all seven blocks, only when a slot was modified; false when the write failed.
bool SaveGridLayouts(const std::string& path);
