#include "chart/layout_files.h"

#include <cstring>
#include <string>

#include "platform/afx/atomic_file.h"
#include "platform/afx/path.h"
#include "core/common_utils.h"

ST_ChartLayoutStore g_chartLayouts[LAYOUT_FILE_COUNT] = {
    {"Zud.dat", COMP_LAYOUT_SLOT_SIZE},
    {"DudPanhou.dat", CHART_LAYOUT_SLOT_SIZE},
    {"DudTick.dat", CHART_LAYOUT_SLOT_SIZE},
    {"DudZoushi.dat", CHART_LAYOUT_SLOT_SIZE},
};

namespace {

void LoadOne(ST_ChartLayoutStore& s, const std::string& folder) {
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
    std::string bytes(reinterpret_cast<const char*>(s.defaultLayout), CHART_LAYOUT_SIZE);
    bytes.append(reinterpret_cast<const char*>(s.slots.data()), s.slots.size() / s.slotSize * s.slotSize);
    if (WriteFileAtomic(ResolvePath(std::string(folder) + s.fileName), bytes.data(), bytes.size())) {
      s.dirty = false;
    } else {
      ok = false;
    }
  }
  return ok;
}
