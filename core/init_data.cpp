/*
 * Turns the initial-data packets for stocks and futures into the tables that other code reads
 * through global pointers and counts. ProcInitData picks a handler by the packet's 16-bit type,
 * for network packets and cache files alike, and the handler checks all counts against the length
 * before it touches a table. The vectors behind Store() own the memory, so the globals must be
 * pointed at them again after any resize. Search rows are keyed by table index, which
 * RouteCodeSelection turns back into a record. Futures data wants stock data first, so its handler
 * loads the stock cache when none is held.
 */
#include "core/init_data.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include <unistd.h>

#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"
#include "core/code_search_rows.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/futures_varieties.h"
#include "core/input_log.h"
#include "core/qh_code_index.h"
#include "core/quote_store.h"

// Both pointers look into the vectors of Store() and share one length, g_nZqRefPrices, since the
// two arrays are indexed by the same slot. They are null when a packet carries no number maps.
ST_ZqRefPrice* g_pZqRefPrices = nullptr;
ST_ZqFinance* g_pZqFinance = nullptr;
int32_t g_nZqRefPrices = 0;
// Contract indexes in display order: the first g_nFixPzOthers entries are the other markets, the
// rest are futures. LinkOptionsToUnderlyings searches the futures part by bisection, so its order
// must not be disturbed.
std::vector<int32_t> FixPzSortArray;
int32_t g_nFixPzOthers = 0;
// Contract indexes with the g_nExtPzOptions options first and the remaining option-like contracts
// after them.
std::vector<int32_t> ExtPzSortArray;
int32_t g_nExtPzOptions = 0;
// Index of the first contract in the option-like tail of the table. It equals the contract count
// when the packet has no usable series block, and then no contract gets an option row or an
// underlying.
int32_t g_nQhOptionLikeFirst = 0;

// The record is a plain byte array, so each field is copied from its byte offset with memcpy; a
// cast to a wider type could read from an unaligned address.
ZqFinanceFields DecodeZqFinance(const ST_ZqFinance& rec) {
  ZqFinanceFields f{};
  const uint8_t* p = rec.data;
  std::memcpy(&f.f0, p, 8);
  std::memcpy(&f.f1, p + 8, 8);
  std::memcpy(&f.f2, p + 16, 4);
  std::memcpy(&f.f3, p + 20, 4);
  std::memcpy(&f.f4, p + 24, 4);
  std::memcpy(&f.f5, p + 28, 4);
  f.quarters = p[32];
  return f;
}

namespace {

// The slot of a stock's number in the records kept by stock number; -1 when it has none.
int ZqNumberSlot(const ST_CodeRec* rec) {
  // The records of both markets lie in one array, Shanghai numbers first, so a Shenzhen number is
  // shifted by the size of the Shanghai map. With maps of 1000 and 500, Shenzhen number 20 has
  // slot 1020.
  const int sh = static_cast<int>(g_zqNumberMaps[0].size());
  const int sz = static_cast<int>(g_zqNumberMaps[1].size());
  int n = rec->number;
  if (IsShMarket(rec->market)) return n >= 0 && n < sh && n < g_nZqRefPrices ? n : -1;
  // A Shenzhen number may come with or without the base; both forms lead to the same slot.
  if (n >= ZQ_SZ_NUMBER_BASE) n -= ZQ_SZ_NUMBER_BASE;
  return n >= 0 && n < sz && sh + n < g_nZqRefPrices ? sh + n : -1;
}

}  // namespace

// The result points into the shared table and holds only until the next stock packet rebuilds it,
// so callers should not keep it. Null means no table, no record or a number outside the maps.
const ST_ZqFinance* FindZqFinance(const ST_CodeRec* rec) {
  if (g_pZqFinance == nullptr || rec == nullptr) return nullptr;
  const int slot = ZqNumberSlot(rec);
  return slot >= 0 ? &g_pZqFinance[slot] : nullptr;
}

// Uses the same slot as FindZqFinance and has the same lifetime; a change to the slot rule must
// suit both arrays.
const ST_ZqRefPrice* FindZqRefPrice(const ST_CodeRec* rec) {
  if (g_pZqRefPrices == nullptr || rec == nullptr) return nullptr;
  const int slot = ZqNumberSlot(rec);
  return slot >= 0 ? &g_pZqRefPrices[slot] : nullptr;
}

