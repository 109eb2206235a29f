#include "sim/index_trend_service.h"

#include <algorithm>
#include <cstring>

#include "platform/afx/bytes.h"
#include "sim/chart_service.h"

namespace {

bool IsIndex(const SimStock& s) { return (s.market & 0x0F) == 0; }

int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// The index stock of a market byte and code, -1 for none.
int FindIndex(const std::vector<SimStock>& stocks, const uint8_t* key) {
  for (size_t i = 0; i < stocks.size(); ++i)
    if (IsIndex(stocks[i]) && stocks[i].market == key[0] && std::memcmp(stocks[i].code, key + 1, 6) == 0)
      return static_cast<int>(i);
  return -1;
}

// An index's price and day volume of each minute from the open to its current one, the last the
// pushed words.
int DayMinutes(const CSimMarket& m, const CSimChartService& chart, int index, std::vector<int32_t>* close,
               std::vector<int32_t>* cum) {
  const SimStock& s = m.Stocks()[static_cast<size_t>(index)];
  chart.StockMinutes(index, close, cum, SIM_INDEX_TREND_POINTS);
  const int n = std::clamp(s.words[1], 0, SIM_INDEX_TREND_POINTS - 1) + 1;
  // Minutes that kept no bar carry no trade: the terminal repeats the minute before.
  close->resize(static_cast<size_t>(n), 0);
  cum->resize(static_cast<size_t>(n), 0);
  close->back() = s.words[8];
  cum->back() = s.words[9];
  return n;
}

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
  if (size >= 2 && LoadLE<uint16_t>(p) == SIM_TWO_INDEX_REQUEST) return AnswerTwoIndices(m, chart, p, size);
  if (size != SIM_INDEX_TREND_REQUEST_SIZE) return {};
  const uint16_t type = LoadLE<uint16_t>(p);
  const std::vector<SimStock>& stocks = m.Stocks();
  const int index = FindIndex(stocks, p + 12);
  if (index < 0) return {};
  const SimStock& s = stocks[static_cast<size_t>(index)];
  std::vector<int32_t> close, cum;
  const int n = DayMinutes(m, chart, index, &close, &cum);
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
    StoreLE<int32_t>(rec, close[static_cast<size_t>(i)]);
    StoreLE<int32_t>(rec + 4, cum[static_cast<size_t>(i)]);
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

// 0x0D00 -> the head with count 2, then the market byte and 6-byte code of the Shanghai main index
// and of the Shenzhen one. One reply for each known index: the first 10 bytes echoed, int16 its
// number (0 the first, 1 the second), int16 n, n records of int32 price and int32 day volume so far.
std::vector<SimPacket> CSimIndexTrends::AnswerTwoIndices(const CSimMarket& m, const CSimChartService& chart,
                                                         const uint8_t* p, size_t size) const {
  if (size != SIM_TWO_INDEX_REQUEST_SIZE) return {};
  std::vector<SimPacket> replies;
  for (int number = 0; number < 2; ++number) {
    const int index = FindIndex(m.Stocks(), p + 12 + 7 * number);
    if (index < 0) continue;
    std::vector<int32_t> close, cum;
    const int n = DayMinutes(m, chart, index, &close, &cum);
    SimPacket r(14 + 8 * static_cast<size_t>(n), 0);
    std::memcpy(r.data(), p, 10);
    StoreLE<int16_t>(r.data() + 10, static_cast<int16_t>(number));
    StoreLE<int16_t>(r.data() + 12, static_cast<int16_t>(n));
    for (int i = 0; i < n; ++i) {
      StoreLE<int32_t>(r.data() + 14 + 8 * i, close[static_cast<size_t>(i)]);
      StoreLE<int32_t>(r.data() + 18 + 8 * i, cum[static_cast<size_t>(i)]);
    }
    replies.push_back(std::move(r));
  }
  return replies;
}
