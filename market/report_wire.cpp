/*
 * Packs the report's requests into byte vectors and turns the server's answers back into rows. The
 * vectors start zero-filled, so offsets that are not written go out as 0. Row, ranking and
 * big-order requests open with the type at 0, a tag at 8 and a count at 10; an insertion uses the
 * last two places for a row code and a row number, and InsertReplyMatches later compares the code
 * in the answer with the one RowCodeOf gives for the row.
 */
#include "market/report_wire.h"

#include <cstring>

#include "core/code_tables.h"
#include "core/qh_code_index.h"
#include "platform/afx/bytes.h"

namespace {

constexpr uint8_t kSortAscending = 0x02;

// p must already hold at least 12 bytes; bytes 2 to 7 are not written here.
void PutHead(std::vector<uint8_t>& p, uint16_t type, int16_t tag, int16_t count) {
  StoreLE(p.data(), type);
  StoreLE(p.data() + 8, tag);
  StoreLE(p.data() + 10, count);
}

ST_BlkItem RowOfRecord(const ST_CodeRec& rec, int index) {
  ST_BlkItem row{};
  row.market = rec.market;
  std::memcpy(row.code, rec.code, sizeof row.code);
  row.index = static_cast<int16_t>(index);
  row.selector = 0;
  return row;
}

// The same row written where it stays: a row put together in pieces and then copied whole waits
// for the pieces' stores.
void PutRowOfRecord(const ST_CodeRec& rec, int index, std::vector<ST_BlkItem>& out) {
  ST_BlkItem& row = out.emplace_back();
  row.market = rec.market;
  std::memcpy(row.code, rec.code, sizeof row.code);
  row.index = static_cast<int16_t>(index);
  row.selector = 0;
}

}  // namespace

ST_WireKey WireKeyOfRow(const ST_BlkItem& row) {
  ST_ContractKey key;
  std::memcpy(&key, &row, sizeof key);
  return MakeWireKey(key);
}

std::vector<uint8_t> BuildRowRequest(const ST_BlkItem* rows, int first, int count, bool allRows, bool bigOrder,
                                     int16_t tag) {
  // The count travels as 16 bits; one that does not fit gives a request without keys rather than a
  // wrong count.
  if (count < 0 || count > INT16_MAX) count = 0;
  std::vector<uint8_t> p(REQ_HEAD_SIZE + WIRE_KEY_SIZE * static_cast<size_t>(count), 0);
  uint16_t type = static_cast<uint16_t>((allRows ? REQ_ALL_ROWS : REQ_ROWS) | (bigOrder ? REQ_BIG_ORDER_FLAG : 0));
  PutHead(p, type, tag, static_cast<int16_t>(count));
  for (int i = 0; i < count; ++i) {
    ST_WireKey k = WireKeyOfRow(rows[first + i]);
    std::memcpy(p.data() + REQ_HEAD_SIZE + WIRE_KEY_SIZE * static_cast<size_t>(i), &k, WIRE_KEY_SIZE);
  }
  return p;
}

std::vector<uint8_t> BuildRankingRequest(uint8_t field, uint8_t sort, bool bigOrder, int16_t tag, int top, int visible,
                                         const ST_WireKey* keys, int nKeys) {
  // The count sent is nKeys + 1, so INT16_MAX itself is already too large.
  if (nKeys < 0 || nKeys >= INT16_MAX) nKeys = 0;
  std::vector<uint8_t> p(RANKING_HEAD_SIZE + WIRE_KEY_SIZE * static_cast<size_t>(nKeys), 0);
  uint16_t type = static_cast<uint16_t>(REQ_RANKING | field | ((sort & kSortAscending) ? REQ_RANKING_ASCENDING : 0) |
                                        (bigOrder ? REQ_RANKING_BIG_ORDER : 0));
  PutHead(p, type, tag, static_cast<int16_t>(nKeys + 1));
  // Byte 12 stays 0, which leaves the two numbers at odd offsets, unaligned for an int16_t.
  StoreLE(p.data() + 13, static_cast<int16_t>(top));
  StoreLE(p.data() + 15, static_cast<int16_t>(visible));
  if (nKeys > 0) std::memcpy(p.data() + RANKING_HEAD_SIZE, keys, WIRE_KEY_SIZE * static_cast<size_t>(nKeys));
  return p;
}

std::vector<uint8_t> BuildBigOrderRequest(bool shown, int16_t tag, uint8_t level) {
  std::vector<uint8_t> p(BIG_ORDER_REQUEST_SIZE, 0);
  PutHead(p, shown ? REQ_BIG_ORDER_SHOWN : REQ_BIG_ORDER_HIDDEN, tag, 1);
  p[13] = level;
  return p;
}