namespace {

constexpr size_t kCodeRecSize = sizeof(ST_CodeRec);
constexpr size_t kContractSize = sizeof(ST_QhContractInit);
// The leading bytes that identify a code. Stock records, contract records and ST_CodeRec all begin
// with them, so they are copied and compared as raw memory.
constexpr size_t kKeyBytes = 7;
constexpr int32_t kMaxRecords = 32767;  // index hints and stock numbers are 16-bit

// The storage behind the table pointers of the code tables and the quote store.
struct Tables {
  std::vector<ST_CodeRec> zqCodes;
  std::vector<ST_ZqHq> zqHq;
  std::vector<ST_ZqRefPrice> refPrices;
  std::vector<ST_ZqFinance> finance;
  std::vector<ST_CodeRec> qhCodes;
  std::vector<ST_QhContract> qhContracts;
  std::vector<ST_QhHq> qhHq;
  std::vector<ST_PzKey> pzKeys;
  std::vector<ST_PzSlots> pzSlots;
  std::vector<ST_OptSeries> series[OPT_SERIES_BANKS];
  std::vector<ST_QhMarket> qhMarkets;
};
// Assigning to or resizing one of these vectors can move its data. Whoever does so must set the
// matching globals again before anything reads them, for the futures side through
// PointTablesAtStore.
Tables& Store() {
  static Tables t;
  return t;
}

// Totals of a market head as the packet carries it (category firsts relative to the market).
bool HeadTotal(const ST_MarketHead& h, int32_t* total) {
  // The last category ends where the market ends, so its first plus its count is the total: a
  // first of 1500 and a count of 20 give 1520. The loop then makes sure that no other category
  // reaches past that.
  const ST_MarketCat& last = h.cat[ZQ_CATEGORIES - 1];
  *total = static_cast<int32_t>(last.first) + last.count;
  if (last.first < 0 || last.count < 0) return false;
  for (const ST_MarketCat& c : h.cat) {
    if (c.first < 0 || c.count < 0 || c.first + c.count > *total) return false;
  }
  return true;
}

// Filled by CheckZqInit and meaningful only when that returned null; after a failure some members
// are unset.
struct ZqLayout {
  ST_MarketHead sz, sh;
  int32_t shTotal, szTotal, n;
  int16_t m1, m2;
  size_t refsAt, financeAt;
  size_t trailing;  // bytes after the last finance record, ignored
};

// Checks every count and offset of a stock initial-data packet against its length.
const char* CheckZqInit(const uint8_t* p, size_t length, ZqLayout* l) {
  // Returns null for a consistent packet, else the reason for the log. The length test must come
  // before the head is loaded, or a short packet would be read past its end.
  if (length < ZQ_INIT_HEAD_SIZE) return "shorter than its head";
  const auto head = LoadLE<ST_ZqInitHead>(p);
  l->sz = head.sz;
  l->sh = head.sh;
  if (!HeadTotal(l->sh, &l->shTotal) || !HeadTotal(l->sz, &l->szTotal)) return "inconsistent market head";
  l->n = l->shTotal + l->szTotal;
  // Keeps each record index within the int16_t entries of the number maps, and the shifted
  // Shenzhen category firsts within their 16 bits.
  if (l->n > kMaxRecords) return "too many stock records";
  l->m1 = head.shMapSize;
  l->m2 = head.szMapSize;
  if (l->m1 < 0 || l->m2 < 0) return "negative number-map size";
  // The packet holds the head, the code records, the reference prices and the finance records, in
  // that order. The last two have one entry per stock number, not per stock, so their count is the
  // sum of the map sizes. The sizes are widened before the sum.
  size_t maps = static_cast<size_t>(l->m1) + static_cast<size_t>(l->m2);
  l->refsAt = ZQ_INIT_HEAD_SIZE + kCodeRecSize * static_cast<size_t>(l->n);
  l->financeAt = l->refsAt + sizeof(ST_ZqRefPrice) * maps;
  const size_t end = l->financeAt + sizeof(ST_ZqFinance) * maps;
  if (length < end) return "shorter than its counts";
  l->trailing = length - end;
  return nullptr;
}

struct QhLayout {
  int32_t m, k, v;
  size_t marketsAt, keysAt, seriesAt;  // seriesAt 0: the packet has no series block
  int32_t seriesTotal, bank1, optionFirst, optionCount;
  size_t trailing;  // bytes after the last record, ignored
};

// Same contract as CheckZqInit: null or a reason. The blocks follow each other as contracts,
// markets, variety keys and then an optional series block with its own head of 8 bytes.
const char* CheckQhInit(const uint8_t* p, size_t length, QhLayout* l) {
  if (length < QH_INIT_HEAD_SIZE) return "shorter than its head";
  const auto head = LoadLE<ST_QhInitHead>(p);
  l->m = head.contracts;
  l->k = head.markets;
  l->v = head.keys;
  if (l->m < 0 || l->k < 0 || l->v < 0) return "negative count";
  l->marketsAt = QH_INIT_HEAD_SIZE + kContractSize * static_cast<size_t>(l->m);
  l->keysAt = l->marketsAt + sizeof(ST_QhMarket) * static_cast<size_t>(l->k);
  size_t headAt = l->keysAt + sizeof(ST_PzKey) * static_cast<size_t>(l->v);
  // Set before the first return that accepts a packet without series, so that the caller then
  // finds a complete, empty series layout.
  l->seriesAt = 0;
  l->seriesTotal = l->bank1 = l->optionFirst = l->optionCount = 0;
  if (length < headAt) return "shorter than its counts";
  // Fewer bytes than a series head after the variety keys: a packet without series and a short tail.
  l->trailing = length - headAt;
  if (length < headAt + 8) return nullptr;
  l->seriesTotal = LoadLE<int16_t>(p + headAt);
  l->bank1 = LoadLE<int16_t>(p + headAt + 2);
  l->optionFirst = LoadLE<int16_t>(p + headAt + 4);
  l->optionCount = LoadLE<int16_t>(p + headAt + 6);
  // bank1 is the number of series that go to the first bank; the rest go to the second. A total of
  // 10 with bank1 of 6 gives banks of 6 and 4.
  if (l->seriesTotal < 0 || l->bank1 < 0 || l->bank1 > l->seriesTotal) return "inconsistent series head";
  const size_t end = headAt + 8 + sizeof(ST_OptSeries) * static_cast<size_t>(l->seriesTotal);
  if (length < end) return "shorter than its series";
  l->seriesAt = headAt + 8;
  l->trailing = length - end;
  return nullptr;
}

// Clears the whole field first, because an update writes over an earlier contract and a shorter id
// would otherwise keep the tail of the old one.
void CopyId(ST_QhContract& c, const uint8_t* src, size_t n) {
  std::memset(c.instrumentId, 0, sizeof c.instrumentId);
  std::memcpy(c.instrumentId, src, n);
}

// Fills a contract, its code record and its open interest from one 49-byte record; every kind but
// the other markets and the plain futures is read like an option-like contract.
void ReadContract(const uint8_t* r, int index, ST_CodeRec& rec, ST_QhContract& c, ST_QhHq& q) {
  using R = ST_QhContractInit;
  constexpr size_t kId = offsetof(R, id), kOi = offsetof(R, openInterest);
  // The record may hold an earlier contract. Clearing it also leaves the name empty for
  // option-like contracts, for which no name is copied below.
  std::memset(&rec, 0, sizeof rec);
  std::memcpy(&rec, r, kKeyBytes);
  c.type = r[offsetof(R, type)];
  c.varietyFlags = r[offsetof(R, varietyFlags)];
  c.kindFlags = r[offsetof(R, kindFlags)];
  c.decimals = r[offsetof(R, decimals)];
  int32_t openInterest = LoadLE<int32_t>(r + kOi);
  if (rec.market > MKT_EXCHANGE_LAST || (c.kindFlags & QH_KIND_FUTURES)) {
    // A futures id shares its 16 bytes with the series index in the last two.
    CopyId(c, r + kId, rec.market > MKT_EXCHANGE_LAST ? 16 : sizeof(R::id));
    std::memcpy(rec.name, r + offsetof(R, name), 8);
    if (rec.market <= MKT_EXCHANGE_LAST) c.series = LoadLE<int16_t>(r + offsetof(R, series));
  } else {
    // An option-like id runs over 24 bytes, which is why no separate name is taken from the record
    // and the series index is read from another place than for a future.
    CopyId(c, r + kId, 24);
    c.series = LoadLE<int16_t>(r + offsetof(R, optionSeries));
    // A combination id that fills all 24 bytes runs on into the open-interest field, so those
    // bytes are text and the open interest is set to 0. The rest is taken up to the first zero
    // byte: a zero at offset 3 adds three characters, 27 in all. Without a zero in the 7 bytes, or
    // with one at once, the id stays at 24.
    if ((c.kindFlags & QH_KIND_COMBINATION) && std::memchr(r + kId, 0, 24) == nullptr) {
      openInterest = 0;
      const void* end = std::memchr(r + kOi, 0, 7);
      size_t rest = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - (r + kOi)) : 0;
      if (rest >= 1 && rest <= 6) std::memcpy(c.instrumentId + 24, r + kOi, rest);
    }
  }
  q.SetWord(QH_WORD_OPEN_INTEREST, openInterest);
  std::memcpy(rec.abbr, r + offsetof(R, abbr), 4);
  rec.priceBase = LoadLE<int32_t>(r + offsetof(R, priceBase));
  rec.extra = 0;
  rec.attr = 1;
  // For a futures code record the number is simply its own index in the contract table.
  rec.number = static_cast<int16_t>(index);
}

