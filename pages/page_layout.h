// The records of a page's layout grid: one line per column and per row, one cell per pane place.
#pragma once

#include <cstdint>

constexpr int LAYOUT_FILL = 0x100;      // takes what the other lines leave; first or last only
constexpr int LAYOUT_SPLITTER = 0x200;  // a splitter is drawn at the leading edge
constexpr int LAYOUT_PERCENT = 0x400;   // the low byte is a percentage of the client (above 100: 0)
constexpr int LAYOUT_PERCENT_MASK = 0xFF;

constexpr int LAYOUT_CELL = 0x01;        // every cell
constexpr int LAYOUT_CHART_CELL = 0x02;  // cells of chart layouts

constexpr int LAYOUT_ROW_SPLITTER_BASE = 1000;  // splitter numbers: i for columns, 1000 + j for rows
constexpr int LAYOUT_SPLITTER_HALF = 2;         // a splitter reaches this far to either side
constexpr int LAYOUT_MAX_CHART_ROWS = 12;
constexpr int LAYOUT_PANEL_MIN_CLIENT = 600;    // the side panel shows itself from this width

// Side-panel state of the page descriptor.
constexpr int16_t SIDE_PANEL_UNDECIDED = -1;
constexpr int16_t SIDE_PANEL_SHOWN = -2;
constexpr int16_t SIDE_PANEL_HIDDEN = -3;

constexpr unsigned ID_TOGGLE_SIDE_PANEL = 35003;

#pragma pack(push, 1)
struct ST_LayoutLine {
  int32_t flags;
  int32_t size;
  int32_t min;
  float proportion;  // rows: share of the client height; 0 uses the percentage
};
static_assert(sizeof(ST_LayoutLine) == 16);

struct ST_LayoutCell {
  int32_t reserved;
  int32_t flags;
  int32_t col;
  int32_t row;
  int32_t colSpan;
  int32_t rowSpan;
};
static_assert(sizeof(ST_LayoutCell) == 24);
#pragma pack(pop)
