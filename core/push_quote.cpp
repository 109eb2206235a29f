#include <array>
#include <bit>
#include <cstring>

#include "platform/afx/bytes.h"
#include "core/code_tables.h"
#include "core/frame_clock.h"
#include "core/input_log.h"
#include "core/quote_store_p.h"

namespace {

constexpr uint32_t kStockWordBits = 0x07FFFFFEu;  // bits 1-26: words 5-30
constexpr uint32_t kStockFullBits = 0x38000000u;  // bits 27-29: words 2-4, full entries only
constexpr uint32_t kTimeBit = 0x80000000u;
constexpr uint32_t kFuturesWordBits = 0x1FFFFFFEu;  // bits 1-28: words 5-30, 2 and 3
constexpr uint32_t kFuturesTailBits = 0x60000000u;  // bits 29-30: words 4 and 31
constexpr size_t kEntryHead = 8;
constexpr size_t kBlockSize = 10;

// Words from outside may be anything; sums and differences wrap as the 32-bit words do.
int32_t WrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t WrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// Where each mask bit's value goes, as a word number (0: not a word). Values follow in ascending
// bit order for both families, so an entry is decoded by walking its set bits.
constexpr std::array<uint8_t, 32> StockWordOfBit() {
  std::array<uint8_t, 32> t{};
  for (int b = 1; b <= 26; ++b) t[b] = static_cast<uint8_t>(b + 4);
  for (int b = 27; b <= 29; ++b) t[b] = static_cast<uint8_t>(b - 25);
  t[31] = 1;
  return t;
}
constexpr std::array<uint8_t, 32> FuturesWordOfBit() {
  std::array<uint8_t, 32> t{};
  for (int b = 1; b <= 26; ++b) t[b] = static_cast<uint8_t>(b + 4);
  t[27] = 2;
  t[28] = 3;
  t[29] = 4;
  t[30] = 31;
  t[31] = 1;
  return t;
}
constexpr std::array<uint8_t, 32> kStockWordOfBit = StockWordOfBit();
constexpr std::array<uint8_t, 32> kFuturesWordOfBit = FuturesWordOfBit();

// Copies one value per set bit of mask into the words the table names; returns the end of the values.
template <typename Hq>
const uint8_t* TakeWords(Hq& q, uint32_t mask, const std::array<uint8_t, 32>& wordOf, const uint8_t* v) {
  for (; mask != 0; mask &= mask - 1, v += 4)
    q.SetWord(wordOf[static_cast<size_t>(std::countr_zero(mask))], LoadLE<int32_t>(v));
  return v;
}

// Clears the words of the set bits of mask.
template <typename Hq>
void ClearWords(Hq& q, uint32_t mask, const std::array<uint8_t, 32>& wordOf) {
  for (; mask != 0; mask &= mask - 1) q.SetWord(wordOf[static_cast<size_t>(std::countr_zero(mask))], 0);
}

// The mask bits of a stock entry that carry a value: partial entries carry none for bits 27-29,
// and bits 0 and 30 carry none in either form.
inline uint32_t StockCarried(uint8_t flags, uint32_t mask) {
  return mask & (kStockWordBits | kTimeBit | ((flags & PUSH_FULL) ? kStockFullBits : 0));
}

// Bytes of the big-order blocks after a stock entry's values.
inline size_t StockBlockBytes(uint8_t flags) {
  if (!(flags & PUSH_FULL)) return 0;
  return ((flags & PUSH_SELL_BLOCK) ? kBlockSize : 0) + ((flags & PUSH_BUY_BLOCK) ? kBlockSize : 0);
}

// The lengths of entries are counted bits; where the processor has a popcount instruction the
// check runs in a copy compiled to use it, chosen once at load time. The counting stays in this
// function so that the copy's own instruction does it. Not under ThreadSanitizer, whose runtime is not
// up yet when the loader chooses.
#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute) && !defined(__SANITIZE_THREAD__)
#if __has_attribute(target_clones)
#define SHUOHE_POPCNT_CLONES __attribute__((target_clones("popcnt", "default")))
#endif
#endif
#ifndef SHUOHE_POPCNT_CLONES
#define SHUOHE_POPCNT_CLONES
#endif

// Checks every entry's length, family and index before anything is applied; so the apply pass
// below may assume a well-formed packet.
SHUOHE_POPCNT_CLONES const char* ValidatePush(const uint8_t* data, size_t length) {
  if (length < 6) return "shorter than its head";
  int16_t nStocks = LoadLE<int16_t>(data + 2), nFutures = LoadLE<int16_t>(data + 4);
  if (nStocks < 0 || nFutures < 0) return "negative entry count";
  size_t at = 6;
  for (int i = 0; i < nStocks + nFutures; ++i) {
    if (length - at < kEntryHead) return "entry cut short";
    const uint8_t* e = data + at;
    uint8_t market = e[1];
    int16_t index = LoadLE<int16_t>(e + 2);
    uint32_t mask = LoadLE<uint32_t>(e + 4);
    uint32_t carried;
    size_t blocks = 0;
    if (i < nStocks) {
      if (market > 0x2F) return "stock entry of another market";
      int32_t count = market < 0x20 ? g_nZqHqSh : g_nZqHqSz;
      if (index < 0 || index >= count) return "stock index outside the table";
      carried = StockCarried(e[0], mask);
      blocks = StockBlockBytes(e[0]);
    } else {
      if (market < 0x30) return "futures entry of another market";
      if (!g_pQhHq || index < 0 || index >= g_nQhCodes) return "futures index outside the table";
      carried = mask;
    }
    size_t len = kEntryHead + 4 * static_cast<size_t>(std::popcount(carried)) + blocks;
    if (length - at < len) return "entry cut short";
    at += len;
  }
  if (at != length) return "bytes after the last entry";
  return nullptr;
}

void UpdateSplit(ST_ZqHq& q, int32_t d, int32_t newLast, int32_t oldBid, int32_t oldAsk) {
  // A negative step is a correction of the day's volume, not a trade: it is not split.
  if (d < 0) return;
  auto halves = [&] {
    q.SetWord(HQ_WORD_INSIDE_VOLUME, WrapAdd(q.Word(HQ_WORD_INSIDE_VOLUME), d / 2));
    q.SetWord(HQ_WORD_OUTSIDE_VOLUME, WrapAdd(q.Word(HQ_WORD_OUTSIDE_VOLUME), d - d / 2));
  };
  if (oldBid == oldAsk) {
    halves();
  } else if (newLast >= oldAsk && oldAsk != 0) {
    q.SetWord(HQ_WORD_OUTSIDE_VOLUME, WrapAdd(q.Word(HQ_WORD_OUTSIDE_VOLUME), d));
    q.marks |= HQ_MARK_BUY;
  } else if (newLast > oldBid) {
    halves();
  } else {
    q.SetWord(HQ_WORD_INSIDE_VOLUME, WrapAdd(q.Word(HQ_WORD_INSIDE_VOLUME), d));
    q.marks |= HQ_MARK_SELL;
  }
}

void SetUpDown(uint16_t& marks, int32_t newLast, int32_t oldLast) {
  if (newLast == 0 || oldLast == 0) {
    marks &= static_cast<uint16_t>(~(HQ_MARK_UP | HQ_MARK_DOWN));
  } else if (newLast < oldLast) {
    marks = static_cast<uint16_t>((marks | HQ_MARK_DOWN) & ~HQ_MARK_UP);
  } else if (newLast > oldLast) {
    marks = static_cast<uint16_t>((marks | HQ_MARK_UP) & ~HQ_MARK_DOWN);
  }
}

uint16_t FullMarks(uint8_t flags) {
  if (flags & PUSH_UP) return HQ_MARK_UP;
  if (flags & PUSH_DOWN) return HQ_MARK_DOWN;
  return 0;
}

void CountBigOrder(ST_ZqHq& q, int32_t d, int32_t oldAmount) {
  static const float kThreshold[5] = {50, 100, 200, 300, 500};
  if (d < 101) return;
  float value;
  if (g_byDadanLevel >= 5) {
    if (d < 500) return;
    value = static_cast<float>(WrapSub(q.Word(HQ_WORD_AMOUNT), oldAmount));
  } else {
    value = static_cast<float>(q.Word(HQ_WORD_LAST)) * static_cast<float>(d) * 0.00001f;
    if (!(value > kThreshold[g_byDadanLevel])) return;
  }
  ST_BigOrders* block = (q.marks & HQ_MARK_BUY) ? &q.buyBig : (q.marks & HQ_MARK_SELL) ? &q.sellBig : nullptr;
  if (!block) return;
  block->count = static_cast<int16_t>(block->count + 1);
  block->amount += value;
  block->volume += static_cast<float>(d);
}

// Returns the entry's length; the entry is known to be well formed.
size_t ApplyStock(const uint8_t* e) {
  uint8_t flags = e[0];
  bool full = flags & PUSH_FULL;
  ST_ZqHq& q = e[1] < 0x20 ? g_pZqHq[LoadLE<int16_t>(e + 2)] : g_pZqHqSz[LoadLE<int16_t>(e + 2)];
  uint32_t mask = LoadLE<uint32_t>(e + 4);
  const uint8_t* v = e + kEntryHead;
  int32_t oldTime = q.Word(HQ_WORD_TIME), oldVolume = q.Word(HQ_WORD_VOLUME), oldAmount = q.Word(HQ_WORD_AMOUNT);
  int32_t oldBid = q.Word(HQ_WORD_BID), oldAsk = q.Word(HQ_WORD_ASK), oldLast = q.Word(HQ_WORD_LAST);
  uint32_t carried = StockCarried(flags, mask);
  if (full) ClearWords(q, ~mask & (kStockWordBits | kStockFullBits), kStockWordOfBit);
  v = TakeWords(q, carried, kStockWordOfBit, v);
  bool values = carried != 0;
  int32_t d = 0;
  if (values && (q.stamp != g_nHqGeneration || q.Word(HQ_WORD_TIME) != oldTime)) {
    q.stamp = g_nHqGeneration;
    if (!full) {
      q.marks &= static_cast<uint16_t>(~HQ_MARK_CHANGED);
      d = WrapSub(q.Word(HQ_WORD_VOLUME), oldVolume);
      if (d != 0) q.marks |= HQ_MARK_CHANGED;
      SetUpDown(q.marks, q.Word(HQ_WORD_LAST), oldLast);
      q.marks &= static_cast<uint16_t>(~(HQ_MARK_SELL | HQ_MARK_BUY));
      q.SetWord(HQ_WORD_LAST_VOLUME, d);
      UpdateSplit(q, d, q.Word(HQ_WORD_LAST), oldBid, oldAsk);
    } else {
      uint16_t marks = FullMarks(flags);
      if (q.Word(HQ_WORD_VOLUME) != oldVolume) marks |= HQ_MARK_CHANGED;
      if (flags & PUSH_SELL) marks |= HQ_MARK_SELL;
      else if (flags & PUSH_BUY) marks |= HQ_MARK_BUY;
      q.marks = marks;
    }
  }
  if (full) {
    if (flags & PUSH_SELL_BLOCK) {
      std::memcpy(&q.sellBig, v, kBlockSize);
      v += kBlockSize;
    }
    if (flags & PUSH_BUY_BLOCK) {
      std::memcpy(&q.buyBig, v, kBlockSize);
      v += kBlockSize;
    }
  } else {
    CountBigOrder(q, d, oldAmount);
  }
  return static_cast<size_t>(v - e);
}

int ExchangeIndex(uint8_t market) {
  switch (market) {
    case '0': return 0;
    case '1': return 1;
    case '2': return 2;
    case '5': return 3;
    case '3':
    case '4': return 4;
    default: return -1;
  }
}

// A trade outside every session window while the exchange is not marked open means it opened.
void InferExchangeState(uint8_t market, int64_t time) {
  const ST_TradeQuoteHooks* hooks = TradeQuoteHooks();
  if (!hooks || !hooks->isReady || !hooks->isReady() || market >= 0x40) return;
  int exchange = ExchangeIndex(market);
  if (exchange < 0 || !hooks->exchangeState || !hooks->onExchangeStatus) return;
  if (hooks->exchangeState(exchange) == EXCH_STATE_OPEN) return;
  int64_t gap = time - g_tNow;
  if (gap > 120 || gap < -120) return;
  if (hooks->inSessionWindow && hooks->inSessionWindow(market == '5' ? 1 : 0, time)) return;
  hooks->onExchangeStatus(exchange, EXCH_STATE_OPEN, 1);
}

size_t ApplyFutures(const uint8_t* e) {
  uint8_t flags = e[0];
  bool full = flags & PUSH_FULL;
  int16_t index = LoadLE<int16_t>(e + 2);
  ST_QhHq& q = g_pQhHq[index];
  uint32_t mask = LoadLE<uint32_t>(e + 4);
  const uint8_t* v = e + kEntryHead;
  if (mask & 1u) {
    g_pQhCodes[index].priceBase = LoadLE<int32_t>(v);
    v += 4;
  } else if (full) {
    g_pQhCodes[index].priceBase = 0;
  }
  bool byPrice = g_pQhContracts && (g_pQhContracts[index].varietyFlags & QH_VF_PRICE_CHANGE);
  int32_t oldTime = q.Word(HQ_WORD_TIME), oldLast = q.Word(HQ_WORD_LAST), oldVolume = q.Word(HQ_WORD_VOLUME);
  // Words 4 and 31 (bits 29 and 30) are cleared when absent from any entry, the others only by full ones.
  uint32_t cleared = kFuturesTailBits | (full ? kFuturesWordBits : 0);
  ClearWords(q, ~mask & cleared, kFuturesWordOfBit);
  v = TakeWords(q, mask & ~1u, kFuturesWordOfBit, v);
  bool values = mask != 0;
  if (values && (q.stamp != g_nHqGeneration || q.Word(HQ_WORD_TIME) != oldTime)) {
    q.stamp = g_nHqGeneration;
    if (!full) {
      q.marks &= static_cast<uint16_t>(~HQ_MARK_CHANGED);
      SetUpDown(q.marks, q.Word(HQ_WORD_LAST), oldLast);
    } else {
      q.marks = FullMarks(flags);
    }
    if (byPrice) {
      if (q.Word(HQ_WORD_LAST) != oldLast) q.marks |= HQ_MARK_CHANGED;
    } else {
      if (q.Word(HQ_WORD_VOLUME) != oldVolume) q.marks |= HQ_MARK_CHANGED;
      q.marks &= static_cast<uint16_t>(~(HQ_MARK_SELL | HQ_MARK_BUY));
      if (flags & PUSH_SELL) q.marks |= HQ_MARK_SELL;
      else if (flags & PUSH_BUY) q.marks |= HQ_MARK_BUY;
    }
  }
  if (!byPrice && q.Word(HQ_WORD_VOLUME) != oldVolume && oldVolume != 0 && q.Word(HQ_WORD_VOLUME) != 0)
    InferExchangeState(e[1], static_cast<uint32_t>(q.Word(HQ_WORD_TIME)));  // seconds since 1970, unsigned on the wire
  return static_cast<size_t>(v - e);
}

}  // namespace

bool OnPushQuote(const uint8_t* data, size_t length) {
  if (const char* why = ValidatePush(data, length)) {
    LogBadInput("pushed quotes", why, length);
    return false;
  }
  int nStocks = LoadLE<int16_t>(data + 2), nFutures = LoadLE<int16_t>(data + 4);
  size_t at = 6;
  for (int i = 0; i < nStocks; ++i) at += ApplyStock(data + at);
  for (int i = 0; i < nFutures; ++i) at += ApplyFutures(data + at);
  NotifyQuoteRefresh();
  return true;
}