// Takes pointers and counts from the vectors together, so that they agree, and gives null for an
// empty table. It must run after each change of size and before code that works through the
// globals, such as LinkPzSlot.
void PointTablesAtStore() {
  Tables& t = Store();
  g_pQhCodes = t.qhCodes.empty() ? nullptr : t.qhCodes.data();
  g_pQhContracts = t.qhContracts.empty() ? nullptr : t.qhContracts.data();
  g_pQhHq = t.qhHq.empty() ? nullptr : t.qhHq.data();
  g_nQhCodes = static_cast<int32_t>(t.qhCodes.size());
  g_pPzKeys = t.pzKeys.empty() ? nullptr : t.pzKeys.data();
  g_pPzSlots = t.pzSlots.empty() ? nullptr : t.pzSlots.data();
  g_nPzKeys = static_cast<int16_t>(t.pzKeys.size());
  for (int b = 0; b < OPT_SERIES_BANKS; ++b) {
    g_pOptSeries[b] = t.series[b].empty() ? nullptr : t.series[b].data();
    g_nOptSeries[b] = static_cast<int32_t>(t.series[b].size());
  }
  g_pQhMarkets = t.qhMarkets.empty() ? nullptr : t.qhMarkets.data();
  g_nQhMarkets = static_cast<int32_t>(t.qhMarkets.size());
}

// Bytes a packet carries after its last record: kept out of the tables and reported once.
void LogTrailingBytes(const char* source, size_t trailing, size_t length) {
  if (trailing == 0) return;
  char why[64];
  std::snprintf(why, sizeof why, "%zu bytes after the last record ignored", trailing);
  LogBadInput(source, why, length);
}

// Gives the local calendar day as one number, year * 10000 + month * 100 + day, to compare with
// the date in a market head. tm_year counts from 1900 and tm_mon from 0, so 100, 0 and 2 give
// 20000102. A failed conversion gives 0.
int32_t LocalDate(int64_t t) {
  time_t tt = static_cast<time_t>(t);
  struct tm tm;
  if (!localtime_r(&tt, &tm)) return 0;
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

}  // namespace

CInitData::CInitData(CInitDataHost* host) : m_host(host) {}

// False means that a handler rejected the packet as malformed. A packet too short for a type, or
// of a type not handled here, counts as done and gives true.
bool CInitData::ProcInitData(const uint8_t* packet, size_t length) {
  if (length < 2) return true;
  uint16_t type = LoadLE<uint16_t>(packet);
  switch (type) {
    case PKT_ZQ_INIT_DATA: return ProcZqInitData(packet, length);
    case PKT_QH_INIT: return ProcQhInitData(packet, length);
    case PKT_QH_UPDATE: return ProcQhUpdate(packet, length);
    default: return true;
  }
}

// Stores the packet byte for byte as it arrived; LoadInitDataFile changes the mark in memory when
// it reads the file back.
void CInitData::WriteCache(const char* name, const uint8_t* p, size_t length) {
  // A cache that cannot be written only costs the next start its fallback.
  WriteFileAtomic(std::string(g_strAppDir) + name, p, length);
}

// Returns -1 when the file is missing, 0 when it is unreadable or rejected, and 1 when its packet
// was accepted.
int CInitData::LoadInitDataFile(const char* name) {
  std::string path = std::string(g_strAppDir) + name;
  if (::access(path.c_str(), F_OK) != 0) return -1;
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return 0;
  // Each file holds its own packet type only: futures data in the stock file would load the stock
  // file again while no stock data is held, without end.
  const uint16_t own = std::strcmp(name, ZQ_CACHE_FILE) == 0 ? PKT_ZQ_INIT_DATA : PKT_QH_INIT;
  if (bytes.size() < 2 || LoadLE<uint16_t>(bytes.data()) != own) {
    LogBadInput(name, "not the packet type of its file", bytes.size());
    return 0;
  }
  // Marks the copy in memory as coming from the cache. The handlers write the cache only when the
  // mark is 0, so a loaded file is not written out again.
  if (bytes.size() >= 4) {
    StoreLE<int16_t>(bytes.data() + 2, -1);
  }
  return ProcInitData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) ? 1 : 0;
}

