// The tables of the day's trades of one security: the deal list (成交明细) and the price table
// (分价表) of a stock from the 0x0201 reply and then the live quote, and the minute list of an
// index from the 0x0202 reply; the records and request they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/market_records.h"
#include "pages/draw_table.h"

constexpr uint16_t DEALS_REQUEST = 0x0201;
constexpr uint16_t INDEX_MINUTES_REQUEST = 0x0202;
constexpr size_t DEAL_REPLY_HEAD = 12;
constexpr uint16_t DEAL_SELL = 0x2000;  // bits of a trade's minute word
constexpr uint16_t DEAL_BUY = 0x4000;

#pragma pack(push, 1)
// A trade of the 0x0201 reply.
struct ST_DealRec {
  int16_t minute;     // trading-minute index with DEAL_SELL / DEAL_BUY
  int32_t price;      // 0: the previous record's
  int32_t cumVolume;
  int32_t bid;
  int32_t ask;
};
static_assert(sizeof(ST_DealRec) == 18);

// A minute of the 0x0202 reply; record i is trading minute i.
struct ST_IndexMinuteRec {
  int32_t value;      // 0: the previous minute's
  int32_t cumVolume;
  int32_t cumAmount;
  int16_t rising;
  int16_t falling;
};
static_assert(sizeof(ST_IndexMinuteRec) == 16);
#pragma pack(pop)

// The 19-byte request of a security's trades or minutes: type, tag, count 1, the wire key.
std::vector<uint8_t> BuildDealRequest(uint16_t type, int16_t tag, const ST_ContractKey& key);
// The record count of a complete reply of the type, or -1 when the packet is not one or its count
// is negative or promises more records than it holds.
int DealReplyCount(const uint8_t* packet, size_t size, uint16_t type, size_t recordSize);

// The morning and afternoon of a stock market's trading day, from its market head.
struct ST_SessionTimes {
  int morningOpen = 570;     // minutes of the day
  int morningLen = 120;      // minutes from the morning open to the morning close
  int afternoonOpen = 780;
};
ST_SessionTimes SessionTimesOf(uint8_t market);
// "hh:mm" of trading minute m: the morning up to its close, then the afternoon from its first minute's end.
void FormatSessionMinute(const ST_SessionTimes& s, int m, char* out, size_t size);

// The page's request tag the tables answer to; a reply with another is someone else's.
bool IsPageReply(const ST_CommEvent* event, const CBasePageView* view, uint16_t type);

class CDealDetailTable : public CDrawTable {
  DECLARE_DYNAMIC(CDealDetailTable)

 public:
  explicit CDealDetailTable(const RECT& position);
  void SetupColumns(CBasePageView* view);
  void OnCommData(const ST_CommEvent* event, CBasePageView* view) override;
  // The rows of a reply body of n trades.
  void Fill(const ST_DealRec* records, int n, CBasePageView* view);

  int16_t m_nMorningLen = 120;
  ST_SessionTimes m_session;
  int m_nLastVolume = 0;
};

class CPriceVolumeTable : public CDrawTable {
  DECLARE_DYNAMIC(CPriceVolumeTable)

 public:
  struct ST_Level {
    int32_t price;
    int32_t volume;
  };

  explicit CPriceVolumeTable(const RECT& position);
  void SetupColumns(CBasePageView* view);
  void OnCommData(const ST_CommEvent* event, CBasePageView* view) override;
  void Refresh(CBasePageView* view) override;
  // The levels of a reply body of n trades; they replace what the table held.
  void Fill(const ST_DealRec* records, int n, CBasePageView* view);

  std::vector<ST_Level> m_levels;  // highest price first
  int m_nLastVolume = 0;

 private:
  // The level's index; inserted tells whether it is new.
  int AddVolume(int32_t price, int32_t volume, bool* inserted);
  // Rewrites the cells whose text changed among the rows from `from` (the volume of row `from` alone
  // when volumeOnly), then scrolls or repaints.
  void WriteRows(int32_t reference, CBasePageView* view, int from = 0, bool volumeOnly = false);
  int16_t m_nStamp = 0;
  int32_t m_nReference = 0;  // the price cells were written against
};
