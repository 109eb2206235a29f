/*
 * Keeps the chart layouts in memory as raw bytes, one store per chart kind, and moves them between
 * disk and charts. A chart opens through SelectLayout, which searches its store for a slot and
 * falls back to the store's default; the choice it gets back is handed to RememberLayout later,
 * which decides whether the current layout is new and where it goes. Changes only mark a store
 * dirty, and SaveChartLayouts writes the dirty ones. The slot functions refuse the comparison
 * store, whose records have another shape.
 */
#include "chart/layout_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "chart/bar_records.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/path.h"
#include "core/common_utils.h"

// Indexed by ChartLayoutFile, so the rows must keep the order of that enum.
ST_ChartLayoutStore g_chartLayouts[LAYOUT_FILE_COUNT] = {
    {"Zud.dat", COMP_LAYOUT_SLOT_SIZE},
    {"DudPanhou.dat", CHART_LAYOUT_SLOT_SIZE},
    {"DudTick.dat", CHART_LAYOUT_SLOT_SIZE},
    {"DudZoushi.dat", CHART_LAYOUT_SLOT_SIZE},
};

namespace {

void LoadOne(ST_ChartLayoutStore& s, const std::string& folder) {
  // The store is emptied before the file is read, so a missing or short file leaves nothing of an
  // earlier load behind.
  s.hasDefault = false;
  std::memset(s.defaultLayout, 0, sizeof s.defaultLayout);
  s.slots.clear();
  s.dirty = false;
  std::string bytes;
  if (!ReadWholeFile(ResolvePath(folder + s.fileName), bytes)) return;
  if (bytes.size() < CHART_LAYOUT_SIZE) {
    std::string line = std::string(s.fileName) + ": shorter than its default layout, not used";
    WriteLog(line.c_str());
    return;
  }
  std::memcpy(s.defaultLayout, bytes.data(), CHART_LAYOUT_SIZE);
  s.hasDefault = true;
  size_t rest = bytes.size() - CHART_LAYOUT_SIZE;
  // Rounds down to whole slots: with slots of 1277 bytes, 3000 bytes after the default keep 2554,
  // two slots, and drop 446.
  size_t whole = rest / s.slotSize * s.slotSize;
  if (whole != rest) {
    std::string line = std::string(s.fileName) + ": a cut layout at the end is dropped";
    WriteLog(line.c_str());
  }
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + CHART_LAYOUT_SIZE;
  s.slots.assign(p, p + whole);
}

}  // namespace

void LoadChartLayouts(const char* folder) {
  for (ST_ChartLayoutStore& s : g_chartLayouts) LoadOne(s, folder);
}

bool SaveChartLayouts(const char* folder) {
  bool ok = true;
  for (ST_ChartLayoutStore& s : g_chartLayouts) {
    if (!s.dirty) continue;
    // A store without a default writes zeros here. They keep the slots at their offset, and read
    // back as a layout of 0 panes, which counts as none.
    std::string bytes(reinterpret_cast<const char*>(s.defaultLayout), CHART_LAYOUT_SIZE);
    bytes.append(reinterpret_cast<const char*>(s.slots.data()), s.slots.size() / s.slotSize * s.slotSize);
    if (WriteFileAtomic(ResolvePath(std::string(folder) + s.fileName), bytes.data(), bytes.size())) {
      s.dirty = false;
    } else {
      // The flag stays set after a failed write, so the next call tries this store again; the
      // other stores are still written.
      ok = false;
    }
  }
  return ok;
}

const char* const kDefaultKLineIndicators[3] = {"MA", "VOL", "MACD"};
const char* const kDefaultTrendIndicators[3] = {"FenShiTu", "VOLFS", "MACD"};
const char* const kDefaultTickIndicators[3] = {"TICK", "VOLTICK", "MACD"};
const char* const kDefaultCompIndicators[3] = {"C.MA", "RATIO", "SPREAD"};