bool CInitData::ProcZqInitData(const uint8_t* p, size_t length) {
  ZqLayout l;
  // Nothing has changed yet at this point, so a rejected packet leaves the present tables, the
  // cache file and the request state as they were.
  if (const char* why = CheckZqInit(p, length, &l)) {
    LogBadInput("stock initial data", why, length);
    return false;
  }
  LogTrailingBytes("stock initial data", l.trailing, length);
  if (LoadLE<ST_ZqInitHead>(p).cacheMark == 0) WriteCache(ZQ_CACHE_FILE, p, length);

  g_szMarketHead = l.sz;
  g_shMarketHead = l.sh;
  // Category firsts arrive relative to their own market, but the Shenzhen stocks follow the
  // Shanghai ones in the common table. With 2000 Shanghai stocks, a Shenzhen first of 30 becomes
  // 2030.
  for (ST_MarketCat& c : g_szMarketHead.cat) c.first = static_cast<int16_t>(c.first + l.shTotal);

  const uint8_t* recs = p + ZQ_INIT_HEAD_SIZE;
  // When every stock matches in code, attr, priceBase and extra, the code table, the live quotes
  // and the search rows are kept; a single difference or another count rebuilds them all.
  bool same = g_pZqCodes && g_nZqCodes == l.n;
  for (int32_t i = 0; same && i < l.n; ++i) {
    const ST_CodeRec& old = g_pZqCodes[i];
    ST_CodeRec rec;
    std::memcpy(&rec, recs + kCodeRecSize * static_cast<size_t>(i), kCodeRecSize);
    same = std::memcmp(&old, &rec, kKeyBytes) == 0 && old.attr == rec.attr && old.priceBase == rec.priceBase &&
           old.extra == rec.extra;
  }
  if (!same) {
    Tables& t = Store();
    // Row keys are table indexes, so the old rows would name different stocks after the rebuild.
    // They must go before rows with the same keys are appended.
    g_codeSearchRows.RemoveKeys(CODE_ID_ZQ, CODE_ID_QH - 1);
    size_t maps = static_cast<size_t>(l.m1) + static_cast<size_t>(l.m2);
    try {
      t.zqCodes.assign(static_cast<size_t>(l.n), ST_CodeRec{});
      t.zqHq.assign(static_cast<size_t>(l.n), ST_ZqHq{});
      t.refPrices.resize(maps);
      t.finance.resize(maps);
      // -1 marks a number that no stock in the packet uses.
      g_zqNumberMaps[0].assign(static_cast<size_t>(l.m1), -1);
      g_zqNumberMaps[1].assign(static_cast<size_t>(l.m2), -1);
    } catch (const std::bad_alloc&) {
      g_pZqCodes = nullptr;
      g_nZqCodes = 0;
      SetZqHqArrays(nullptr, 0, 0);
      m_host->FatalError("内存不够,系统退出!");
      return true;
    }
    if (maps > 0) {
      std::memcpy(t.refPrices.data(), p + l.refsAt, sizeof(ST_ZqRefPrice) * maps);
      std::memcpy(t.finance.data(), p + l.financeAt, sizeof(ST_ZqFinance) * maps);
    }
    // The vectors may have moved, so each pointer is taken again, with null for an empty table.
    g_pZqRefPrices = maps ? t.refPrices.data() : nullptr;
    g_pZqFinance = maps ? t.finance.data() : nullptr;
    g_nZqRefPrices = static_cast<int32_t>(maps);
    g_pZqCodes = l.n ? t.zqCodes.data() : nullptr;
    g_nZqCodes = l.n;
    SetZqHqArrays(l.n ? t.zqHq.data() : nullptr, l.shTotal, l.szTotal);
    if (!g_codeSearchRows.Grow(static_cast<size_t>(l.n))) {
      m_host->FatalError("ProcZqInitData,Grid::SetRowCount() Error,系统退出!");
      return true;
    }
    for (int32_t i = 0; i < l.n; ++i) {
      ST_CodeRec& rec = t.zqCodes[static_cast<size_t>(i)];
      std::memcpy(&rec, recs + kCodeRecSize * static_cast<size_t>(i), kCodeRecSize);
      ST_CodeSearchRow row{};
      row.key = CODE_ID_ZQ + i;
      SetRowText(row.text[0], rec.code, 6);
      SetRowText(row.text[1], rec.abbr, 4);
      SetRowText(row.text[2], rec.name, 8);
      g_codeSearchRows.Append(row);
      // Each map leads from a stock number to the index in the common table. A number outside its
      // map is left out, and of two stocks with one number the later wins.
      std::vector<int16_t>& map = g_zqNumberMaps[(rec.market & 0x10) ? 0 : 1];
      if (rec.number >= 0 && rec.number < static_cast<int32_t>(map.size()))
        map[static_cast<size_t>(rec.number)] = static_cast<int16_t>(i);
    }
  }
  IndexZqCodes();
  m_host->LayoutCarePz(1);
  // A zero time means that this is the first stock data, for which no action is posted. The test
  // must stay ahead of the assignment to m_tZqInitTime below.
  if (m_tZqInitTime != 0) m_host->PostAction(ACT_QH_INIT_DONE);
  m_bNoZqData = false;
  m_tZqInitTime = LoadLE<ST_ZqInitHead>(p).dataTime;
  // The code records may have been replaced, so the old selection is dropped.
  g_pSelectedCode = nullptr;
  g_codeSearchRows.Select(0);
  m_bFullInitNext = false;
  return true;
}

