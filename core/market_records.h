// The market records shared by the code tables, the live quotes and every page: keys, code records,
// market heads, futures contracts, varieties and series, with the market, selector and flag values.
#pragma once

#include <cstdint>
#include <cstring>

// Market byte: the first byte of every key and code record.
constexpr uint8_t MKT_SH = 0x10;        // Shanghai, low nibble = category 0-5 (0 = indices)
constexpr uint8_t MKT_SZ = 0x20;        // Shenzhen, low nibble = category 0-5
constexpr uint8_t MKT_SH_B = 0x12;      // Shanghai B shares
constexpr uint8_t MKT_SZ_B = 0x22;      // Shenzhen B shares
constexpr uint8_t MKT_SHFE = '0';       // Shanghai Futures Exchange
constexpr uint8_t MKT_DCE = '1';        // Dalian Commodity Exchange
constexpr uint8_t MKT_CZCE = '2';       // Zhengzhou Commodity Exchange
constexpr uint8_t MKT_INE = '3';        // Shanghai International Energy Exchange
constexpr uint8_t MKT_CFFEX = '5';      // China Financial Futures Exchange
constexpr uint8_t MKT_QH_FIRST = '0';   // this and above: the futures table
constexpr uint8_t MKT_EXCHANGE_LAST = '5';  // above: markets whose contracts are coded by month
constexpr uint8_t MKT_PS_FIRST = 'P';   // 'P'..'S': own sort rule and row colour
constexpr uint8_t MKT_PS_LAST = 'S';

constexpr int ZQ_CATEGORIES = 6;

inline bool IsQhMarket(uint8_t market) { return market >= MKT_QH_FIRST; }
inline bool IsShMarket(uint8_t market) { return (market & 0xF0) == MKT_SH; }
inline bool IsMonthCodedMarket(uint8_t market) { return market > MKT_EXCHANGE_LAST; }
// What a B share's price is multiplied by before it is set against its finance figures.
constexpr float SH_B_SHARE_FACTOR = 7.8f;
constexpr float SZ_B_SHARE_FACTOR = 1.0f;
inline float BShareFactor(uint8_t market) {
  return market == MKT_SH_B ? SH_B_SHARE_FACTOR : market == MKT_SZ_B ? SZ_B_SHARE_FACTOR : 1.0f;
}

// Selector byte of a contract key.
constexpr uint8_t SEL_REAL = 0;      // a real contract
constexpr uint8_t SEL_NTH_LAST = 24; // 1..24: the n-th contract of the variety
constexpr uint8_t SEL_MAIN = 240;    // the contract with the largest open interest
constexpr uint8_t SEL_ALL = 255;     // resolves like 1; lists expand it to every contract

// Packed ids of code records (the row keys of the code-search list).
constexpr int32_t CODE_ID_ZQ = 0x10000;
constexpr int32_t CODE_ID_QH = 0x20000;

// Kind flags of a futures contract.
constexpr uint8_t QH_KIND_FUTURES = 0x01;
constexpr uint8_t QH_KIND_OPTION = 0x02;
constexpr uint8_t QH_KIND_COMBINATION = 0x04;
constexpr uint8_t QH_KIND_OTHER = 0x10;
constexpr uint8_t QH_KIND_OPTION_LIKE = 0x40;  // listed with the options

// Variety flags of a futures contract.
constexpr uint8_t QH_VF_LISTED = 0x02;       // belongs to a listed variety (has an ST_PzKey)
constexpr uint8_t QH_VF_PANE_LAYOUT = 0x04;  // with 0x10: followed-variety pane layout
constexpr uint8_t QH_VF_PRICE_CHANGE = 0x10; // a push counts as changed when the last price changes

// Flags of an ST_PzKey.
constexpr uint8_t PZ_FLAG_OVERFLOW = 0x10;  // more contracts than the 24 slots hold

constexpr int PZ_SLOTS = 24;
constexpr int QH_INSTRUMENT_LEN = 30;
constexpr int OPT_SERIES_BANKS = 2;

#pragma pack(push, 1)

// The key kept by views, report rows, blocks, alerts and followed varieties.
struct ST_ContractKey {
  uint8_t market;
  char code[6];     // blank- or NUL-padded
  int16_t index;    // hint into the code table of the key's family; may be stale
  uint8_t selector; // SEL_*
};
static_assert(sizeof(ST_ContractKey) == 10);

// A key inside quote-server requests and replies.
struct ST_WireKey {
  uint8_t market;
  union {
    char code[6];  // stocks
    struct {
      int32_t index;  // into the futures code table
      uint8_t pad[2];
    } qh;
  };
};
static_assert(sizeof(ST_WireKey) == 7);

