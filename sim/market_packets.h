// The quote server's initial-data, contract-update and pushed-quote packets, encoded from the simulated market.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/market_model.h"

using SimPacket = std::vector<uint8_t>;

// A stock's finance record: the fields of the 33-byte record in their order.
struct SimFinance {
  double totalShares = 0;
  double floatShares = 0;
  float earnings = 0;       // per share, yearly rate over the quarters reported
  float netAssets = 0;      // per share
  float reserve = 0;        // per share
  float undistributed = 0;  // per share
  uint8_t quarters = 0;
};
SimFinance FinanceOf(const SimStock& s);

// 0x102: market heads, stock code records, reference and finance records.
SimPacket EncodeZqInit(const CSimMarket& market);
// 0x8101: contracts, markets, variety keys and the series block.
SimPacket EncodeQhInit(const CSimMarket& market);
// 0x8106: the given contracts, each carrying its table index.
SimPacket EncodeQhUpdate(const CSimMarket& market, const std::vector<int>& indexes, int32_t dataTime);

// A 10-byte big-order block of a full stock entry.
struct SimBigOrders {
  int16_t count = 0;
  float amount = 0;
  float volume = 0;
};

// Builds one 0x500 packet entry by entry; values are given by quote word number (words[n]).
class CSimPushWriter {
 public:
  CSimPushWriter();
  // Stock entries must all come before the futures entries, as the packet carries them.
  void AddStock(uint8_t flags, uint8_t market, int16_t index, uint32_t mask, const int32_t words[31],
                const SimBigOrders* sell = nullptr, const SimBigOrders* buy = nullptr);
  void AddFutures(uint8_t flags, uint8_t market, int16_t index, uint32_t mask, int32_t priceBase,
                  const int32_t words[32]);
  int Entries() const { return m_stocks + m_futures; }
  // The finished packet; the writer starts over.
  SimPacket Take();

 private:
  SimPacket m_out;
  int16_t m_stocks = 0;
  int16_t m_futures = 0;
};

// Full entries of a range of stocks and contracts, as a client gets them when it subscribes.
SimPacket EncodeSnapshotPush(const CSimMarket& market, int firstStock, int nStocks, int firstContract, int nContracts);

// Full entries of the given stocks and contracts (indexes into Stocks() and Contracts()).
SimPacket EncodeEntriesPush(const CSimMarket& market, const std::vector<int>& stocks, const std::vector<int>& contracts);

// Walks nStocks stocks and nFutures contracts picked at random and encodes their changes; about one
// entry in fullEvery is a full entry. The followed stocks and contracts are walked and carried too.
SimPacket EncodeRandomPush(CSimMarket& market, int nStocks, int nFutures, int fullEvery,
                           const std::vector<int>& followedStocks = {}, const std::vector<int>& followedContracts = {});