// Ties a contract to its variety: link becomes the index in the sorted key table, and the
// variety's slots get the contract. Options are passed over because their link holds the index of
// the underlying future instead. Unlisted contracts and those without a matching key keep -1.
void CInitData::LinkPzSlot(int index) {
  ST_QhContract& c = g_pQhContracts[index];
  if (c.kindFlags & QH_KIND_OPTION) return;
  c.link = -1;
  if (!(c.varietyFlags & QH_VF_LISTED)) return;
  for (int k = 0; k < g_nPzKeys; ++k) {
    if (std::memcmp(&g_pPzKeys[k], &g_pQhCodes[index], 4) != 0) continue;
    c.link = static_cast<int16_t>(k);
    ST_PzSlots& s = g_pPzSlots[k];
    // Once all slots are taken, a further contract replaces the last one and the count stays at
    // PZ_SLOTS, so the array is not overrun.
    if (s.count < PZ_SLOTS) s.slot[s.count++] = static_cast<int16_t>(index);
    else s.slot[PZ_SLOTS - 1] = static_cast<int16_t>(index);
    return;
  }
}

// A negative row appends, any other replaces that row. Contracts of the other markets show their
// short code, exchange contracts the full instrument id.
void CInitData::SetQhCodeRow(int index, int row) {
  const ST_CodeRec& rec = g_pQhCodes[index];
  ST_CodeSearchRow r{};
  r.key = CODE_ID_QH + index;
  if (rec.market > MKT_EXCHANGE_LAST) SetRowText(r.text[0], rec.code, 6);
  else SetRowText(r.text[0], g_pQhContracts[index].instrumentId, QH_INSTRUMENT_LEN);
  SetRowText(r.text[1], rec.abbr, 4);
  SetRowText(r.text[2], rec.name, 8);
  r.colour = GetCodeRowColour(rec.market);
  if (row < 0) g_codeSearchRows.Append(r);
  else g_codeSearchRows.SetRow(row, r);
}

// Takes row as SetQhCodeRow does. The kind flags are tested in a fixed order and the first one set
// gives the label, so a contract with several flags still shows one kind.
void CInitData::SetQhOptionRow(int index, int row) {
  const ST_QhContract& c = g_pQhContracts[index];
  ST_CodeSearchRow r{};
  r.key = CODE_ID_QH + index;
  const char* kind = (c.kindFlags & QH_KIND_FUTURES)       ? "期货"
                     : (c.kindFlags & QH_KIND_OPTION)      ? "期权"
                     : (c.kindFlags & QH_KIND_COMBINATION) ? "组合"
                     : (c.kindFlags & QH_KIND_OTHER)       ? "EFP"
                                                           : "";
  SetRowText(r.text[0], kind, static_cast<int>(std::strlen(kind)));
  SetRowText(r.text[2], c.instrumentId, QH_INSTRUMENT_LEN);
  r.colour = 1;
  r.searchFlag = 2;
  if (row < 0) g_codeSearchRows.Append(r);
  else g_codeSearchRows.SetRow(row, r);
}

// Replaces one contract in place; an index outside the table is ignored. The quote is cleared
// first because its figures belong to the old content, then ReadContract puts in the open
// interest. LinkPzSlot must come after that, as it goes by the new flags and code.
void CInitData::ApplyQhContractUpdate(const uint8_t* record, int index) {
  if (index < 0 || index >= g_nQhCodes) return;
  ST_QhHq& q = g_pQhHq[index];
  std::memset(&q, 0, sizeof q);
  ReadContract(record, index, g_pQhCodes[index], g_pQhContracts[index], q);
  LinkPzSlot(index);
  int row = g_codeSearchRows.FindKey(CODE_ID_QH + index);
  // An option-like contract outside its part of the table was given no row, so there is nothing to
  // refresh.
  if (row < 0) return;
  if (index < g_nQhOptionLikeFirst) SetQhCodeRow(index, row);
  else SetQhOptionRow(index, row);
}

