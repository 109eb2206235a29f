#include "sim/index_trend_service.h"

#include <algorithm>
#include <cstring>

#include "platform/afx/bytes.h"
#include "sim/chart_service.h"

namespace {

bool IsIndex(const SimStock& s) { return (s.market & 0x0F) == 0; }

int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

size_t IndexTrendRecordSize(uint16_t type) {
  switch (type) {
    case 0x0601: return 14;
    case 0x0602: return 12;
    case 0x0603: return 16;
    case 0x0700: return 14;
    default: return 8;
  }
}

void CSimIndexTrends::Observe(const CSimMarket& m) {
  const std::vector<SimStock>& stocks = m.Stocks();
  for (size_t i = 0; i < stocks.size(); ++i) {
    const SimStock& s = stocks[i];
    if (!IsIndex(s)) continue;
    const int minute = s.words[1];
    if (minute < 0 || minute >= SIM_INDEX_TREND_POINTS) continue;
    std::vector<Words>& day = minutes_[static_cast<int>(i)];
    if (day.empty()) day.resize(SIM_INDEX_TREND_POINTS);
    Words& w = day[static_cast<size_t>(minute)];
    w.seen = true;
    std::copy(s.words + 11, s.words + 20, w.w + 11);
  }
}

// 0x0600-0x0603, 0x0700 -> uint16 type, int16 window, uint32 requester, int16 tag, int16 count 1,
// uint8 market, 6-byte code. Reply: the first 10 bytes echoed, int32 day high, int32 day low, int16 n,
// n records from the open; every record int32 price and int32 day volume, then by type: 0x0601 int16
// unused, int16 long, int16 short; 0x0602 int32 ADL; 0x0603 int32 buy, int32 sell force; 0x0700 int16
// average change of the market's stocks (0.01 %) and 4 bytes unused. The last record is the index's
// words of its current minute; earlier minutes without kept words grow toward them from 0.
std::vector<SimPacket> CSimIndexTrends::Answer(const CSimMarket& m, const CSimChartService& chart, const uint8_t* p,
                                               size_t size) const {
  if (size != SIM_INDEX_TREND_REQUEST_SIZE) return {};
  const uint16_t type = LoadLE<uint16_t>(p);
  const std::vector<SimStock>& stocks = m.Stocks();
  int index = -1;
  for (size_t i = 0; i < stocks.size(); ++i)
    if (IsIndex(stocks[i]) && stocks[i].market == p[12] && std::memcmp(stocks[i].code, p + 13, 6) == 0) index = static_cast<int>(i);
  if (index < 0) return {};
  const SimStock& s = stocks[static_cast<size_t>(index)];
  std::vector<int32_t> close, cum;
  chart.StockMinutes(index, &close, &cum, SIM_INDEX_TREND_POINTS);
  const int now = std::clamp(s.words[1], 0, SIM_INDEX_TREND_POINTS - 1);
  // Minutes that kept no bar carry no trade: the terminal repeats the minute before.
  const int n = now + 1;
  close.resize(static_cast<size_t>(n), 0);
  cum.resize(static_cast<size_t>(n), 0);
  const auto kept = minutes_.find(index);
  const size_t stride = IndexTrendRecordSize(type);
  SimPacket r(20 + stride * static_cast<size_t>(std::max(n, 0)), 0);
  std::memcpy(r.data(), p, 10);
  StoreLE<int32_t>(r.data() + 10, s.words[6]);
  StoreLE<int32_t>(r.data() + 14, s.words[7]);
  StoreLE<int16_t>(r.data() + 18, static_cast<int16_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) {
    uint8_t* rec = r.data() + 20 + stride * static_cast<size_t>(i);
    const bool last = i == n - 1;
    int32_t w[20] = {};
    if (last) {
      std::copy(s.words + 11, s.words + 20, w + 11);
    } else if (kept != minutes_.end() && kept->second[static_cast<size_t>(i)].seen) {
      std::copy(kept->second[static_cast<size_t>(i)].w + 11, kept->second[static_cast<size_t>(i)].w + 20, w + 11);
    } else {
      for (int k = 14; k <= 19; ++k) w[k] = static_cast<int32_t>(int64_t{s.words[k]} * (i + 1) / (n + 1));
    }
    StoreLE<int32_t>(rec, last ? s.words[8] : close[static_cast<size_t>(i)]);
    StoreLE<int32_t>(rec + 4, last ? s.words[9] : cum[static_cast<size_t>(i)]);
    switch (type) {
      case 0x0601:
        StoreLE<int16_t>(rec + 10, Clamp16(w[18]));
        StoreLE<int16_t>(rec + 12, Clamp16(w[19]));
        break;
      case 0x0602: StoreLE<int32_t>(rec + 8, w[16]); break;
      case 0x0603:
        StoreLE<int32_t>(rec + 8, w[14]);
        StoreLE<int32_t>(rec + 12, w[15]);
        break;
      case 0x0700: StoreLE<int16_t>(rec + 8, Clamp16(w[17])); break;
      default: break;
    }
  }
  return {r};
}
