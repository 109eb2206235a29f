// What the chart data viewer shows and exports: its columns, the text of a bar or tick row, and
// the export file's name and lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart/bar_records.h"
#include "core/market_records.h"
#include "platform/afx/cstring.h"

// The chart kinds the viewer lists.
constexpr int CHART_DATA_KLINES = 4;
constexpr int CHART_DATA_TICKS = 2;
// Bars an export writes: the newest, all when fewer.
constexpr int CHART_DATA_EXPORT_BARS = 100;

struct ChartDataColumn {
  const char* title;
  int width;
};

// The scale and calendar of the rows.
struct ChartDataFormat {
  int mode = CHART_DATA_KLINES;
  int period = PERIOD_DAY;
  uint8_t flags = 0;         // the chart's flags byte
  int32_t timeOffset = 0;    // seconds added to bar times
  int32_t divisor = 1;
  int16_t decimals = 0;
};

// The columns left to right; *widthFactor scales the dialog (1 for unchanged).
std::vector<ChartDataColumn> ChartDataColumns(const ChartDataFormat& f, double* widthFactor);
// The cells of a row, one per column.
void FormatBarRow(const ST_KLine& bar, const ChartDataFormat& f, std::vector<CString>* cells);
void FormatTickRow(const ST_TickRec& tick, const ChartDataFormat& f, std::vector<CString>* cells);

// The trade's change of open interest: the int16 and the byte after it, a signed 24-bit value.
inline int32_t TickOiChange(const ST_TickRec& t) {
  const uint32_t v = static_cast<uint16_t>(t.oiChange) | (uint32_t{t.oiChangeHigh} << 16);
  return static_cast<int32_t>((v & 0x800000u) ? (v | 0xFF000000u) : v);
}

// "sh", "sz", "hk", "shfe" ... of a market byte; other bytes their value in hexadecimal.
std::string ExportMarketPrefix(uint8_t market);
// prefix_code_name.txt: the contract name's separators, control bytes and reserved characters become
// '_', and a name cut inside a double-byte character loses that character.
std::string ExportFileName(const ST_ContractKey& key, const char* name, size_t nameSize);
// The lines of the newest bars: date, time for intraday periods, prices, volume, open interest.
std::string ExportBarLines(const ST_KLine* bars, int count, const ChartDataFormat& f);
