/*
 * Turns bar and tick records into the text that the viewer lists and the export writes.
 * ChartDataColumns picks the columns from the mode, period and flags, and the two row formatters
 * test the same conditions in the same order, so a cell's index is its column's index; a change to
 * one side needs the same change to the other. ExportBarLines reuses FormatBarRow, which keeps
 * exported lines equal to the listed rows.
 */
#include "chart/chart_data_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "pages/formatters.h"
#include "pages/tick_list_table.h"

namespace {

CString Value(int value, int divisor, int16_t decimals) {
  char text[48];
  FormatValue(value, divisor, decimals, text, sizeof text);
  return CString(text);
}

CString TimeText(int64_t t, const char* format) {
  const time_t v = static_cast<time_t>(t);
  struct tm tm {};
  localtime_r(&v, &tm);
  char text[32];
  std::strftime(text, sizeof text, format, &tm);
  return CString(text);
}

// Flag 0x04 wins over 0x02 for ticks, because bid and ask then hold quotes and not open-interest
// figures.
bool OpenInterestColumns(uint8_t flags) { return (flags & 0x02) && !(flags & 0x04); }

}  // namespace

// A mode that is neither bars nor ticks gets no columns and a factor of 1.
std::vector<ChartDataColumn> ChartDataColumns(const ChartDataFormat& f, double* widthFactor) {
  std::vector<ChartDataColumn> c;
  *widthFactor = 1;
  if (f.mode == CHART_DATA_KLINES) {
    c.push_back({"日期", 90});
    if (IsIntradayPeriod(f.period)) c.push_back({"时间", 70});
    for (const char* title : {"开盘", "最高", "最低", "收盘", "成交量"}) c.push_back({title, 70});
    // Bars test 0x02 alone, unlike ticks: a bar's extra field does not change its meaning with
    // 0x04.
    if (f.flags & 0x02) c.push_back({"持仓量", 70});
    *widthFactor = c.size() >= 8 ? 0.85 : c.size() == 7 ? 0.8 : 0.75;
    return c;
  }
  if (f.mode != CHART_DATA_TICKS) return c;
  c = {{"日期时间", 110}, {"最新价", 60}, {"成交", 60}, {"买卖", 40}, {"日成交", 70}};
  if (f.flags & 0x04) {
    c.push_back({"叫买价", 70});
    c.push_back({"叫卖价", 70});
    *widthFactor = 0.7;
  } else if (f.flags & 0x02) {
    for (const ChartDataColumn& more : {ChartDataColumn{"开平仓", 70}, {"持仓", 60}, {"日增仓", 60}, {"增仓", 50},
                                        {"开仓", 50}, {"平仓", 50}})
      c.push_back(more);
  } else {
    *widthFactor = 0.5;
  }
  return c;
}

void FormatBarRow(const ST_KLine& bar, const ChartDataFormat& f, std::vector<CString>* cells) {
  cells->clear();
  // Added in 64 bits, so a time near the int32 limit plus the offset cannot overflow.
  const int64_t t = int64_t{bar.time} + f.timeOffset;
  cells->push_back(TimeText(t, "%Y-%m-%d"));
  if (IsIntradayPeriod(f.period)) cells->push_back(TimeText(t, "%H:%M:%S"));
  for (int32_t price : {bar.open, bar.high, bar.low, bar.close}) cells->push_back(Value(price, f.divisor, f.decimals));
  cells->push_back(Value(bar.volume, 1, 0));
  if (f.flags & 0x02) cells->push_back(Value(bar.extra, 1, 0));
}

