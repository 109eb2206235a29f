// The chart layout files: for each chart kind a default layout followed by the layouts stored per
// contract; read when the frame is created, written when it goes away if a chart changed them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/market_records.h"

constexpr int kLayoutMaxPanes = 15;
constexpr int kLayoutMaxEntries = 20;
constexpr int kLayoutMaxValues = 6;  // parameters and colours of one entry
constexpr size_t kLayoutNameSize = 9;

#pragma pack(push, 1)
// One indicator of a stored chart layout. Counts of 0: the formula's own parameters, the scheme's
// colours.
struct ST_ChartIndEntry {
  char name[kLayoutNameSize];  // the first 9 bytes of the name, not terminated when it has 9 or more
  uint8_t pane;                // pane number; IND_ENTRY_SECOND_AXIS for the pane's second-axis indicator
  uint8_t paramCount;
  float params[kLayoutMaxValues];
  uint8_t colorCount;
  int32_t colors[kLayoutMaxValues];  // COLORREF, -1: the scheme's colour
};
static_assert(sizeof(ST_ChartIndEntry) == 60);

// The arrangement of a chart: panes, their heights as fractions of the view's client height, and
// the indicators in pane order (the list ends at the first empty name).
struct ST_ChartLayout {
  uint8_t paneCount;  // 0 = no layout
  float heights[kLayoutMaxPanes];
  ST_ChartIndEntry entries[kLayoutMaxEntries];
};
static_assert(sizeof(ST_ChartLayout) == 1261);

// A remembered layout of a K-line, multi-day or tick chart and the key it was stored for.
struct ST_ChartLayoutSlot {
  ST_ContractKey key;
  uint8_t chartFlags;
  uint8_t period;
  int32_t lastUse;  // the program clock when stored
  ST_ChartLayout layout;
};
static_assert(sizeof(ST_ChartLayoutSlot) == 1277);
#pragma pack(pop)

constexpr size_t CHART_LAYOUT_SIZE = sizeof(ST_ChartLayout);
constexpr size_t COMP_LAYOUT_SLOT_SIZE = 1317;  // ST_CompLayoutSlot: 56-byte head and a layout
constexpr size_t CHART_LAYOUT_SLOT_SIZE = sizeof(ST_ChartLayoutSlot);
constexpr size_t kLayoutStoreCapacity = 300;
constexpr uint8_t IND_ENTRY_SECOND_AXIS = 0x80;
constexpr int IND_ENTRY_MAX = kLayoutMaxEntries;  // entries of one layout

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
  const uint8_t* Slot(size_t i) const { return i < SlotCount() ? slots.data() + i * slotSize : nullptr; }
};

extern ST_ChartLayoutStore g_chartLayouts[LAYOUT_FILE_COUNT];

// Replaces each store by its file in the folder (ending with a separator). A missing file leaves the
// store empty; a file shorter than the default layout is refused whole and a cut last slot dropped,
// each logged once. Clears the dirty flags.
void LoadChartLayouts(const char* folder);
// Writes each dirty store whole (atomically) and clears its flag; false when a write failed.
bool SaveChartLayouts(const char* folder);

// What a chart is laid out for: its contract, chart flags and period.
struct ST_LayoutKey {
  ST_ContractKey key;
  uint8_t chartFlags;
  uint8_t period;
};

// The view's hold on its layout: a copy of it (a store moves its slots as it grows), its slot
// (LAYOUT_SLOT_DEFAULT for the class default) and how it matched.
constexpr int LAYOUT_SLOT_DEFAULT = -2;
enum LayoutMatch : int { LAYOUT_MATCH_EXACT = 0, LAYOUT_MATCH_CLASS = 1, LAYOUT_MATCH_DEFAULT = 4 };
struct ST_LayoutChoice {
  bool hasLayout = false;
  ST_ChartLayout layout{};
  int slot = LAYOUT_SLOT_DEFAULT;
  int match = LAYOUT_MATCH_DEFAULT;
};

// The indicators a chart of each class shows when it has no layout.
extern const char* const kDefaultKLineIndicators[3];
extern const char* const kDefaultTrendIndicators[3];
extern const char* const kDefaultTickIndicators[3];
extern const char* const kDefaultCompIndicators[3];

// The store of a chart: multi-day trends theirs, period 0 the tick store, all others the K-line store.
ChartLayoutFile LayoutStoreFor(bool multiDayTrend, int period);

// Why a layout from a file cannot build panes (too many panes, a height that is not a fraction, a
// count above 6), or null when it can.
const char* CheckChartLayout(const ST_ChartLayout& layout);

// 0 when a slot serves the key: tick slots by flag class, stocks by market category, relative futures
// by variety, other futures by flags; the class test leaves out the period.
int LayoutKeyDiffers(const ST_ChartLayoutSlot& slot, const ST_LayoutKey& key);
int LayoutClassDiffers(const ST_ChartLayoutSlot& slot, const ST_LayoutKey& key);

// The layout for the key: an exact slot, else (periods other than 0) one of the same class, else
// the class default. Layouts that fail CheckChartLayout count as none; a default with no panes too.
ST_LayoutChoice FindLayout(ChartLayoutFile store, const ST_LayoutKey& key);
// The layout of a chart about to open in a view.
ST_LayoutChoice SelectLayout(const ST_LayoutKey& key, bool multiDayTrend);

// Fills a layout from the panes: their heights over the client height and their indicators, at most
// 20 and at most 15 panes.
void StoreLayout(ST_ChartLayout& out, const int* paneHeights, int paneCount, int clientHeight,
                 const std::vector<ST_ChartIndEntry>& entries);

// The index of the slot the layout should go into for the view's choice (one past the slots: a new
// one), or -1 when nothing changed.
int GetLayoutSlot(ChartLayoutFile store, const ST_LayoutKey& key, const ST_ChartLayout& layout,
                                  const ST_LayoutChoice& choice);

// Remembers the chart's current layout when its view closes or its period or contract changes: a view
// without a layout makes it the class default when there is none; otherwise it goes into the key's
// slot, stamped with now. Nothing while a pane has no height. The slot index, or -1.
int RememberLayout(ChartLayoutFile store, const ST_LayoutKey& key, const ST_LayoutChoice& choice,
                   const ST_ChartLayout& current, bool collapsed, int32_t now);

// Command 33098: the layout becomes the class default.
void SaveLayoutAsDefault(ChartLayoutFile store, const ST_ChartLayout& layout);

// The default K-line layout of dist/: the main pane with MA, then VOL, MACD and KDJ.
ST_ChartLayout DefaultKLineLayout();