bool CInitData::ProcQhInitData(const uint8_t* p, size_t length) {
  QhLayout l;
  if (const char* why = CheckQhInit(p, length, &l)) {
    LogBadInput("futures initial data", why, length);
    return false;
  }
  LogTrailingBytes("futures initial data", l.trailing, length);
  // Runs before any futures table is touched. When the cache file is missing or rejected, the
  // futures data is still processed.
  if (m_bNoZqData) LoadInitDataFile(ZQ_CACHE_FILE);
  if (LoadLE<ST_QhInitHead>(p).cacheMark == 0) WriteCache(QH_CACHE_FILE, p, length);

  m_bQhInitPending = false;
  Tables& t = Store();
  const uint8_t* recs = p + QH_INIT_HEAD_SIZE;
  // With an equal number of contracts the tables stay in place, and contracts whose code and base
  // price match keep their quotes. Another count means a full rebuild.
  bool kept = g_pQhCodes && g_nQhCodes == l.m;
  bool changed = false;
  for (int32_t i = 0; kept && i < l.m && !changed; ++i) {
    const uint8_t* r = recs + kContractSize * static_cast<size_t>(i);
    changed = std::memcmp(&g_pQhCodes[i], r, kKeyBytes) != 0 || g_pQhCodes[i].priceBase != LoadLE<int32_t>(r + offsetof(ST_QhContractInit, priceBase));
  }
  if (!kept && g_pQhCodes) {
    // Only the contract rows: the formula and command rows entered with the first futures data stay.
    g_codeSearchRows.RemoveKeys(CODE_ID_QH, CODE_ID_QH + 0xFFFF);
    t.qhCodes.clear();
    t.qhContracts.clear();
    t.qhHq.clear();
  }
  // A link is an index into the sorted variety keys, so new keys make all links and slots stale.
  // The slots start empty here and the contracts are linked again below.
  bool slotsRenewed = l.v > 0;
  if (slotsRenewed) {
    const uint8_t* keys = p + l.keysAt;
    t.pzKeys.resize(static_cast<size_t>(l.v));
    std::memcpy(t.pzKeys.data(), keys, sizeof(ST_PzKey) * static_cast<size_t>(l.v));
    std::stable_sort(t.pzKeys.begin(), t.pzKeys.end(),
                     [](const ST_PzKey& a, const ST_PzKey& b) { return ComparePzKeys(&a, &b) < 0; });
    t.pzSlots.assign(static_cast<size_t>(l.v), ST_PzSlots{});
  } else if (!kept) {
    // The old slots name contracts of the table just dropped.
    t.pzSlots.assign(t.pzKeys.size(), ST_PzSlots{});
  }
  // LinkPzSlot and ApplyQhContractUpdate work through the globals, which must match the resized
  // key and slot tables before the loop starts.
  PointTablesAtStore();

  if (kept) {
    for (int32_t i = 0; i < l.m; ++i) {
      const uint8_t* r = recs + kContractSize * static_cast<size_t>(i);
      // A contract that differs is read again, which also links it. One that is unchanged keeps
      // its quote and is linked again only when the slots were renewed.
      if (changed && (std::memcmp(&g_pQhCodes[i], r, kKeyBytes) != 0 || g_pQhCodes[i].priceBase != LoadLE<int32_t>(r + offsetof(ST_QhContractInit, priceBase))))
        ApplyQhContractUpdate(r, i);
      else if (slotsRenewed)
        LinkPzSlot(i);
    }
  } else {
    if (!AllocateQhTables(l.m)) return true;  // the frame is closing
    Tables& s = Store();
    // The series are used only when the option-like contracts form the exact tail of the table,
    // for example a first of 800 and a count of 200 among 1000 contracts.
    bool series = l.seriesAt != 0 && l.seriesTotal > 0 && l.optionFirst >= 0 && l.optionCount >= 0 &&
                  l.optionFirst + l.optionCount == l.m;
    for (auto& bank : s.series) bank.clear();
    if (series) {
      const ST_OptSeries* src = nullptr;
      s.series[0].resize(static_cast<size_t>(l.bank1));
      s.series[1].resize(static_cast<size_t>(l.seriesTotal - l.bank1));
      // Ties the literal 46 in the copies below to the real record size; a changed ST_OptSeries
      // stops the build instead of shifting the data.
      static_assert(sizeof(*src) == 46);
      if (l.bank1 > 0) std::memcpy(s.series[0].data(), p + l.seriesAt, 46 * static_cast<size_t>(l.bank1));
      if (l.seriesTotal > l.bank1)
        std::memcpy(s.series[1].data(), p + l.seriesAt + 46 * static_cast<size_t>(l.bank1),
                    46 * static_cast<size_t>(l.seriesTotal - l.bank1));
    }
    g_nQhOptionLikeFirst = series ? l.optionFirst : l.m;
    s.qhMarkets.resize(static_cast<size_t>(l.k));
    if (l.k > 0) std::memcpy(s.qhMarkets.data(), p + l.marketsAt, sizeof(ST_QhMarket) * static_cast<size_t>(l.k));
    // The series and market tables were resized after AllocateQhTables set the globals, so they
    // are set once more before FillQhTables.
    PointTablesAtStore();
    // One line for the packet, however many of its options lie outside the option-like part.
    if (int outside = FillQhTables(p, l.m)) {
      char why[96];
      std::snprintf(why, sizeof why, "ExtPzSortArray Error! %d options outside the option-like part", outside);
      LogBadInput("futures initial data", why, length);
    }
  }
  IndexQhCodes();
  UpdateFutVarities();
  // A zero time marks the first futures data, which subscribes to the pushes and adds the command
  // rows once. Later packets renew the layout instead. The time is stored only after this test.
  if (m_tQhInitTime == 0) {
    m_host->SendPushSubscription(1);
    m_host->AddWizardCommandRows();
    m_host->PostAction(ACT_ZQ_INIT_DONE);
  } else {
    m_host->LayoutCarePz(0);
    m_host->PostAction(ACT_QH_INIT_DONE);
  }
  m_tQhInitTime = LoadLE<ST_QhInitHead>(p).dataTime;
  g_pSelectedCode = nullptr;
  return true;
}

// Returns false after a fatal error. The codes are emptied and the globals set again first, so
// readers find a null table with a count of 0 instead of a half-built one.
bool CInitData::AllocateQhTables(int32_t m) {
  Tables& t = Store();
  {
    try {
      t.qhCodes.assign(static_cast<size_t>(m), ST_CodeRec{});
      t.qhContracts.assign(static_cast<size_t>(m), ST_QhContract{});
      t.qhHq.assign(static_cast<size_t>(m), ST_QhHq{});
      FixPzSortArray.clear();
      ExtPzSortArray.clear();
      FixPzSortArray.reserve(static_cast<size_t>(m));
      ExtPzSortArray.reserve(static_cast<size_t>(m));
    } catch (const std::bad_alloc&) {
      t.qhCodes.clear();
      PointTablesAtStore();
      m_host->FatalError("内存不够,系统退出!");
      return false;
    }
    if (!g_codeSearchRows.Grow(static_cast<size_t>(m))) {
      t.qhCodes.clear();
      PointTablesAtStore();
      m_host->FatalError("ProcQhInitData,Grid::SetRowCount() Error,系统退出!");
      return false;
    }
  }
  PointTablesAtStore();
  return true;
}