namespace {

constexpr BYTE kFlagsShareTick = 0x04;
constexpr BYTE kFlagsRelative = 0x02;

// Copies the slot out of the byte vector, so the result stays valid when the store grows. The
// index must be below SlotCount(), since Slot answers null beyond it.
ST_ChartLayoutSlot SlotAt(const ST_ChartLayoutStore& s, size_t i) {
  ST_ChartLayoutSlot slot;
  std::memcpy(&slot, s.Slot(i), sizeof slot);
  return slot;
}

// An index equal to SlotCount() appends one slot; a larger one is not allowed, as Slot would still
// answer null after the resize.
void PutSlot(ST_ChartLayoutStore& s, size_t i, const ST_ChartLayoutSlot& slot) {
  if (i == s.SlotCount()) s.slots.resize(s.slots.size() + sizeof slot);
  std::memcpy(s.Slot(i), &slot, sizeof slot);
}

ST_ChartLayout DefaultOf(const ST_ChartLayoutStore& s) {
  ST_ChartLayout layout;
  std::memcpy(&layout, s.defaultLayout, sizeof layout);
  return layout;
}

// Compares every byte, unused entries and the bytes behind a short name included. StoreLayout
// clears its output first so that equal charts do not differ in leftover bytes.
bool SameLayout(const ST_ChartLayout& a, const ST_ChartLayout& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The comparison store holds another record; only the stores of chart slots take these calls.
bool HoldsChartSlots(ChartLayoutFile store) {
  return store >= 0 && store < LAYOUT_FILE_COUNT && g_chartLayouts[store].slotSize == CHART_LAYOUT_SLOT_SIZE;
}

}  // namespace

ChartLayoutFile LayoutStoreFor(bool multiDayTrend, int period) {
  if (multiDayTrend) return LAYOUT_TREND;
  return period == PERIOD_TICK ? LAYOUT_TICK : LAYOUT_KLINE;
}

const char* CheckChartLayout(const ST_ChartLayout& layout) {
  if (layout.paneCount > kLayoutMaxPanes) return "more than 15 panes";
  for (int i = 0; i < layout.paneCount; ++i) {
    const float h = layout.heights[i];
    if (!std::isfinite(h) || h < 0 || h > 1) return "a pane height that is not a fraction";
  }
  for (const ST_ChartIndEntry& e : layout.entries) {
    // Entries after the first empty name are not part of the list, so their counts are not
    // checked.
    if (e.name[0] == '\0') break;
    if (e.paramCount > kLayoutMaxValues || e.colorCount > kLayoutMaxValues) return "more than 6 values in an entry";
  }
  return nullptr;
}

// For tick slots one shared bit is enough: flags 0x05 and 0x06 differ but both carry 0x04, so they
// match. With flags 0 only the low four bits of the market count: 0x11 and 0x21 match. Relative
// contracts compare the first four bytes of the key.
int LayoutClassDiffers(const ST_ChartLayoutSlot& slot, const ST_LayoutKey& key) {
  if (slot.period == 0) {
    const bool shared = (slot.chartFlags & kFlagsShareTick) && (key.chartFlags & kFlagsShareTick);
    return slot.chartFlags == key.chartFlags || shared ? 0 : 1;
  }
  if (slot.chartFlags != key.chartFlags) return 1;
  if (key.chartFlags == 0) return (slot.key.market & 0x0F) == (key.key.market & 0x0F) ? 0 : 1;
  if (!(key.chartFlags & kFlagsRelative)) return 0;
  return std::memcmp(&slot.key, &key.key, 4) == 0 ? 0 : 1;
}

int LayoutKeyDiffers(const ST_ChartLayoutSlot& slot, const ST_LayoutKey& key) {
  if (slot.period != 0 && slot.period != key.period) return 1;
  return LayoutClassDiffers(slot, key);
}

// The first pass wants the period as well, the second only the class. Within a pass the first
// usable slot in store order wins, and a slot refused by the check does not end the search.
ST_LayoutChoice FindLayout(ChartLayoutFile store, const ST_LayoutKey& key) {
  ST_LayoutChoice choice;
  if (!HoldsChartSlots(store)) return choice;
  const ST_ChartLayoutStore& s = g_chartLayouts[store];
  const auto take = [&](const ST_ChartLayout& layout, int slot, int match) {
    if (const char* why = CheckChartLayout(layout)) {
      std::string line = std::string(s.fileName) + ": a layout not used, " + why;
      WriteLog(line.c_str());
      return false;
    }
    // The choice is written only after the check has passed. A layout of 0 panes is still taken
    // with its slot and match, but hasLayout stays false.
    choice.hasLayout = layout.paneCount > 0;
    choice.layout = layout;
    choice.slot = slot;
    choice.match = match;
    return true;
  };
  for (int pass = 0; pass < 2; ++pass) {
    // A tick chart does not borrow from slots of other periods; it goes straight to the default.
    if (pass == 1 && key.period == 0) break;
    for (size_t i = 0; i < s.SlotCount(); ++i) {
      const ST_ChartLayoutSlot slot = SlotAt(s, i);
      const int differs = pass == 0 ? LayoutKeyDiffers(slot, key) : LayoutClassDiffers(slot, key);
      if (differs == 0 && take(slot.layout, static_cast<int>(i), pass == 0 ? LAYOUT_MATCH_EXACT : LAYOUT_MATCH_CLASS))
        return choice;
    }
  }
  if (!take(DefaultOf(s), LAYOUT_SLOT_DEFAULT, LAYOUT_MATCH_DEFAULT)) choice = ST_LayoutChoice();
  return choice;
}

ST_LayoutChoice SelectLayout(const ST_LayoutKey& key, bool multiDayTrend) {
  return FindLayout(LayoutStoreFor(multiDayTrend, key.period), key);
}

// paneHeights must hold at least as many heights as the clamped pane count. A pane of 276 in a
// client height of 600 is stored as 0.46, and a client height of 0 stores 0 for each pane.
void StoreLayout(ST_ChartLayout& out, const int* paneHeights, int paneCount, int clientHeight,
                 const std::vector<ST_ChartIndEntry>& entries) {
  std::memset(&out, 0, sizeof out);
  const int panes = std::clamp(paneCount, 0, kLayoutMaxPanes);
  out.paneCount = static_cast<uint8_t>(panes);
  for (int i = 0; i < panes; ++i)
    out.heights[i] = clientHeight > 0 ? static_cast<float>(paneHeights[i]) / static_cast<float>(clientHeight) : 0.0f;
  const size_t n = std::min<size_t>(entries.size(), kLayoutMaxEntries);
  std::copy(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(n), out.entries);
}

int GetLayoutSlot(ChartLayoutFile store, const ST_LayoutKey& key, const ST_ChartLayout& layout,
                  const ST_LayoutChoice& choice) {
  if (!HoldsChartSlots(store)) return -1;
  const ST_ChartLayoutStore& s = g_chartLayouts[store];
  const size_t count = s.SlotCount();
  if (choice.slot >= 0 && static_cast<size_t>(choice.slot) < count) {
    const ST_ChartLayoutSlot slot = SlotAt(s, static_cast<size_t>(choice.slot));
    // The class test is enough here: a layout borrowed from another period and left unchanged
    // needs no slot of its own.
    if (LayoutClassDiffers(slot, key) == 0 && SameLayout(slot.layout, layout)) return -1;
    // The layout was changed and the slot is the key's own, so it is overwritten in place. A
    // borrowed slot is left to its period and the search below finds another place.
    if (LayoutKeyDiffers(slot, key) == 0) return choice.slot;
  } else if (choice.slot == LAYOUT_SLOT_DEFAULT && SameLayout(DefaultOf(s), layout)) {
    return -1;
  }
  int oldest = -1;
  int32_t oldestTime = 0;
  for (size_t i = 0; i < count; ++i) {
    const ST_ChartLayoutSlot slot = SlotAt(s, i);
    if (LayoutKeyDiffers(slot, key) == 0) return static_cast<int>(i);
    // The strict comparison keeps the first of equal times: with last uses 50, 20 and 20, slot 1
    // is the one replaced. This matters only once the store holds 300 slots; until then a new one
    // is appended.
    if (oldest < 0 || slot.lastUse < oldestTime) {
      oldest = static_cast<int>(i);
      oldestTime = slot.lastUse;
    }
  }
  return count >= kLayoutStoreCapacity ? oldest : static_cast<int>(count);
}

int RememberLayout(ChartLayoutFile store, const ST_LayoutKey& key, const ST_LayoutChoice& choice,
                   const ST_ChartLayout& current, bool collapsed, int32_t now) {
  if (collapsed || !HoldsChartSlots(store)) return -1;
  ST_ChartLayoutStore& s = g_chartLayouts[store];
  if (!choice.hasLayout) {
    s.dirty = true;
    // Only a default without panes is filled from the chart. If there is one by now, the layout
    // goes on to a slot, unless GetLayoutSlot finds it unchanged.
    if (DefaultOf(s).paneCount == 0) {
      SaveLayoutAsDefault(store, current);
      return -1;
    }
  }
  const int index = GetLayoutSlot(store, key, current, choice);
  if (index < 0) return -1;
  // The whole record is rebuilt, so a slot taken over from another key keeps nothing of it.
  ST_ChartLayoutSlot slot{};
  slot.key = key.key;
  slot.chartFlags = key.chartFlags;
  slot.period = key.period;
  slot.lastUse = now;
  slot.layout = current;
  PutSlot(s, static_cast<size_t>(index), slot);
  s.dirty = true;
  return index;
}

void SaveLayoutAsDefault(ChartLayoutFile store, const ST_ChartLayout& layout) {
  // The comparison store is allowed here, unlike in the slot functions, because the default has
  // the same size in every store.
  if (store < 0 || store >= LAYOUT_FILE_COUNT) return;
  ST_ChartLayoutStore& s = g_chartLayouts[store];
  std::memcpy(s.defaultLayout, &layout, sizeof layout);
  s.hasDefault = true;
  s.dirty = true;
}

ST_ChartLayout DefaultKLineLayout() {
  ST_ChartLayout l{};
  // The fractions add up to 1, so the four panes fill the client height.
  const float heights[] = {0.46f, 0.18f, 0.18f, 0.18f};
  const char* names[] = {"MA", "VOL", "MACD", "KDJ"};
  l.paneCount = 4;
  for (int i = 0; i < 4; ++i) {
    l.heights[i] = heights[i];
    std::strncpy(l.entries[i].name, names[i], kLayoutNameSize);
    l.entries[i].pane = static_cast<uint8_t>(i);
  }
  return l;
}
