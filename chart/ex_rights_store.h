// The ex-rights store of each stock market (ZiveSh and ZiveSz, a .dat of blocks and a sorted .Idx
// in the information folder): its records, a stock's events read for the charts, and a market's
// store read and rewritten whole for those who add events to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
// One stock in the .Idx, sorted by code; offset negative for a stock without a block.
struct ST_ExRightsIdx {
  char code[6];
  int32_t offset;
  int16_t events;
  int16_t details;
};
static_assert(sizeof(ST_ExRightsIdx) == 14);

// An event of a block, newest first; its details are details[firstDetail .. firstDetail + count).
struct ST_ExRightsEvent {
  uint8_t flags;  // EXRIGHTS_AFTER_CLOSE
  int32_t date;   // YYYYMMDD
  int16_t firstDetail;
  int16_t detailCount;
};
static_assert(sizeof(ST_ExRightsEvent) == 9);

struct ST_ExRightsDetail {
  uint8_t kind;  // EXDETAIL_ bits
  float value;   // per 10 shares: shares, or money in the unit of the kind; a rights price per share
};
static_assert(sizeof(ST_ExRightsDetail) == 5);

// What the chart keeps of an event: kinds, date, shares per share and money per share in price units
// (a dividend's amount, a rights issue's price).
struct ST_ExRightsRec {
  uint8_t flags;  // EXRIGHTS_ bits
  int32_t date;   // YYYYMMDD
  float ratio;
  float amount;
};
static_assert(sizeof(ST_ExRightsRec) == 13);
#pragma pack(pop)

constexpr uint8_t EXRIGHTS_DIVIDEND = 0x01;
constexpr uint8_t EXRIGHTS_RIGHTS = 0x02;
constexpr uint8_t EXRIGHTS_BONUS = 0x04;
// The event takes effect after the close of its date: its mark goes to the next bar.
constexpr uint8_t EXRIGHTS_AFTER_CLOSE = 0x80;

// A detail counts shares (bonus, transfer, a rights ratio), else money.
constexpr uint8_t EXDETAIL_SHARES = 0x01;
// Shares transferred from reserves (转增) rather than given (送).
constexpr uint8_t EXDETAIL_TRANSFER = 0x02;
// The unit of money: 0 元, 1 港币, 2 美元.
constexpr uint8_t EXDETAIL_UNIT_SHIFT = 2;
constexpr uint8_t EXDETAIL_UNIT_MASK = 0x0C;
// A rights-issue detail: with EXDETAIL_SHARES its ratio, else its price.
constexpr uint8_t EXDETAIL_RIGHTS = 0x10;

// A block holds at most this many events and details (the counts travel as int16).
constexpr int EXRIGHTS_MOST_EVENTS = 32767;

// One stock's events, newest first, and the details they index.
struct ExRightsStock {
  char code[6] = {};
  std::vector<ST_ExRightsEvent> events;
  std::vector<ST_ExRightsDetail> details;
};

// "ZiveSh" for a Shanghai market byte (0x1X), "ZiveSz" for Shenzhen (0x2X), else null.
const char* ExRightsStoreName(uint8_t market);

// Why a block of the given counts cannot be taken (null when it can): the counts, and every event's
// details inside the details read.
const char* CheckExRightsBlock(const uint8_t* block, size_t size, int events, int details);

enum class ExRightsRead { kFound, kNone, kDamaged };
// The stock's events from the store of its market in folder (ending in '/'): kNone when the market
// has no store or the stock no events, kDamaged when the index or block disagrees with the file
// (logged once).
ExRightsRead ReadStockExRights(const std::string& folder, uint8_t market, const char code[6], ExRightsStock* out);

// The whole store of a market; an absent store is empty; false when the files disagree.
bool ReadExRightsMarket(const std::string& folder, uint8_t market, std::vector<ExRightsStock>* stocks);
// Rewrites both files of a market's store, each atomically (blocks first), stocks sorted by code;
// false when a stock's counts do not fit or a file could not be written.
bool WriteExRightsMarket(const std::string& folder, uint8_t market, std::vector<ExRightsStock> stocks);

// The chart's records of a stock's events in store order, money in price units (priceUnit to one
// yuan); a rights issue beside other kinds on one date becomes a record of its own. eventOf gets
// each record's event index.
std::vector<ST_ExRightsRec> BuildExRightsRecs(const ExRightsStock& stock, int32_t priceUnit, std::vector<int>* eventOf);