struct ST_CodeRec {
  uint8_t market;
  char code[6];
  char name[8];       // GBK short name
  int16_t attr;       // stocks: as sent; futures: 1
  int32_t priceBase;  // stocks: previous close; futures: reference price of the initial data
  int16_t number;     // stocks: server stock number in its market; futures: own index
  char abbr[4];       // letter abbreviation matched by the code search
  int32_t extra;      // stocks: as sent; futures: 0
};
static_assert(sizeof(ST_CodeRec) == 31);

struct ST_MarketCat {
  int16_t reserved0;
  int16_t count;         // records of the category
  int16_t first;         // index of its first record in the stock table
  int16_t priceDivisor;  // price units per yuan
  int16_t totalMinutes;  // trading minutes of the day
  int16_t reserved1;
  int16_t open1;  // minutes of the day
  int16_t close1;
  int16_t open2;
  int16_t close2;
};
static_assert(sizeof(ST_MarketCat) == 20);

struct ST_MarketHead {
  int32_t date;  // YYYYMMDD
  ST_MarketCat cat[ZQ_CATEGORIES];
};
static_assert(sizeof(ST_MarketHead) == 124);

// One per futures-table entry, at the index of its code record.
struct ST_QhContract {
  uint8_t type;
  char instrumentId[QH_INSTRUMENT_LEN];  // NUL-padded; not terminated when full
  uint8_t varietyFlags;                  // QH_VF_*
  uint8_t kindFlags;                     // QH_KIND_*
  uint8_t decimals;
  int16_t series;    // into bank 2 when QH_KIND_OPTION_LIKE, else bank 1
  int16_t link;      // option: underlying futures index; variety member: ST_PzKey index; -1 none
  int16_t varity;    // ST_FutVarity index, -1 none
};
static_assert(sizeof(ST_QhContract) == 40);

// One per futures variety; the table is sorted by its first 4 bytes.
struct ST_PzKey {
  uint8_t market;
  char prefix[3];
  uint8_t reserved;
  int8_t lastDay;      // month-coded markets: the current month counts only up to this day
  int8_t monthOffset;  // subtracted from the month count when counting listed months
  int16_t monthMask;   // bit (0x4000 >> m) for listed calendar month m (0 = January)
  uint8_t flags;       // PZ_FLAG_*
};
static_assert(sizeof(ST_PzKey) == 10);

// Futures-table indexes of a variety's contracts, in arrival order; parallel to the ST_PzKey table.
struct ST_PzSlots {
  int16_t slot[PZ_SLOTS];
  uint8_t count;
};
static_assert(sizeof(ST_PzSlots) == 49);

struct ST_OptSeries {
  int32_t priceTick;  // in price units
  uint8_t reserved0[4];
  int32_t lotSize;
  uint8_t reserved1[14];
  int32_t tickDivisor;
  uint8_t order;  // 1 = nearest listed contract of the variety, 2 the next ...; 0 not ranked
  uint8_t reserved2[15];
};
static_assert(sizeof(ST_OptSeries) == 46);

struct ST_QhMarket {
  uint8_t data[18];
};
static_assert(sizeof(ST_QhMarket) == 18);

// A trading variety as the order settings keep it (FutVarityCli.dat holds an array of these).
struct ST_FutVarity {
  uint8_t market;
  char prefix[3];
  char letters[11];  // the exchange's variety letters, NUL-padded
  double priceTick;
  int32_t lotSize;
  int32_t defaultLots;      // 0-4999
  int16_t stopLossPoints;   // 0-4999
  int16_t trailingPoints;   // 0-4999
  int16_t takeProfitPoints; // 0-4999
  uint8_t reserved[2];
};
static_assert(sizeof(ST_FutVarity) == 39);

