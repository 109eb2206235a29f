/*
 * Keeps a list of panel widths in memory, with one entry per kind of market, and reads and writes
 * it as a file of packed records. SameMarketKind decides which entry a key belongs to, and both
 * FindPanelWidth and LoadPanelWidths rely on it to keep a kind from being entered twice. Loading
 * replaces the list; saving writes it whole.
 */
#include "pages/panel_widths.h"

#include <cstring>
#include <utility>

#include "platform/afx/atomic_file.h"
#include "platform/afx/path.h"

CPanelWidthArray g_panelWidths;
bool g_bPanelWidthsChanged = false;

namespace {

bool InRange(uint8_t m, uint8_t first, uint8_t last) { return m >= first && m <= last; }

bool UsableWidth(int32_t w) { return w > PANEL_WIDTH_MIN_EXCLUSIVE && w <= PANEL_WIDTH_MAX; }

}  // namespace

int SameMarketKind(uint8_t a, uint8_t b) {
  if (a < '0' && b < '0') return (a & 0x0F) == (b & 0x0F) ? 0 : 1;
  for (const auto& [first, last] : {std::pair<uint8_t, uint8_t>{'0', '?'}, {'P', 'S'}, {'`', 'd'}})
    if (InRange(a, first, last) && InRange(b, first, last)) return 0;
  return a == b ? 0 : 1;
}

// Neither checks the width nor sets g_bPanelWidthsChanged. The pointer goes into the vector, so a
// later append may invalidate it.
ST_PanelWidth* FindPanelWidth(const ST_ContractKey* key, int width) {
  for (ST_PanelWidth& e : g_panelWidths) {
    if (SameMarketKind(e.key.market, key->market) != 0) continue;
    if (width != -1) e.width = width;
    return &e;
  }
  if (width == -1) return nullptr;
  g_panelWidths.push_back(ST_PanelWidth{*key, width});
  return &g_panelWidths.back();
}

bool LoadPanelWidths(const std::string& path) {
  g_panelWidths.clear();
  g_bPanelWidthsChanged = false;
  std::string bytes;
  if (!ReadWholeFile(ResolvePath(path), bytes)) return false;
  for (size_t at = 0; at + sizeof(ST_PanelWidth) <= bytes.size(); at += sizeof(ST_PanelWidth)) {
    ST_PanelWidth rec;
    std::memcpy(&rec, bytes.data() + at, sizeof rec);
    if (!UsableWidth(rec.width) || FindPanelWidth(&rec.key, -1) != nullptr) continue;
    g_panelWidths.push_back(rec);
  }
  return true;
}

bool SavePanelWidths(const std::string& path) {
  if (!WriteFileAtomic(ResolvePath(path), g_panelWidths.data(), g_panelWidths.size() * sizeof(ST_PanelWidth))) return false;
  // Cleared only after a successful write, so a failed save leaves the change pending.
  g_bPanelWidthsChanged = false;
  return true;
}
