/*
 * Lays out the simulated market's stocks, contracts and quotes as little-endian byte packets. The
 * initial-data and contract-update encoders work out the packet size first, fill it with zeros and
 * write fields at fixed offsets, so bytes they do not write stay zero. Pushed quotes vary in
 * length and are appended entry by entry through CSimPushWriter, whose Take fills in the type and
 * the two entry counts in front. The snapshot, entries and random pushes share the AddFull
 * helpers; the random push also steps the market while it encodes.
 */
#include "sim/market_packets.h"

#include <algorithm>
#include <cstring>

namespace {

// Little-endian writers at a fixed offset of a packet that is already sized.
void Put8(SimPacket& p, size_t at, uint8_t v) { p.at(at) = v; }
// Keeps the low 16 bits of v, so signed and unsigned fields share one writer: -2 goes out as FE
// FF.
void Put16(SimPacket& p, size_t at, int32_t v) {
  p.at(at) = static_cast<uint8_t>(v);
  p.at(at + 1) = static_cast<uint8_t>(v >> 8);
}
// The 64-bit parameter takes int32_t and uint32_t values alike without changing them; the low 32
// bits are written.
void Put32(SimPacket& p, size_t at, int64_t v) {
  for (int i = 0; i < 4; ++i) p.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}
// Sends the float's bit pattern, not its rounded value: 1.0f becomes 00 00 80 3F.
void PutFloat(SimPacket& p, size_t at, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  Put32(p, at, u);
}
void PutBytes(SimPacket& p, size_t at, const void* src, size_t n) {
  // With n at zero, the index below would name the byte before the field, and at offset 0 it would
  // wrap round and throw.
  if (n == 0) return;
  // Taking at() of the last byte checks the whole range in one step: a field that runs past the
  // packet throws before anything is copied.
  std::memcpy(&p.at(at + n - 1) - (n - 1), src, n);
}
void Append32(SimPacket& p, int32_t v) {
  for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
// entry head -> uint8 flags, uint8 market, int16 index, uint32 mask
void AppendEntryHead(SimPacket& p, uint8_t flags, uint8_t market, int16_t index, uint32_t mask) {
  p.push_back(flags);
  p.push_back(market);
  p.push_back(static_cast<uint8_t>(index));
  p.push_back(static_cast<uint8_t>(static_cast<uint16_t>(index) >> 8));
  Append32(p, static_cast<int32_t>(mask));
}
// Words 5-30, one for each of mask bits 1-26 that is set.
void AppendMainWords(SimPacket& p, uint32_t mask, const int32_t* words) {
  // Entries carry no word numbers, so the ascending bit order is what tells a reader which value
  // is which. Mask 0x12 has bits 1 and 4 set and sends words 5 and 8.
  for (int b = 1; b <= 26; ++b)
    if (mask & (1u << b)) Append32(p, words[b + 4]);
}
void AppendBlock(SimPacket& p, const SimBigOrders& b) {
  size_t at = p.size();
  p.resize(at + 10);
  Put16(p, at, b.count);
  PutFloat(p, at + 2, b.amount);
  PutFloat(p, at + 6, b.volume);
}

constexpr size_t kCodeRecSize = 31;
constexpr size_t kContractSize = 49;

// Writes 4 + 6 * 20 = 124 bytes, which is why the heads at 14 and 138 adjoin and the next field
// starts at 262. cats must point to at least six categories.
void PutHead(SimPacket& p, size_t at, int32_t date, const SimCategory* cats) {
  Put32(p, at, date);
  for (int c = 0; c < 6; ++c) {
    size_t o = at + 4 + 20 * static_cast<size_t>(c);
    Put16(p, o, c);
    Put16(p, o + 2, cats[c].count);
    Put16(p, o + 4, cats[c].first);
    Put16(p, o + 6, cats[c].divisor);
    Put16(p, o + 8, cats[c].minutes);
    Put16(p, o + 10, 0);
    Put16(p, o + 12, cats[c].open1);
    Put16(p, o + 14, cats[c].close1);
    Put16(p, o + 16, cats[c].open2);
    Put16(p, o + 18, cats[c].close2);
  }
}

// Fills one 49-byte record in one of two layouts. Kind bit 0x40 gives the id all of bytes 8 to 31,
// drops the name and moves the series to byte 47. Otherwise the id has 14 bytes, followed by the
// series at 22 and the name at 24.
void PutContract(SimPacket& p, size_t at, const SimContract& c, int16_t index) {
  Put8(p, at, c.market);
  PutBytes(p, at + 1, c.code, 6);
  Put8(p, at + 7, c.type);
  // The id must end in a zero byte; its length decides both the copy here and whether a rest is
  // left over.
  size_t idLen = std::strlen(c.id);
  bool optionLike = (c.kind & 0x40) != 0;
  if (optionLike) {
    PutBytes(p, at + 8, c.id, std::min<size_t>(idLen, 24));
  } else {
    PutBytes(p, at + 8, c.id, std::min<size_t>(idLen, 14));
    Put16(p, at + 22, c.series);
    PutBytes(p, at + 24, c.name, 8);
  }
  Put8(p, at + 32, c.varietyFlags);
  Put16(p, at + 33, index);
  Put8(p, at + 35, c.kind);
  Put8(p, at + 36, c.decimals);
  Put32(p, at + 37, c.priceBase);
  PutBytes(p, at + 45, c.abbr, 4);
  // Bytes 47 and 48 are also the last two of the abbreviation, so this has to come after the
  // abbreviation is written.
  if (optionLike) Put16(p, at + 47, c.series);
  if (optionLike && (c.kind & 0x04) && idLen > 24) {
    // The rest of a long combination id takes the open-interest word and what follows.
    size_t rest = std::min<size_t>(idLen - 24, 6);
    // A 26-character id, for example, has 24 characters at 8 to 31 and two at 41 and 42, with the
    // closing zero at 43. Such a contract sends no open interest.
    PutBytes(p, at + 41, c.id + 24, rest);
    Put8(p, at + 41 + rest, 0);
  } else {
    Put32(p, at + 41, c.openInterest);
  }
}

}  // namespace

// Derives the figures from the stock's own fields without random draws, so repeated calls agree.
// With extra at 200, the total is 3e8 shares, 40 percent of them floating (1.2e8), and net assets
// are 3.00 per share.
SimFinance FinanceOf(const SimStock& s) {
  SimFinance f;
  f.totalShares = 1e8 + 1e6 * s.extra;
  f.floatShares = f.totalShares * (0.3 + 0.0005 * s.extra);
  // A few stocks lose money, as in any market.
  f.earnings = static_cast<float>((s.extra % 97) - 12) / 100;
  f.netAssets = static_cast<float>(100 + s.extra) / 100;
  f.reserve = static_cast<float>(s.extra % 300) / 100;
  f.undistributed = static_cast<float>(s.extra % 500) / 100;
  // Runs from 1 to 4 with the stock number.
  f.quarters = static_cast<uint8_t>(1 + s.number % 4);
  return f;
}

// Code records follow the order of Stocks(), while the reference and finance tables behind them
// are ordered by stock number, first market first. With map sizes 2 and 1 and three stocks, the
// references start at 274 + 93 = 367, the finance records at 403, and the packet ends at 502.
SimPacket EncodeZqInit(const CSimMarket& m) {
  const auto& stocks = m.Stocks();
  int16_t m1 = m.NumberMapSize(0), m2 = m.NumberMapSize(1);
  size_t n = stocks.size();
  size_t refs = 274 + kCodeRecSize * n;
  size_t fin = refs + 12 * static_cast<size_t>(m1 + m2);
  SimPacket p(fin + 33 * static_cast<size_t>(m1 + m2), 0);
  Put16(p, 0, 0x102);
  Put32(p, 10, m.DataTime());
  PutHead(p, 14, m.TradingDate(), m.Categories(1));
  PutHead(p, 138, m.TradingDate(), m.Categories(0));
  Put16(p, 262, m1);
  Put16(p, 264, m2);
  Put32(p, 266, static_cast<int32_t>(n));
  Put32(p, 270, static_cast<int32_t>(m.Contracts().size()));
  for (size_t i = 0; i < n; ++i) {
    const SimStock& s = stocks[i];
    size_t at = 274 + kCodeRecSize * i;
    Put8(p, at, s.market);
    PutBytes(p, at + 1, s.code, 6);
    PutBytes(p, at + 7, s.name, 8);
    Put16(p, at + 15, s.attr);
    Put32(p, at + 17, s.prevClose);
    Put16(p, at + 21, s.number);
    PutBytes(p, at + 23, s.abbr, 4);
    Put32(p, at + 27, s.extra);
    // The second market's slots follow the m1 slots of the first: with m1 at 2000, number 5 there
    // uses slot 2005. A number must stay below its own market's map size, or its records land in
    // another stock's place. Slots without a stock stay zero.
    size_t slot = static_cast<size_t>(s.number) + (s.market >= 0x20 ? static_cast<size_t>(m1) : 0);
    // The three lead values are used together, and only when the first two are positive; otherwise
    // all three are replaced by figures made from the stock's other fields.
    const bool lead = s.lead[0] > 0 && s.lead[1] > 0;
    PutFloat(p, refs + 12 * slot, lead ? s.lead[0] : static_cast<float>(s.prevClose));
    PutFloat(p, refs + 12 * slot + 4, lead ? s.lead[1] : static_cast<float>(1000 + s.extra));
    PutFloat(p, refs + 12 * slot + 8, lead ? s.lead[2] : static_cast<float>(s.number) * 1.5f);
    const SimFinance fi = FinanceOf(s);
    size_t f = fin + 33 * slot;
    // The doubles are copied as they lie in memory, so their byte order on the wire is the host's.
    PutBytes(p, f, &fi.totalShares, 8);
    PutBytes(p, f + 8, &fi.floatShares, 8);
    PutFloat(p, f + 16, fi.earnings);
    PutFloat(p, f + 20, fi.netAssets);
    PutFloat(p, f + 24, fi.reserve);
    PutFloat(p, f + 28, fi.undistributed);
    Put8(p, f + 32, fi.quarters);
  }
  return p;
}

// After the fixed-size contract table, at serves as a running cursor through markets, keys and
// series. Each loop must advance it by the record size used in the total below.
SimPacket EncodeQhInit(const CSimMarket& m) {
  const auto& contracts = m.Contracts();
  const auto& markets = m.QhMarkets();
  const auto& keys = m.VarietyKeys();
  const auto& series = m.Series();
  size_t count = contracts.size();
  size_t at = 22 + kContractSize * count;
  size_t size = at + 18 * markets.size() + 10 * keys.size() + 8 + 46 * series.size();
  SimPacket p(size, 0);
  Put16(p, 0, 0x8101);
  Put32(p, 10, m.DataTime());
  Put16(p, 14, static_cast<int32_t>(count));
  Put16(p, 16, static_cast<int32_t>(markets.size()));
  Put16(p, 18, static_cast<int32_t>(keys.size()));
  // The index field is zero here because the record's position already gives it; EncodeQhUpdate
  // fills it in.
  for (size_t i = 0; i < count; ++i) PutContract(p, 22 + kContractSize * i, contracts[i], 0);
  for (const SimQhMarket& q : markets) {
    Put8(p, at, q.market);
    PutBytes(p, at + 1, q.name, 8);
    Put32(p, at + 9, q.sessionOffset);
    Put16(p, at + 13, q.count);
    at += 18;
  }
  // The server sends the variety keys newest first; the program sorts them.
  for (size_t k = keys.size(); k-- > 0;) {
    const SimVarietyKey& v = keys[k];
    Put8(p, at, v.market);
    PutBytes(p, at + 1, v.prefix, 3);
    Put8(p, at + 5, static_cast<uint8_t>(v.lastDay));
    Put8(p, at + 6, static_cast<uint8_t>(v.monthOffset));
    Put16(p, at + 7, v.monthMask);
    Put8(p, at + 9, v.flags);
    at += 10;
  }
  Put16(p, at, static_cast<int32_t>(series.size()));
  Put16(p, at + 2, m.SeriesBank1());
  Put16(p, at + 4, m.FirstOptionLike());
  // Gives the length of the option-like run, taken to reach the end of the table: with 500
  // contracts and the first at 420 it is 80. This relies on Contracts() keeping them last.
  Put16(p, at + 6, static_cast<int32_t>(count) - m.FirstOptionLike());
  at += 8;
  for (const SimSeries& s : series) {
    // Four fields take 13 of the 46 bytes; the others remain zero.
    Put32(p, at, s.tick);
    Put32(p, at + 8, s.lot);
    Put32(p, at + 26, s.tickDivisor);
    Put8(p, at + 30, s.order);
    at += 46;
  }
  return p;
}

// An index outside the table makes at() throw, a negative one too, since it turns into a huge
// size_t.
SimPacket EncodeQhUpdate(const CSimMarket& m, const std::vector<int>& indexes, int32_t dataTime) {
  SimPacket p(22 + kContractSize * indexes.size(), 0);
  Put16(p, 0, 0x8106);
  Put32(p, 10, dataTime);
  Put16(p, 14, static_cast<int32_t>(indexes.size()));
  for (size_t i = 0; i < indexes.size(); ++i)
    PutContract(p, 22 + kContractSize * i, m.Contracts().at(static_cast<size_t>(indexes[i])),
                static_cast<int16_t>(indexes[i]));
  return p;
}

// The six zero bytes hold the place of the type and the two counts, which are known only in Take.
CSimPushWriter::CSimPushWriter() : m_out(6, 0) {}

void CSimPushWriter::AddStock(uint8_t flags, uint8_t market, int16_t index, uint32_t mask,
                              const int32_t words[31], const SimBigOrders* sell, const SimBigOrders* buy) {
  bool full = flags & 0x01;
  // The block flags are set here, not by the caller, so they match the blocks appended at the end.
  // An entry without the full flag 0x01 carries neither.
  if (sell && full) flags |= 0x40;
  if (buy && full) flags |= 0x80;
  AppendEntryHead(m_out, flags, market, index, mask);
  AppendMainWords(m_out, mask, words);
  // Bits 27 to 29 stand for words 2 to 4 and are sent in full entries only; the mask itself goes
  // out unchanged.
  if (full)
    for (int b = 27; b <= 29; ++b)
      if (mask & (1u << b)) Append32(m_out, words[b - 25]);
  if (mask & (1u << 31)) Append32(m_out, words[1]);
  if (full && sell) AppendBlock(m_out, *sell);
  if (full && buy) AppendBlock(m_out, *buy);
  ++m_stocks;
}

void CSimPushWriter::AddFutures(uint8_t flags, uint8_t market, int16_t index, uint32_t mask,
                                int32_t priceBase, const int32_t words[32]) {
  AppendEntryHead(m_out, flags, market, index, mask);
  if (mask & 1u) Append32(m_out, priceBase);
  AppendMainWords(m_out, mask, words);
  // Words for mask bits 27 to 31 in that order, so bit 30 sends word 31 and bit 31 sends word 1.
  // Unlike in stock entries, these do not depend on the full flag.
  static const int kTail[5] = {2, 3, 4, 31, 1};
  for (int b = 27; b <= 31; ++b)
    if (mask & (1u << b)) Append32(m_out, words[kTail[b - 27]]);
  ++m_futures;
}

SimPacket CSimPushWriter::Take() {
  Put16(m_out, 0, 0x500);
  Put16(m_out, 2, m_stocks);
  Put16(m_out, 4, m_futures);
  SimPacket out;
  // The swap leaves m_out empty, so the six head bytes must be put back before another entry is
  // added.
  out.swap(m_out);
  m_out.assign(6, 0);
  m_stocks = m_futures = 0;
  return out;
}

namespace {

// Reverses the numbering of AppendMainWords: word w sets bit w - 4. Nonzero words 8 and 30 give
// 0x04000010. Zero words are left out even of full entries, so a missing word there means zero.
// lastWord must not exceed 30, as higher bits have other meanings.
uint32_t FullMask(const int32_t* words, int lastWord) {
  uint32_t mask = 0;
  for (int w = 5; w <= lastWord; ++w)
    if (words[w] != 0) mask |= 1u << (w - 4);
  return mask;
}

void AddFullStock(CSimPushWriter& w, const CSimMarket& m, int s, uint8_t flags) {
  const SimStock& st = m.Stocks()[static_cast<size_t>(s)];
  // Words 1 to 4 are sent even when they are zero.
  uint32_t mask = FullMask(st.words, 30) | (7u << 27) | (1u << 31);
  SimBigOrders blocks[2];
  for (int b = 0; b < 2; ++b) blocks[b] = {st.bigCount[b], st.bigAmount[b], st.bigVolume[b]};
  // The wire index counts within the market, and Shanghai's stocks come first in Stocks(): with
  // 1000 of them, stock 1003 is sent as index 3.
  int16_t index = static_cast<int16_t>(s < m.ShanghaiTotal() ? s : s - m.ShanghaiTotal());
  // A side with a zero count passes null, which leaves out both its block and its flag.
  w.AddStock(flags | 0x01, st.market, index, mask, st.words, st.bigCount[0] ? &blocks[0] : nullptr,
             st.bigCount[1] ? &blocks[1] : nullptr);
}

void AddFullContract(CSimPushWriter& w, const CSimMarket& m, int c, uint8_t flags) {
  const SimContract& ct = m.Contracts()[static_cast<size_t>(c)];
  uint32_t mask = 1u | FullMask(ct.words, 30) | (0x1Fu << 27);
  // Contracts keep their index in the whole table, with no split by market.
  w.AddFutures(flags | 0x01, ct.market, static_cast<int16_t>(c), mask, ct.priceBase, ct.words);
}

}  // namespace

SimPacket EncodeSnapshotPush(const CSimMarket& m, int firstStock, int nStocks, int firstContract, int nContracts) {
  CSimPushWriter w;
  int stocks = static_cast<int>(m.Stocks().size()), contracts = static_cast<int>(m.Contracts().size());
  // The range is cut at the table's end: from 8 for 5 in a table of 10 sends stocks 8 and 9. The
  // start must not be negative.
  for (int s = firstStock; s < firstStock + nStocks && s < stocks; ++s) AddFullStock(w, m, s, 0);
  for (int c = firstContract; c < firstContract + nContracts && c < contracts; ++c) AddFullContract(w, m, c, 0);
  return w.Take();
}

SimPacket EncodeEntriesPush(const CSimMarket& m, const std::vector<int>& stocks, const std::vector<int>& contracts) {
  CSimPushWriter w;
  // Indexes outside the table are skipped, while a repeated one gives a repeated entry.
  for (int s : stocks)
    if (s >= 0 && s < static_cast<int>(m.Stocks().size())) AddFullStock(w, m, s, 0);
  for (int c : contracts)
    if (c >= 0 && c < static_cast<int>(m.Contracts().size())) AddFullContract(w, m, c, 0);
  return w.Take();
}

SimPacket EncodeRandomPush(CSimMarket& m, int nStocks, int nFutures, int fullEvery, const std::vector<int>& followedStocks,
                           const std::vector<int>& followedContracts) {
  CSimPushWriter w;
  m.Tick();
  int shTotal = m.ShanghaiTotal();
  int stockCount = static_cast<int>(m.Stocks().size());
  auto stepStock = [&](int s, bool mayBeFull) {
    // Picks that do not trade add no entry, so a push may hold fewer than nStocks.
    if (!m.StockTrades(s)) return;
    // Copied before the step, since StepStock works on the same stock and the direction flags
    // below compare against this value of word 8.
    int32_t old = m.Stocks()[static_cast<size_t>(s)].words[8];
    int32_t step = 0;
    uint8_t side = 0;
    uint32_t mask = m.StepStock(s, &step, &side, mayBeFull);
    const SimStock& st = m.Stocks()[static_cast<size_t>(s)];
    uint8_t flags = side;
    if (st.words[8] > old) flags |= 0x02;
    if (st.words[8] < old) flags |= 0x04;
    int16_t index = static_cast<int16_t>(s < shTotal ? s : s - shTotal);
    // Followed stocks pass false, which stops the test before Random is called, so they draw
    // nothing here and go out as change entries.
    if (mayBeFull && m.Random(static_cast<uint32_t>(fullEvery)) == 0) {
      AddFullStock(w, m, s, flags);
    } else {
      // Bit 31 is added so that word 1 goes along with each change.
      w.AddStock(flags, st.market, index, mask | (1u << 31), st.words);
    }
  };
  for (int k = 0; k < nStocks; ++k) stepStock(static_cast<int>(m.Random(static_cast<uint32_t>(stockCount))), true);
  for (int s : followedStocks)
    if (s >= 0 && s < stockCount) stepStock(s, false);
  int contracts = static_cast<int>(m.Contracts().size());
  auto stepContract = [&](int c, bool mayBeFull) {
    if (!m.ContractTrades(c)) return;
    int32_t old = m.Contracts()[static_cast<size_t>(c)].words[8];
    uint8_t side = 0;
    uint32_t mask = m.StepContract(c, &side);
    const SimContract& ct = m.Contracts()[static_cast<size_t>(c)];
    uint8_t flags = side;
    if (ct.words[8] > old) flags |= 0x02;
    if (ct.words[8] < old) flags |= 0x04;
    if (mayBeFull && m.Random(static_cast<uint32_t>(fullEvery)) == 0) {
      AddFullContract(w, m, c, flags);
    } else {
      // Bit 0 of the mask from StepContract decides whether the price base is sent; only bit 31 is
      // forced.
      w.AddFutures(flags, ct.market, static_cast<int16_t>(c), mask | (1u << 31), ct.priceBase, ct.words);
    }
  };
  for (int k = 0; k < nFutures; ++k) stepContract(static_cast<int>(m.Random(static_cast<uint32_t>(contracts))), true);
  for (int c : followedContracts)
    if (c >= 0 && c < contracts) stepContract(c, false);
  return w.Take();
}