// Reads the contracts once the series and markets are in place, then builds the display order;
// returns the number of options outside the option-like part, which get no row.
int CInitData::FillQhTables(const uint8_t* p, int32_t m) {
  Tables& t = Store();
  // Each contract goes to at most one group: other market, future, option, or other option-like
  // kind. One with none of these flags stays in the table but gets no row.
  std::vector<int32_t> others, futures, options, optionLike;
  const uint8_t* recs = p + QH_INIT_HEAD_SIZE;
  for (int32_t i = 0; i < m; ++i) {
    const uint8_t* r = recs + kContractSize * static_cast<size_t>(i);
    ST_QhContract& c = t.qhContracts[static_cast<size_t>(i)];
    // ReadContract leaves both fields alone and LinkPzSlot skips options, so an option keeps this
    // -1 until its underlying is found.
    c.link = -1;
    c.varity = -1;
    ReadContract(r, i, t.qhCodes[static_cast<size_t>(i)], c, t.qhHq[static_cast<size_t>(i)]);
    if (r[0] > MKT_EXCHANGE_LAST) others.push_back(i);
    else if (c.kindFlags & QH_KIND_FUTURES) futures.push_back(i);
    else if (c.kindFlags & QH_KIND_OPTION_LIKE) (c.kindFlags & QH_KIND_OPTION ? options : optionLike).push_back(i);
    LinkPzSlot(i);
  }
  std::stable_sort(others.begin(), others.end(), [](int a, int b) { return CompareQhOtherCodes(a, b) < 0; });
  // The search in LinkOptionsToUnderlyings relies on this order, so CompareQhFutureCodes and
  // MatchQhCodePrefix have to agree on it.
  std::stable_sort(futures.begin(), futures.end(), [](int a, int b) { return CompareQhFutureCodes(a, b) < 0; });
  auto byId = [](int a, int b) { return CompareQhInstrumentIds(a, b) < 0; };
  std::stable_sort(options.begin(), options.end(), byId);
  std::stable_sort(optionLike.begin(), optionLike.end(), byId);
  FixPzSortArray = others;
  FixPzSortArray.insert(FixPzSortArray.end(), futures.begin(), futures.end());
  g_nFixPzOthers = static_cast<int32_t>(others.size());
  for (int32_t i : FixPzSortArray) SetQhCodeRow(i, -1);
  ExtPzSortArray = options;
  ExtPzSortArray.insert(ExtPzSortArray.end(), optionLike.begin(), optionLike.end());
  g_nExtPzOptions = static_cast<int32_t>(options.size());
  int outside = 0;
  for (int32_t i : ExtPzSortArray) {
    // Such a contract stays in ExtPzSortArray; it is only counted and gets no row.
    if (i < g_nQhOptionLikeFirst || i >= m) {
      ++outside;
      continue;
    }
    SetQhOptionRow(i, -1);
  }
  // Needs the sorted futures and g_nFixPzOthers, so it cannot move ahead of the lines that fill
  // them.
  LinkOptionsToUnderlyings();
  g_codeSearchRows.Select(0);
  return outside;
}

// Finds the future behind each option from the front of the option's id. An option without a match
// keeps a link of -1.
void CInitData::LinkOptionsToUnderlyings() {
  const int32_t futFirst = g_nFixPzOthers;
  const int32_t futEnd = static_cast<int32_t>(FixPzSortArray.size());
  // The last underlying found is tried first, which spares the search when neighbouring options
  // share one.
  int previous = -1;
  for (int32_t i = g_nQhOptionLikeFirst; i < g_nQhCodes; ++i) {
    ST_QhContract& opt = g_pQhContracts[i];
    if (!(opt.kindFlags & QH_KIND_OPTION)) continue;
    opt.link = -1;
    int cut = -1;
    // The first character at positions 5 to 7 that is not a digit ends the underlying's id. In
    // ab1234C100 position 5 is a digit and position 6 is C, so cut is 6 and the underlying is
    // ab1234. With digits at all three positions the option is skipped.
    for (int pos = 5; pos <= 7; ++pos) {
      char ch = opt.instrumentId[pos];
      if (ch < '0' || ch > '9') {
        cut = pos;
        break;
      }
    }
    if (cut < 0) continue;
    auto startsWith = [&](int fut) {
      const ST_QhContract& f = g_pQhContracts[fut];
      return std::memcmp(f.instrumentId, opt.instrumentId, static_cast<size_t>(cut)) == 0;
    };
    // The market must match too, since two markets could use the same leading characters.
    if (previous >= 0 && g_pQhCodes[previous].market == g_pQhCodes[i].market && startsWith(previous)) {
      opt.link = static_cast<int16_t>(previous);
      continue;
    }
    ST_ContractKey key{};
    key.market = g_pQhCodes[i].market;
    char id[QH_INSTRUMENT_LEN + 1] = {};
    std::memcpy(id, opt.instrumentId, static_cast<size_t>(cut));
    MakeQhContractCode(&key, id);
    int lo = futFirst, hi = futEnd - 1, found = -1;
    // Bisects only the futures part of FixPzSortArray. The prefix match may hit any future of the
    // group, so the contract found still has to be checked against the id.
    while (lo <= hi) {
      int mid = lo + (hi - lo) / 2;
      int c = MatchQhCodePrefix(&key, FixPzSortArray[static_cast<size_t>(mid)]);
      if (c == 0) {
        found = mid;
        break;
      }
      if (c < 0) hi = mid - 1;
      else lo = mid + 1;
    }
    if (found < 0) continue;
    int take = -1;
    if (startsWith(FixPzSortArray[static_cast<size_t>(found)])) {
      take = FixPzSortArray[static_cast<size_t>(found)];
    } else {
      // Walks at most 36 neighbours one way and stops where the first four bytes differ, because
      // the group ends there. A hit needs all seven key bytes equal. The walk goes forward first,
      // then backward.
      auto scan = [&](int step) {
        for (int n = 1, at = found + step; n <= 36 && at >= futFirst && at < futEnd; ++n, at += step) {
          int idx = FixPzSortArray[static_cast<size_t>(at)];
          if (std::memcmp(&g_pQhCodes[idx], &key, 4) != 0) return -1;
          if (std::memcmp(&g_pQhCodes[idx], &key, kKeyBytes) == 0) return idx;
        }
        return -1;
      };
      take = scan(1);
      if (take < 0) take = scan(-1);
    }
    if (take >= 0) {
      opt.link = static_cast<int16_t>(take);
      previous = take;
    }
  }
}

bool CInitData::ProcQhUpdate(const uint8_t* p, size_t length) {
  if (length < QH_INIT_HEAD_SIZE) {
    LogBadInput("contract update", "shorter than its head", length);
    return false;
  }
  int16_t n = LoadLE<ST_QhInitHead>(p).contracts;
  // A negative count is taken as 0 for the size, since as a size_t it would turn into a huge
  // number; the test below then rejects the packet.
  const size_t end = QH_INIT_HEAD_SIZE + kContractSize * static_cast<size_t>(std::max<int16_t>(n, 0));
  if (n < 0 || length < end) {
    LogBadInput("contract update", "shorter than its count", length);
    return false;
  }
  LogTrailingBytes("contract update", length - end, length);
  for (int i = 0; i < n; ++i) {
    const uint8_t* r = p + QH_INIT_HEAD_SIZE + kContractSize * static_cast<size_t>(i);
    // Each record names its own place in the table, so an update can cover scattered contracts but
    // cannot add any. Of two records with one index the later stays.
    ApplyQhContractUpdate(r, LoadLE<int16_t>(r + offsetof(ST_QhContractInit, index)));
  }
  IndexQhCodes();
  // The next futures request carries this time, see RequestInitData.
  m_tQhInitTime = LoadLE<ST_QhInitHead>(p).dataTime;
  UpdateFutVarities();
  return true;
}