// The bid and ask fields serve two layouts: prices scaled by the divisor under 0x04, else the
// day's open-interest change and the open interest as plain counts.
void FormatTickRow(const ST_TickRec& tick, const ChartDataFormat& f, std::vector<CString>* cells) {
  cells->clear();
  cells->push_back(TimeText(tick.time, "%m-%d %H:%M:%S"));
  cells->push_back(Value(tick.last, f.divisor, f.decimals));
  cells->push_back(Value(tick.volume, 1, 0));
  // The side as the other party saw it.
  cells->push_back(tick.direction == 'B' ? "S" : tick.direction == 'S' ? "B" : "");
  cells->push_back(Value(tick.dayVolume, 1, 0));
  if (f.flags & 0x04) {
    cells->push_back(Value(tick.bid, f.divisor, f.decimals));
    cells->push_back(Value(tick.ask, f.divisor, f.decimals));
  } else if (OpenInterestColumns(f.flags)) {
    const int32_t change = TickOiChange(tick);
    char label[24];
    FormatOpenCloseLabel(tick.direction == 'B' ? '-' : tick.direction == 'S' ? '+' : ' ', tick.volume, change, label,
                         sizeof label, true);
    cells->push_back(label);
    cells->push_back(Value(tick.ask, 1, 0));
    cells->push_back(Value(tick.bid, 1, 0));
    cells->push_back(Value(change, 1, 0));
    // Volume is opened plus closed and the change is opened minus closed, so half the sum and half
    // the difference give them back: volume 10 with change 4 is 7 opened and 3 closed. A change
    // larger than the volume would make one side negative, which is shown as 0. Halves are
    // dropped.
    const int64_t opened = std::max<int64_t>(0, (int64_t{tick.volume} + change) / 2);
    const int64_t closed = std::max<int64_t>(0, (int64_t{tick.volume} - change) / 2);
    cells->push_back(Value(static_cast<int>(opened), 1, 0));
    cells->push_back(Value(static_cast<int>(closed), 1, 0));
  }
}

std::string ExportMarketPrefix(uint8_t m) {
  // The order of the range tests matters: below 32 is sh, 32 to 47 is sz, and only then do the
  // single codes follow.
  if (m < 32) return "sh";
  if (m < '0') return "sz";
  if (m >= 'P' && m <= 'S') return "hk";
  switch (m) {
    case '0': return "shfe";
    case '1': return "dce";
    case '2': return "zce";
    case '5': return "cff";
    case 0x40:
    case 'u': return "lme";
    case 'A': return "ny";
    case 'B': return "cbot";
    case 'F': return "hz";
    case 'G': return "fx";
    default: break;
  }
  // Two hex digits at most for a byte; '3', for example, gives "33".
  char hex[8];
  std::snprintf(hex, sizeof hex, "%x", m);
  return hex;
}

std::string ExportFileName(const ST_ContractKey& key, const char* name, size_t nameSize) {
  // The name travels from the server: nothing in it may leave the folder or confuse the file system.
  const auto safe = [](unsigned char c) { return c >= 0x20 && c != 0x7F && std::strchr("/\\:*?\"<>|", c) == nullptr; };
  std::string text = ExportMarketPrefix(key.market) + "_";
  // The whole code field is written without stopping at a zero byte, so zero padding turns into
  // '_'.
  for (size_t i = 0; i < sizeof key.code; ++i) text += safe(static_cast<unsigned char>(key.code[i])) ? key.code[i] : '_';
  text += '_';
  size_t n = 0;
  while (n < nameSize && name[n] != '\0') ++n;
  while (n > 0 && name[n - 1] == ' ') --n;
  // Walks the name by characters, since the trail byte of a double-byte character may equal an
  // ASCII separator. A trail of 0x5C, the backslash, turns the whole character into one '_'.
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 0x81 && c <= 0xFE) {
      if (i + 1 >= n) break;  // a lead byte whose trail was cut off
      const unsigned char trail = static_cast<unsigned char>(name[i + 1]);
      if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F && safe(trail)) {
        text += name[i];
        text += name[i + 1];
      } else {
        text += '_';
      }
      // Both bytes are passed over even when the pair was replaced; otherwise the trail would be
      // read as a character of its own.
      i += 2;
      continue;
    }
    // 0x80 and 0xFF are not lead bytes here and become '_' as well.
    text += safe(c) && c < 0x80 ? static_cast<char>(c) : '_';
    ++i;
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  return text + ".txt";
}

// With 250 bars the export starts at index 150 and writes to 249, oldest first; with 100 or fewer
// it starts at 0.
std::string ExportBarLines(const ST_KLine* bars, int count, const ChartDataFormat& f) {
  std::string out;
  const int first = std::max(0, count - CHART_DATA_EXPORT_BARS);
  std::vector<CString> cells;
  for (int i = first; i < count; ++i) {
    // Bars before 1970 are left out but still count towards the 100, so the file may have fewer
    // lines.
    if (int64_t{bars[i].time} + f.timeOffset < 0) continue;
    FormatBarRow(bars[i], f, &cells);
    for (size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) out += '\t';
      out += static_cast<const char*>(cells[c]);
    }
    out += "\r\n";
  }
  return out;
}
