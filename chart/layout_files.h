// The chart layout files: for each chart kind a default layout followed by the layouts stored per
// contract; read when the frame is created, written when it goes away if a chart changed them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t CHART_LAYOUT_SIZE = 1261;      // ST_ChartLayout
constexpr size_t COMP_LAYOUT_SLOT_SIZE = 1317;  // ST_CompLayoutSlot: 56-byte head and a layout
constexpr size_t CHART_LAYOUT_SLOT_SIZE = 1277;

enum ChartLayoutFile : int {
  LAYOUT_COMPARE,  // Zud.dat: the stored comparison analyses
  LAYOUT_KLINE,    // DudPanhou.dat
  LAYOUT_TICK,     // DudTick.dat
  LAYOUT_TREND,    // DudZoushi.dat
  LAYOUT_FILE_COUNT
};

struct ST_ChartLayoutStore {
  ST_ChartLayoutStore(const char* name, size_t size) : fileName(name), slotSize(size) {}

  const char* fileName;
  size_t slotSize;
  bool hasDefault = false;
  uint8_t defaultLayout[CHART_LAYOUT_SIZE] = {};
  std::vector<uint8_t> slots;  // whole slots of slotSize bytes
  bool dirty = false;          // set by the charts when they change the store

  size_t SlotCount() const { return slots.size() / slotSize; }
  uint8_t* Slot(size_t i) { return i < SlotCount() ? slots.data() + i * slotSize : nullptr; }
};

extern ST_ChartLayoutStore g_chartLayouts[LAYOUT_FILE_COUNT];

// Replaces each store by its file in the folder (ending with a separator). A missing file leaves the
// store empty; a file shorter than the default layout is refused whole and a cut last slot dropped,
// each logged once. Clears the dirty flags.
void LoadChartLayouts(const char* folder);
// Writes each dirty store whole (atomically) and clears its flag; false when a write failed.
bool SaveChartLayouts(const char* folder);
