// The side column's width remembered per market kind, and the file FormWid.dat that keeps it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/market_records.h"

#pragma pack(push, 1)
// A record of FormWid.dat; only the key's market byte matters.
struct ST_PanelWidth {
  ST_ContractKey key;
  int32_t width;
};
static_assert(sizeof(ST_PanelWidth) == 14);
#pragma pack(pop)

// Widths a panel may keep: wider than this, and at most the other.
constexpr int PANEL_WIDTH_MIN_EXCLUSIVE = 50;
constexpr int PANEL_WIDTH_MAX = 2000;

// In the program folder.
constexpr char kPanelWidthsFile[] = "FormWid.dat";

using CPanelWidthArray = std::vector<ST_PanelWidth>;
extern CPanelWidthArray g_panelWidths;  // one entry per market kind
extern bool g_bPanelWidthsChanged;      // FormWid.dat is written on exit

// 0 when the two market bytes are of one kind: stocks (below '0') with the same low four bits,
// any two futures bytes '0'..'?', any two of 'P'..'S', any two of '`'..'d', else equal bytes.
int SameMarketKind(uint8_t a, uint8_t b);
// The entry of the key's kind. width -1 only looks (null when none); else the entry, appended when
// missing, takes the width.
ST_PanelWidth* FindPanelWidth(const ST_ContractKey* key, int width);

// Records whose width is out of range, and later records of a kind already read, are skipped; a
// cut-short last record is ignored. false when the file cannot be read (the list is then empty).
bool LoadPanelWidths(const std::string& path);
bool SavePanelWidths(const std::string& path);