// Emptying the store leaves the globals dangling, so they are reset at once. PointTablesAtStore
// covers the futures side only, and the stock pointers are cleared by hand. Each index is rebuilt
// after its table is gone, so that it refers to nothing freed.
void FreeInitDataTables() {
  Store() = Tables{};
  PointTablesAtStore();
  IndexQhCodes();
  g_pZqCodes = nullptr;
  g_nZqCodes = 0;
  IndexZqCodes();
  SetZqHqArrays(nullptr, 0, 0);
  g_pZqRefPrices = nullptr;
  g_pZqFinance = nullptr;
  g_nZqRefPrices = 0;
  g_zqNumberMaps[0].clear();
  g_zqNumberMaps[1].clear();
  g_shMarketHead = ST_MarketHead{};
  g_szMarketHead = ST_MarketHead{};
  FixPzSortArray.clear();
  ExtPzSortArray.clear();
  g_nFixPzOthers = g_nExtPzOptions = g_nQhOptionLikeFirst = 0;
  g_codeSearchRows.Clear();
  g_pSelectedCode = nullptr;
}

// The type takes bytes 0 and 1 and the time bytes 13 to 16; all others are zero. The buffer is
// cleared on each call, so one buffer can serve several requests.
void MakeInitRequest(uint16_t type, int32_t time, uint8_t out[INIT_REQUEST_SIZE]) {
  std::memset(out, 0, INIT_REQUEST_SIZE);
  StoreLE(out, type);
  StoreLE(out + 13, time);
}

void CInitData::RequestInitData(int64_t now) {
  // Full stock data is needed when it was asked for, when either market has no date, when the two
  // dates differ, or when the data held is missing or from another day than the market head.
  bool full = m_bFullInitNext || g_shMarketHead.date == 0 || g_szMarketHead.date == 0 ||
              g_shMarketHead.date != g_szMarketHead.date || m_tZqInitTime == 0 ||
              LocalDate(m_tZqInitTime) != g_shMarketHead.date;
  // After a start from the cache this overrides all the reasons above, and only the changes since
  // the cached time are requested.
  if (m_bInitFromCache) full = false;
  if (full || m_bQhInitPending) m_tInitRequest = now;
  uint8_t req[INIT_REQUEST_SIZE];
  if (full) {
    m_host->ShowProgress("正在传输初始化数据...");
    MakeInitRequest(PKT_ZQ_INIT_FULL, 0, req);
  } else {
    MakeInitRequest(PKT_ZQ_INIT_SINCE, static_cast<int32_t>(m_tZqInitTime), req);
    m_host->CloseProgress();
  }
  m_host->SendRequest(req, sizeof req);
  // The futures request goes out after the stock one. It carries the time of the futures data
  // held, which is 0 when there is none.
  if (m_bQhInitPending) {
    MakeInitRequest(PKT_QH_INIT, static_cast<int32_t>(m_tQhInitTime), req);
    m_host->SendRequest(req, sizeof req);
  }
}

// Maps a search-row key to what selecting it does. The two special ranges lie above 0x10000000, so
// they must be tested before the general command range, which would otherwise take them.
ST_CodeSelection RouteCodeSelection(int32_t key, int activePageType) {
  constexpr int32_t kFormulaBase = 0x10001000;
  constexpr int32_t kCommandBase = 0x0FFF7FFD;
  ST_CodeSelection s;
  if (key == -1) return s;
  if (key >= kFormulaBase && key < kFormulaBase + 0x300) {
    s.route = SEL_ROUTE_COMMAND;
    // Formula keys map one to one onto commands from 35006 upward: 0x10001002 gives 35008.
    s.command = static_cast<uint32_t>(35006 + (key - kFormulaBase));
    return s;
  }
  if (key >= 0x100004F0 && key <= 0x100004FF) {
    s.route = SEL_ROUTE_KEY;
    // Gives 0x70 to 0x7F, the virtual key codes that begin with F1: 0x100004F0 becomes 0x70.
    s.virtualKey = key - 0x10000480;
    s.toView = activePageType >= 0;
    return s;
  }
  if (key >= 0x10000000) {
    s.route = SEL_ROUTE_COMMAND;
    // The lowest key, 0x10000000, gives command 0x8003, which is 32771.
    s.command = static_cast<uint32_t>(key - kCommandBase);
    return s;
  }
  // The index is checked against the present count, so a key left over from a larger table ends as
  // SEL_ROUTE_BAD_KEY instead of a pointer past the end.
  if (key >= CODE_ID_QH && key - CODE_ID_QH < g_nQhCodes && g_pQhCodes) {
    s.record = &g_pQhCodes[key - CODE_ID_QH];
    s.wizardMode = 2;
  } else if (key >= CODE_ID_ZQ && key < CODE_ID_QH && key - CODE_ID_ZQ < g_nZqCodes && g_pZqCodes) {
    s.record = &g_pZqCodes[key - CODE_ID_ZQ];
    s.wizardMode = 1;
    s.codeAsInput = true;
  } else {
    s.route = SEL_ROUTE_BAD_KEY;
    return s;
  }
  s.route = SEL_ROUTE_RECORD;
  // The three listed types have only 0x60 in the masked bits and so need naming; a type such as
  // 0x75 passes the mask. The sign test is needed because -1 has all bits set and would pass as
  // well.
  s.toView = activePageType == 99 || activePageType == 611 || activePageType == 32867 ||
             (activePageType >= 0 && (activePageType & 0x70) == 0x70);
  return s;
}