// Folds three kinds of row into one 16-bit number: Shanghai stocks from 0, other stocks from
// ROW_CODE_SZ_BASE, futures from ROW_CODE_QH_BASE. The bound in each branch keeps the ranges from
// overlapping, and *code is written only on success.
bool RowCodeOf(const ST_BlkItem& row, int shanghaiStocks, int16_t* code) {
  int value;
  if (IsQhMarket(row.market)) {
    value = row.index + ROW_CODE_QH_BASE;
    if (row.index < 0 || value > ROW_CODE_MAX) return false;
  } else if (IsShMarket(row.market)) {
    value = row.index;
    if (value < 0 || value >= ROW_CODE_SZ_BASE) return false;
  } else {
    // Other stocks follow the Shanghai ones in the index: with 1200 of those, index 1500 is number
    // 300 before the base is added.
    value = row.index - shanghaiStocks;
    if (value < 0 || value >= ROW_CODE_QH_BASE - ROW_CODE_SZ_BASE) return false;
    value += ROW_CODE_SZ_BASE;
  }
  *code = static_cast<int16_t>(value);
  return true;
}

std::vector<uint8_t> BuildInsertRequest(uint16_t type, int16_t rowCode, int selectedRow, const ST_BlkItem& key) {
  std::vector<uint8_t> p(INSERT_REQUEST_SIZE, 0);
  StoreLE(p.data(), type);
  StoreLE(p.data() + 8, rowCode);
  StoreLE(p.data() + 10, static_cast<int16_t>(-selectedRow));
  ST_WireKey k = WireKeyOfRow(key);
  std::memcpy(p.data() + 12, &k, WIRE_KEY_SIZE);
  return p;
}

bool InsertReplyMatches(const uint8_t* packet, size_t size, bool append, const ST_BlkItem& row, int shanghaiStocks) {
  if (packet == nullptr || size < REQ_HEAD_SIZE) return false;
  const int code = LoadLE<int16_t>(packet + 8);
  // A negative code counts as the answer to an append; a replacement must bring back the code of
  // its row.
  if (code < 0) return append;
  if (append) return false;
  int16_t expected = 0;
  if (!RowCodeOf(row, shanghaiStocks, &expected)) return false;
  return code == expected;
}

// Returns nullptr on success and a message otherwise, and *rows changes only on success. The key
// count is held against the packet size before a key is read.
const char* ReadRankingReply(const uint8_t* packet, size_t size, std::vector<ST_BlkItem>* rows) {
  if (packet == nullptr || size < REQ_HEAD_SIZE) return "ranking reply shorter than its head";
  const int n = LoadLE<int16_t>(packet + 10);
  if (n <= 0) return "ranking reply without keys";
  if (REQ_HEAD_SIZE + WIRE_KEY_SIZE * static_cast<size_t>(n) > size) return "ranking reply counts keys past its end";
  // Relative and all-contract rows stay so when the server reorders them, so that a saved block
  // keeps them relative.
  std::vector<std::pair<int32_t, uint8_t>> selectors;
  for (const ST_BlkItem& r : *rows)
    if (r.selector != 0 && IsQhMarket(r.market)) selectors.emplace_back(int32_t{r.index}, uint8_t{r.selector});
  std::vector<ST_BlkItem> out;
  out.reserve(static_cast<size_t>(n));
  // Stock keys land on scattered slots of the stock index: the slots of the keys a few places on
  // are asked for while this one is looked up.
  constexpr int kAhead = 8;
  for (int i = 0; i < n; ++i) {
    const uint8_t* k = packet + REQ_HEAD_SIZE + WIRE_KEY_SIZE * static_cast<size_t>(i);
    if (i + kAhead < n && !IsQhMarket(k[WIRE_KEY_SIZE * kAhead])) PrefetchIndexedZqCode(k + WIRE_KEY_SIZE * kAhead);
    if (IsQhMarket(k[0])) {
      // A futures key holds a 32-bit table index after the market byte, where a stock key holds a
      // code.
      const int32_t index = LoadLE<int32_t>(k + 1);
      // A key without a local record is dropped, so fewer than n rows may result.
      if (g_pQhCodes == nullptr || index < 0 || index >= g_nQhCodes) continue;
      out.push_back(RowOfRecord(g_pQhCodes[index], index));
      for (const auto& [at, selector] : selectors)
        if (at == index) out.back().selector = selector;
    } else {
      ST_ContractKey key{};
      key.market = k[0];
      std::memcpy(key.code, k + 1, sizeof key.code);
      // The packet gives no index for a stock, so it starts as unknown and the lookup by code
      // supplies it.
      key.index = -1;
      int index = -1;
      const ST_CodeRec* rec = FindCodeRecCached(&key, &index);
      if (rec == nullptr || index < 0) continue;
      PutRowOfRecord(*rec, index, out);
    }
  }
  rows->swap(out);
  return nullptr;
}
