// The after-market download (0xDFFF): the request checked, then the start, the total, one package
// per content kind of the stocks asked for, cut to at most 1 MB a packet, and the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "chart/bar_records.h"
#include "sim/market_packets.h"

class CSimMarket;
class CSimChartService;

constexpr size_t kSimDownloadMaxPacket = 1 << 20;

struct SimDownloadOptions {
  bool stopEarly = false;  // everything but the end
  bool damage = false;     // the first package announces more blocks than it holds
};

// Nothing for a request that is not sound.
std::vector<SimPacket> AnswerDownload(const CSimMarket& m, const CSimChartService& chart, const uint8_t* p, size_t size,
                                      const SimDownloadOptions& options);
// Whether the day download of a stock (its index in the market) brings an ex-rights package with
// a dividend on the middle day of its bars.
bool SimPaysDividend(int stock);
// The stock records of a package's bars: a day's date YYYYMMDD, a minute's MMDDhhmm.
std::vector<uint8_t> StockPackageRecords(const std::vector<ST_KLine>& bars, bool minutes);