// Live quotes: a generation stamp, change marks, then 32-bit words numbered from 1. The words every
// reader of both records shares:
constexpr int HQ_WORD_TIME = 1;
constexpr int HQ_WORD_OUTSIDE_VOLUME = 2;  // buy-initiated, accumulated
constexpr int HQ_WORD_INSIDE_VOLUME = 3;   // sell-initiated, accumulated
constexpr int HQ_WORD_LAST_VOLUME = 4;
constexpr int HQ_WORD_OPEN = 5;
constexpr int HQ_WORD_HIGH = 6;
constexpr int HQ_WORD_LOW = 7;
constexpr int HQ_WORD_LAST = 8;
constexpr int HQ_WORD_VOLUME = 9;
constexpr int HQ_WORD_AMOUNT = 10;
constexpr int HQ_WORD_BID = 11;
constexpr int HQ_WORD_BID_VOLUME = 12;
constexpr int HQ_WORD_BID2 = 13;  // levels 2 and 3: futures only on markets 'P'..'S'
constexpr int HQ_WORD_BID2_VOLUME = 14;
constexpr int HQ_WORD_BID3 = 15;
constexpr int HQ_WORD_BID3_VOLUME = 16;
constexpr int HQ_WORD_ASK = 17;
constexpr int HQ_WORD_ASK_VOLUME = 18;
constexpr int HQ_WORD_ASK2 = 19;
constexpr int HQ_WORD_ASK2_VOLUME = 20;
constexpr int HQ_WORD_ASK3 = 21;
constexpr int HQ_WORD_ASK3_VOLUME = 22;
// Stocks only: levels 4 and 5.
constexpr int HQ_WORD_BID4 = 23;
constexpr int HQ_WORD_BID4_VOLUME = 24;
constexpr int HQ_WORD_BID5 = 25;
constexpr int HQ_WORD_BID5_VOLUME = 26;
constexpr int HQ_WORD_ASK4 = 27;
constexpr int HQ_WORD_ASK4_VOLUME = 28;
constexpr int HQ_WORD_ASK5 = 29;
constexpr int HQ_WORD_ASK5_VOLUME = 30;
// Index records: two signed 16-bit counts of rising (high half) and falling (low half) members, the
// member count (high half, or the low half when that is 0), and the bid and ask volumes.
constexpr int HQ_WORD_INDEX_UP_DOWN = 11;
constexpr int HQ_WORD_INDEX_MEMBERS = 12;
constexpr int HQ_WORD_INDEX_BID_VOLUME = 14;
constexpr int HQ_WORD_INDEX_ASK_VOLUME = 15;

struct ST_BigOrders {
  int16_t count;
  float amount;
  float volume;
};
static_assert(sizeof(ST_BigOrders) == 10);

struct ST_ZqHq {
  int16_t stamp;
  uint16_t marks;
  int32_t w[30];  // word n is w[n - 1]
  ST_BigOrders sellBig;
  ST_BigOrders buyBig;

  int32_t Word(int n) const { return w[n - 1]; }
  void SetWord(int n, int32_t v) { w[n - 1] = v; }
};
static_assert(sizeof(ST_ZqHq) == 144);

struct ST_QhHq {
  int16_t stamp;
  uint16_t marks;
  int32_t w[31];  // word n is w[n - 1]

  int32_t Word(int n) const { return w[n - 1]; }
  void SetWord(int n, int32_t v) { w[n - 1] = v; }
};
static_assert(sizeof(ST_QhHq) == 128);

// A dated information item: of a stock's information list (the low 16 bits of `length` and
// `offset` locate the item's text on the server) or of its company information (the item's text
// in the text block, offset -1 the whole block).
struct ST_InfoItem {
  int32_t date;  // yyyymmdd
  int32_t time;  // hhmmss
  char title[64];
  int32_t length;
  int32_t offset;
};
static_assert(sizeof(ST_InfoItem) == 80);

#pragma pack(pop)

// The wire form of a key: stocks carry their code, futures the key's futures-table index.
inline ST_WireKey MakeWireKey(const ST_ContractKey& key) {
  ST_WireKey w{};
  w.market = key.market;
  if (IsQhMarket(key.market)) {
    int32_t index = key.index;
    memcpy(reinterpret_cast<uint8_t*>(&w) + 1, &index, sizeof index);
  } else {
    memcpy(w.code, key.code, sizeof w.code);
  }
  return w;
}

// Change marks of both live quote records.
constexpr uint16_t HQ_MARK_CHANGED = 0x01;
constexpr uint16_t HQ_MARK_UP = 0x02;
constexpr uint16_t HQ_MARK_DOWN = 0x04;
constexpr uint16_t HQ_MARK_SELL = 0x10;
constexpr uint16_t HQ_MARK_BUY = 0x20;

// Quote words the code tables read.
constexpr int QH_WORD_OPEN_INTEREST = 23;
constexpr int QH_WORD_PREV_SETTLEMENT = 26;
// Further futures words.
constexpr int QH_WORD_AVERAGE_PRICE = 15;  // exchanges '0'-'3'
constexpr int QH_WORD_PREV_OPEN_INTEREST = 24;
constexpr int QH_WORD_TRADE_OI_CHANGE = 31;  // the last trade's change of open interest
