/*
 * Checks how initial data packets for stocks and futures become the global code, quote, sorting
 * and search tables. Packets are encoded from a simulated market, sometimes altered at fixed byte
 * offsets, and fed to CInitData; the tests then compare the tables with the simulation, and the
 * recording host shows what was requested or announced. Futures data build on stock data, so the
 * stock packet or its cache comes first. The tables are global and outlive a CInitData object, so
 * tests that start over call FreeInitDataTables and create a new one. SnapshotTables gives the
 * whole state as one string for before and after comparisons.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "market_fixture.h"
#include "platform/afx/atomic_file.h"
#include "core/code_search_rows.h"
#include "core/code_tables.h"
#include "core/input_log.h"
#include "core/quote_store.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::string out;
  ReadWholeFile(path, out);
  return out;
}

std::string Bytes(const SimPacket& p) { return std::string(p.begin(), p.end()); }

// The length is bounded because an id that fills the field has no terminator.
std::string Id(int index) {
  const ST_QhContract& c = g_pQhContracts[index];
  return std::string(c.instrumentId, strnlen(c.instrumentId, QH_INSTRUMENT_LEN));
}

// Returns -1 when no contract has the id, so callers check the result before using it as an index.
int FindContract(const char* id) {
  for (int i = 0; i < g_nQhCodes; ++i)
    if (Id(i) == id) return i;
  return -1;
}

// The contract stores only an index into the series table; the position for sorting is in the
// series record.
int SeriesOrder(int index) { return g_pOptSeries[0][g_pQhContracts[index].series].order; }

using InitData = MarketFixture;

TEST_F(InitData, StockTablesFollowThePacket) {
  ASSERT_TRUE(Feed(EncodeZqInit(sim_)));
  const auto& stocks = sim_.Stocks();
  ASSERT_EQ(g_nZqCodes, static_cast<int>(stocks.size()));
  EXPECT_EQ(g_nZqHqSh, sim_.ShanghaiTotal());
  EXPECT_EQ(g_nZqHqSz, g_nZqCodes - sim_.ShanghaiTotal());
  // Both markets share one quote array with Shanghai first, so the Shenzhen pointer is just an
  // offset into it.
  EXPECT_EQ(g_pZqHqSz, g_pZqHq + sim_.ShanghaiTotal());
  // Shenzhen category firsts become absolute.
  EXPECT_EQ(+g_szMarketHead.cat[0].first, sim_.ShanghaiTotal());
  // The packet counts Shenzhen categories from the start of their own market; the table adds the
  // Shanghai total, so the value can index the shared array directly.
  EXPECT_EQ(+g_szMarketHead.cat[1].first, sim_.ShanghaiTotal() + sim_.Categories(1)[1].first);
  for (int i = 0; i < g_nZqCodes; ++i) {
    const SimStock& s = stocks[static_cast<size_t>(i)];
    ASSERT_EQ(0, std::memcmp(g_pZqCodes[i].code, s.code, 6));
    ASSERT_EQ(+g_pZqCodes[i].priceBase, s.prevClose);
    // Each market has its own map from stock number to position in the shared array, so equal
    // numbers in both markets do not collide.
    const auto& map = g_zqNumberMaps[i < sim_.ShanghaiTotal() ? 0 : 1];
    ASSERT_EQ(map[static_cast<size_t>(s.number)], i);
  }
  EXPECT_EQ(std::count(g_zqNumberMaps[0].begin(), g_zqNumberMaps[0].end(), -1),
            static_cast<long>(g_zqNumberMaps[0].size()) - sim_.ShanghaiTotal());
  // One row per stock, the first names the first record.
  ASSERT_EQ(g_codeSearchRows.Rows().size(), stocks.size());
  EXPECT_EQ(g_codeSearchRows.Rows()[0].key, CODE_ID_ZQ);
  EXPECT_STREQ(g_codeSearchRows.Rows()[0].text[0], "0A0001");
  EXPECT_STREQ(g_codeSearchRows.Rows()[0].text[2], "上证指数");
  // The market byte holds the market in its high digit and the category in its low one: 0x21 is
  // Shenzhen, category 1. The index -1 leaves the search only the code to go by, and it must end
  // at the first record of that category.
  ST_ContractKey key{0x21, {'0', '0', '0', '0', '0', '1'}, -1, 0};
  EXPECT_EQ(SearchCodeRec(&key), sim_.ShanghaiTotal() + sim_.Categories(1)[1].first);
  EXPECT_EQ(init_.m_tZqInitTime, sim_.DataTime());
  EXPECT_FALSE(init_.m_bNoZqData);
  EXPECT_FALSE(init_.m_bFullInitNext);
  EXPECT_EQ(host_.layouts, std::vector<int>{1});
}

TEST_F(InitData, EqualStockDataKeepsTablesAndPointers) {
  ASSERT_TRUE(Feed(EncodeZqInit(sim_)));
  ST_CodeRec* codes = g_pZqCodes;
  ST_ZqHq* quotes = g_pZqHq;
  // A marked quote shows whether the table was kept: a rebuild would lose the value even if the
  // memory came back at the same address.
  quotes[5].SetWord(8, 1234);
  SimPacket again = EncodeZqInit(sim_);
  int32_t later = sim_.DataTime() + 3600;
  // The data time sits at offset 10. Only it differs between the two packets, so the stored time
  // must advance while the tables stay.
  std::memcpy(again.data() + 10, &later, 4);
  ASSERT_TRUE(Feed(again));
  EXPECT_EQ(g_pZqCodes, codes);
  EXPECT_EQ(g_pZqHq[5].Word(8), 1234);
  EXPECT_EQ(init_.m_tZqInitTime, later);
  // A re-login tells the frame to re-resolve its futures keys.
  EXPECT_EQ(host_.actions, std::vector<int>{ACT_QH_INIT_DONE});
  // The rows must not be appended a second time.
  EXPECT_EQ(g_codeSearchRows.Rows().size(), sim_.Stocks().size());
}

TEST_F(InitData, FuturesDisplayOrderAndRows) {
  LoadMarket();
  const auto& contracts = sim_.Contracts();
  ASSERT_EQ(g_nQhCodes, static_cast<int>(contracts.size()));
  EXPECT_EQ(g_nQhOptionLikeFirst, sim_.FirstOptionLike());
  // Every plain contract is in FixPzSortArray once: other markets first, then the exchange futures
  // grouped by variety in series order.
  ASSERT_EQ(static_cast<int>(FixPzSortArray.size()), sim_.FirstOptionLike());
  // The set drops duplicates, so equal sizes mean that no contract appears twice.
  std::set<int> seen(FixPzSortArray.begin(), FixPzSortArray.end());
  EXPECT_EQ(seen.size(), FixPzSortArray.size());
  for (int k = 0; k < static_cast<int>(FixPzSortArray.size()); ++k) {
    uint8_t market = g_pQhCodes[FixPzSortArray[static_cast<size_t>(k)]].market;
    EXPECT_EQ(k < g_nFixPzOthers, market > '5') << k;
  }
  // Starts one past the first exchange contract, so that both neighbours belong to the exchange
  // part.
  for (size_t k = static_cast<size_t>(g_nFixPzOthers) + 1; k < FixPzSortArray.size(); ++k) {
    int a = FixPzSortArray[k - 1], b = FixPzSortArray[k];
    // Four bytes, the market and three characters of the code, identify the variety. Within one
    // variety the series order decides; between varieties the whole seven-byte key does.
    if (std::memcmp(&g_pQhCodes[a], &g_pQhCodes[b], 4) == 0) {
      EXPECT_LT(SeriesOrder(a), SeriesOrder(b));
    } else {
      EXPECT_LT(std::memcmp(&g_pQhCodes[a], &g_pQhCodes[b], 7), 0);
    }
  }
  // Options, then the other option-like contracts, each by instrument id.
  ASSERT_EQ(ExtPzSortArray.size(), contracts.size() - static_cast<size_t>(sim_.FirstOptionLike()));
  for (size_t k = 0; k < ExtPzSortArray.size(); ++k) {
    bool option = g_pQhContracts[ExtPzSortArray[k]].kindFlags & QH_KIND_OPTION;
    EXPECT_EQ(static_cast<int>(k) < g_nExtPzOptions, option);
    // The pair across the border between options and the other contracts is skipped, because the
    // ids start over there.
    if (k > 0 && static_cast<int>(k) != g_nExtPzOptions) {
      EXPECT_LE(CompareQhInstrumentIds(ExtPzSortArray[k - 1], ExtPzSortArray[k]), 0);
    }
  }
  // Rows: stocks, then futures in display order, then options.
  const auto& rows = g_codeSearchRows.Rows();
  ASSERT_EQ(rows.size(), sim_.Stocks().size() + contracts.size());
  const ST_CodeSearchRow& first = rows[sim_.Stocks().size()];
  EXPECT_EQ(first.key, CODE_ID_QH + FixPzSortArray[0]);
  EXPECT_EQ(first.colour, 2);  // market 'P'
  const ST_CodeSearchRow& fut = rows[sim_.Stocks().size() + static_cast<size_t>(g_nFixPzOthers)];
  EXPECT_EQ(fut.colour, 1);
  // A row's key is CODE_ID_QH plus the contract's index, not its display position, so subtracting
  // the base leads back to the contract.
  EXPECT_STREQ(fut.text[0], Id(fut.key - CODE_ID_QH).c_str());
  const ST_CodeSearchRow& opt = rows[sim_.Stocks().size() + FixPzSortArray.size()];
  EXPECT_STREQ(opt.text[0], "期权");
  EXPECT_STREQ(opt.text[1], "");
  EXPECT_EQ(opt.searchFlag, 2);
  const ST_CodeSearchRow& spread = rows.back();
  EXPECT_STREQ(spread.text[0], "组合");
  // The first futures data subscribes to pushes and tells the frame the tables are in.
  EXPECT_EQ(host_.subscriptions, std::vector<int>{1});
  EXPECT_EQ(host_.actions, std::vector<int>{ACT_ZQ_INIT_DONE});
  EXPECT_FALSE(init_.m_bQhInitPending);
}

TEST_F(InitData, ContractFieldsByKind) {
  LoadMarket();
  int rb = FindContract("rb2701");
  ASSERT_GE(rb, 0);
  // The six-character code keeps only the last digit of the year: rb2701 becomes rb0701. The full
  // id stays in instrumentId, and the variety part is rb0.
  EXPECT_EQ(0, std::memcmp(g_pQhCodes[rb].code, "rb0701", 6));
  EXPECT_EQ(+g_pQhCodes[rb].number, rb);
  EXPECT_EQ(+g_pQhCodes[rb].attr, 1);
  EXPECT_EQ(+g_pQhCodes[rb].extra, 0);
  EXPECT_GE(+g_pQhContracts[rb].link, 0);  // its variety key
  // For a plain contract link is a position in g_pPzKeys; for an option it is the index of the
  // underlying contract.
  EXPECT_EQ(0, std::memcmp(&g_pPzKeys[g_pQhContracts[rb].link], &g_pQhCodes[rb], 4));
  EXPECT_EQ(g_pQhHq[rb].Word(QH_WORD_OPEN_INTEREST), sim_.Contracts()[static_cast<size_t>(rb)].openInterest);
  // A combination whose id overflows the 24-byte field carries the rest in the open-interest word.
  int longSpread = FindContract("SPC SR701&SR705&SR709&CF7");
  ASSERT_GE(longSpread, 0);
  // Those packet bytes are text here, so the quote must start with an open interest of 0 and not
  // with the text read as a number.
  EXPECT_EQ(g_pQhHq[longSpread].Word(QH_WORD_OPEN_INTEREST), 0);
  // Every variety key's slots hold exactly its contracts.
  for (int k = 0; k < g_nPzKeys; ++k)
    for (int s = 0; s < g_pPzSlots[k].count; ++s)
      EXPECT_EQ(0, std::memcmp(&g_pQhCodes[g_pPzSlots[k].slot[s]], &g_pPzKeys[k], 4));
  // Strictly ascending order also rules out duplicate variety keys.
  for (int k = 1; k < g_nPzKeys; ++k) EXPECT_LT(ComparePzKeys(&g_pPzKeys[k - 1], &g_pPzKeys[k]), 0);
  // Relative keys resolve through the slots and the series.
  ST_ContractKey second{'0', {'r', 'b', '0'}, -1, 2};
  // The last field of the key asks for the second contract of variety rb0, and resolving it fills
  // in index.
  ASSERT_EQ(ResolveRelativeContract(&second), 1);
  EXPECT_EQ(Id(second.index), "rb2701");  // rb2612 is the nearest
}

TEST_F(InitData, OptionsLinkToTheirUnderlying) {
  LoadMarket();
  struct Case {
    const char* option;
    const char* underlying;  // nullptr: no futures contract
  } cases[] = {
      {"m2701-C-3100", "m2701"},
      {"m2703-P-3023", "m2703"},
      {"cu2701C72000", "cu2701"},
      {"SR701C5800", "SR701"},
      {"IO2701-C-3800", nullptr},
  };
  // The ids come with and without dashes and with three or four digits for the month. IO2701 has
  // no futures contract, so its link must be -1 and not a contract with a similar name.
  for (const Case& c : cases) {
    int o = FindContract(c.option);
    ASSERT_GE(o, 0) << c.option;
    int16_t link = g_pQhContracts[o].link;
    if (c.underlying) {
      ASSERT_GE(link, 0) << c.option;
      EXPECT_EQ(Id(link), c.underlying) << c.option;
    } else {
      EXPECT_EQ(link, -1) << c.option;
    }
  }
}

TEST_F(InitData, OptionIdWithDigitsAtFiveToSevenGetsNoUnderlying) {
  SimPacket p = EncodeQhInit(sim_);
  int o = sim_.FirstOptionLike();
  // Records start at offset 22 and are 49 bytes long, with the instrument id 8 bytes in. The new
  // id has 2701 at positions 1 to 4 and the extra digits 123 at 5 to 7, so m2701 must not be taken
  // as its underlying.
  std::memcpy(p.data() + 22 + 49 * static_cast<size_t>(o) + 8, "m2701123-C-1", 12);
  ASSERT_TRUE(Feed(EncodeZqInit(sim_)));
  ASSERT_TRUE(Feed(p));
  EXPECT_EQ(+g_pQhContracts[o].link, -1);
}

TEST_F(InitData, CacheRoundTripGivesIdenticalTables) {
  LoadMarket();
  std::string loaded = SnapshotTables();
  // The cache files hold the packets byte for byte, so reading them runs the same checks as data
  // from the server.
  EXPECT_EQ(ReadFile(AppFile(ZQ_CACHE_FILE)), Bytes(EncodeZqInit(sim_)));
  EXPECT_EQ(ReadFile(AppFile(QH_CACHE_FILE)), Bytes(EncodeQhInit(sim_)));

  // With the tables freed and a new CInitData, whatever the snapshot shows next can only come from
  // the cache files.
  FreeInitDataTables();
  RecordingHost host;
  CInitData fresh(&host);
  // Futures from the cache first load the stock cache when no stock data is held.
  EXPECT_EQ(fresh.LoadInitDataFile(QH_CACHE_FILE), 1);
  EXPECT_EQ(SnapshotTables(), loaded);
  EXPECT_EQ(fresh.m_tZqInitTime, sim_.DataTime());
  // Data read from the cache is not written back.
  std::filesystem::remove(AppFile(ZQ_CACHE_FILE));
  // Stock data are held by now, so the load succeeds without the stock cache file and must not
  // create it again.
  EXPECT_EQ(fresh.LoadInitDataFile(QH_CACHE_FILE), 1);
  EXPECT_FALSE(AppFileExists(ZQ_CACHE_FILE));
}

TEST_F(InitData, LoadInitDataFileTellsMissingFailedAndLoadedApart) {
  // The three results are -1 for a missing file, 0 for a refused one and 1 for a loaded one. Only
  // the refused file counts as bad input.
  EXPECT_EQ(init_.LoadInitDataFile(ZQ_CACHE_FILE), -1);
  EXPECT_EQ(g_nZqCodes, 0);
  SimPacket p = EncodeZqInit(sim_);
  // The file lacks its last byte, which must be enough to refuse it as a whole.
  ASSERT_TRUE(WriteFileAtomic(AppFile(ZQ_CACHE_FILE), p.data(), p.size() - 1));
  EXPECT_EQ(init_.LoadInitDataFile(ZQ_CACHE_FILE), 0);
  EXPECT_EQ(g_nZqCodes, 0);
  EXPECT_EQ(badInputs, 1);
  ASSERT_TRUE(WriteFileAtomic(AppFile(ZQ_CACHE_FILE), p.data(), p.size()));
  EXPECT_EQ(init_.LoadInitDataFile(ZQ_CACHE_FILE), 1);
  EXPECT_EQ(g_nZqCodes, static_cast<int>(sim_.Stocks().size()));
}

TEST_F(InitData, CacheFileOfTheOtherTypeIsRefusedNotLoadedWithoutEnd) {
  SimPacket qh = EncodeQhInit(sim_), zq = EncodeZqInit(sim_);
  ASSERT_TRUE(WriteFileAtomic(AppFile(ZQ_CACHE_FILE), qh.data(), qh.size()));
  ASSERT_TRUE(WriteFileAtomic(AppFile(QH_CACHE_FILE), zq.data(), zq.size()));
  EXPECT_EQ(init_.LoadInitDataFile(ZQ_CACHE_FILE), 0);
  EXPECT_EQ(init_.LoadInitDataFile(QH_CACHE_FILE), 0);
  EXPECT_EQ(g_nZqCodes, 0);
  EXPECT_EQ(g_nQhCodes, 0);
  // Futures data from the server try the stock cache, which is refused, and are taken.
  EXPECT_TRUE(Feed(qh));
  EXPECT_EQ(g_nQhCodes, static_cast<int>(sim_.Contracts().size()));
  // Two refusals come from the direct loads, the third from the stock cache tried while the
  // futures packet was fed.
  EXPECT_EQ(badInputs, 3);
}

TEST_F(InitData, DamagedPacketWritesNoCacheAndChangesNothing) {
  LoadMarket();
  std::string before = SnapshotTables();
  std::string zqCache = ReadFile(AppFile(ZQ_CACHE_FILE));
  std::string qhCache = ReadFile(AppFile(QH_CACHE_FILE));
  // The packets come from a different market with a later time, so even a partly applied packet
  // would change the snapshot.
  CSimMarket other(99, 20261218, sim_.DataTime() + 60);
  SimPacket zq = EncodeZqInit(other), qh = EncodeQhInit(other);
  int16_t hugeMap = 32000;
  // The stock packet keeps its length but holds a wrong value; the futures packet only loses its
  // last byte. Both kinds of damage must be found before anything is written.
  std::memcpy(zq.data() + 262, &hugeMap, 2);
  qh.pop_back();
  EXPECT_FALSE(Feed(zq));
  EXPECT_FALSE(Feed(qh));
  EXPECT_EQ(badInputs, 2);
  EXPECT_EQ(SnapshotTables(), before);
  EXPECT_EQ(ReadFile(AppFile(ZQ_CACHE_FILE)), zqCache);
  EXPECT_EQ(ReadFile(AppFile(QH_CACHE_FILE)), qhCache);
}

TEST_F(InitData, CategoryDivisorBelowOneCountsAsOne) {
  SimPacket p = EncodeZqInit(sim_);
  // Inside offsetof, cat names the member of the head; only the multiplication uses the parameter.
  // The sum is head offset, category array, chosen category, divisor field.
  auto divisorAt = [](size_t head, int cat) {
    return head + offsetof(ST_MarketHead, cat) + sizeof(ST_MarketCat) * static_cast<size_t>(cat) +
           offsetof(ST_MarketCat, priceDivisor);
  };
  const int16_t zero = 0, negative = -100;
  std::memcpy(p.data() + divisorAt(138, 1), &zero, 2);     // Shanghai A shares
  std::memcpy(p.data() + divisorAt(14, 1), &negative, 2);  // Shenzhen A shares
  ASSERT_TRUE(Feed(p));
  EXPECT_EQ(badInputs, 0);
  EXPECT_EQ(g_nZqCodes, static_cast<int>(sim_.Stocks().size()));
  // 0x11 and 0x21 are category 1 of each market, whose divisors were overwritten, so both fall
  // back to 1. Category 0 keeps the divisor from the packet.
  EXPECT_EQ(GetZqPriceUnit(0x11), 1);
  EXPECT_EQ(GetZqPriceUnit(0x21), 1);
  EXPECT_EQ(GetZqPriceUnit(0x10), sim_.Categories(0)[0].divisor);
}

TEST_F(InitData, BytesAfterTheLastRecordAreIgnoredAndLoggedOnce) {
  // Cuts off the series part at the end of the packet, an 8-byte head followed by the series
  // records.
  auto noSeries = [this] {
    SimPacket p = EncodeQhInit(sim_);
    p.resize(p.size() - 8 - sizeof(ST_OptSeries) * sim_.Series().size());
    return p;
  };
  const struct {
    const char* what;
    std::function<SimPacket()> packet;
    bool stocksFirst, futuresFirst;
  } cases[] = {
      {"stock initial data", [this] { return EncodeZqInit(sim_); }, false, false},
      {"futures initial data", [this] { return EncodeQhInit(sim_); }, true, false},
      {"futures without series, a tail shorter than a series head", noSeries, true, false},
      {"contract update", [this] { return EncodeQhUpdate(sim_, {0, 3}, sim_.DataTime() + 5); }, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs a case from empty tables: first the data the packet depends on, then the packet with
    // tail extra bytes. badInputs is reset in between, so only the packet under test is counted.
    auto load = [&](size_t tail) {
      FreeInitDataTables();
      if (c.stocksFirst) {
        ASSERT_TRUE(Feed(EncodeZqInit(sim_)));
      }
      if (c.futuresFirst) {
        ASSERT_TRUE(Feed(EncodeQhInit(sim_)));
      }
      badInputs = 0;
      SimPacket p = c.packet();
      p.insert(p.end(), tail, 0x5A);
      ASSERT_TRUE(Feed(p));
    };
    load(0);
    const int cleanLogs = badInputs;  // without series every option is outside its part: one line
    const std::string clean = SnapshotTables();
    load(5);
    // The five extra bytes add one log line to those of the clean run, and the tables must come
    // out the same.
    EXPECT_EQ(badInputs, cleanLogs + 1);
    EXPECT_EQ(SnapshotTables(), clean);
  }
}

TEST_F(InitData, OptionsOutsideTheOptionLikePartAreLoggedOncePerPacket) {
  // A series head whose counts do not add up leaves no option-like part: every option is outside.
  SimPacket p = EncodeQhInit(sim_);
  // The series part is counted back from the packet's end, so its head is 8 bytes plus all series
  // records before it. The option count is 6 bytes into the head.
  const size_t head = p.size() - 8 - sizeof(ST_OptSeries) * sim_.Series().size();
  int16_t optionCount;
  std::memcpy(&optionCount, p.data() + head + 6, 2);
  --optionCount;
  std::memcpy(p.data() + head + 6, &optionCount, 2);
  std::vector<std::string> logged;
  // The sink lambda captures nothing and reaches the local vector through this static pointer. The
  // sink is removed before the results are checked, as the vector lives only as long as the test.
  static std::vector<std::string>* sink;
  sink = &logged;
  SetBadInputSink([](const char* source, const char* reason, size_t) { sink->push_back(std::string(source) + ": " + reason); });
  ASSERT_TRUE(Feed(EncodeZqInit(sim_)));
  ASSERT_TRUE(Feed(p));
  SetBadInputSink(nullptr);
  ASSERT_GT(ExtPzSortArray.size(), 20u);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "futures initial data: ExtPzSortArray Error! " + std::to_string(ExtPzSortArray.size()) +
                           " options outside the option-like part");
  EXPECT_TRUE(host_.messages.empty());
  // The options still stand in ExtPzSortArray, as the size checked above shows, but they get no
  // search rows: only stocks and plain futures are counted.
  EXPECT_EQ(g_codeSearchRows.Rows().size(), sim_.Stocks().size() + FixPzSortArray.size());
}

TEST_F(InitData, DataTimesAfter2038StayPositive) {
  // The values lie on both sides of the signed 32-bit limit. 0x7FFFFFFF still fits, 0x80000000 is
  // sent as a negative number, and 0xFFFFFFFF is sent as -1.
  const int64_t times[] = {0x7FFFFFFFLL, 0x80000000LL, ShanghaiTime(2040, 1, 2, 9, 0), 0xFFFFFFFFLL};
  for (int64_t t : times) {
    SCOPED_TRACE(t);
    FreeInitDataTables();
    RecordingHost host;
    CInitData init(&host);
    // The packet field is 32 bits wide, so the receiver has to widen it without a sign: -1 on the
    // wire must become 4294967295.
    const auto wire = static_cast<int32_t>(static_cast<uint32_t>(t));
    SimPacket zq = EncodeZqInit(sim_), qh = EncodeQhInit(sim_), update = EncodeQhUpdate(sim_, {0}, wire);
    std::memcpy(zq.data() + 10, &wire, 4);
    std::memcpy(qh.data() + 10, &wire, 4);
    ASSERT_TRUE(init.ProcInitData(zq.data(), zq.size()));
    ASSERT_TRUE(init.ProcInitData(qh.data(), qh.size()));
    EXPECT_EQ(init.m_tZqInitTime, t);
    EXPECT_EQ(init.m_tQhInitTime, t);
    // Cleared so that the time checked next can only come from the update packet, not from the
    // initial data.
    init.m_tQhInitTime = 0;
    ASSERT_TRUE(init.ProcInitData(update.data(), update.size()));
    EXPECT_EQ(init.m_tQhInitTime, t);
  }
  // Stock data of the market's own day, after 2038, is not asked for in full again.
  RecordingHost host;
  CInitData init(&host);
  SimPacket zq = EncodeZqInit(sim_);
  const int32_t date = 20400102, wire = static_cast<int32_t>(static_cast<uint32_t>(ShanghaiTime(2040, 1, 2, 9, 0)));
  // The date is in the head of each market, at 14 for Shenzhen and 138 for Shanghai. Both are set
  // to the day of the data time, so that the data count as that day's own.
  for (size_t head : {size_t(14), size_t(138)}) std::memcpy(zq.data() + head, &date, 4);
  std::memcpy(zq.data() + 10, &wire, 4);
  ASSERT_TRUE(init.ProcInitData(zq.data(), zq.size()));
  // With no futures data pending, the stock request is the only one expected.
  init.m_bQhInitPending = false;
  init.RequestInitData(0);
  ASSERT_EQ(host.requests.size(), 1u);
  uint16_t type;
  int32_t since;
  // A request starts with its type and carries the data time at offset 13.
  std::memcpy(&type, host.requests[0].data(), 2);
  std::memcpy(&since, host.requests[0].data() + 13, 4);
  EXPECT_EQ(type, PKT_ZQ_INIT_SINCE);
  EXPECT_EQ(since, wire);
}

TEST_F(InitData, KeptTableAppliesChangedRecordAtItsPosition) {
  LoadMarket();
  int changed = 7;
  // Both a changed and an unchanged contract get a marked quote, so the test can tell a single
  // re-applied record from a rebuilt table.
  g_pQhHq[0].SetWord(8, 555);
  g_pQhHq[changed].SetWord(8, 777);
  // Only this record changes and the number of contracts stays the same, so the table is kept and
  // just index 7 is applied again.
  sim_.ChangeContract(changed, 4242);
  SimPacket p = EncodeQhInit(sim_);
  ASSERT_TRUE(Feed(p));
  EXPECT_EQ(+g_pQhCodes[changed].priceBase, 4242);
  EXPECT_EQ(g_pQhHq[changed].Word(8), 0);  // the re-applied contract's quote starts over
  EXPECT_EQ(g_pQhHq[0].Word(8), 555);
  EXPECT_EQ(+g_pQhCodes[0].priceBase, sim_.Contracts()[0].priceBase);
  EXPECT_EQ(host_.actions.back(), ACT_QH_INIT_DONE);
  EXPECT_EQ(host_.layouts.back(), 0);
}

TEST_F(InitData, OtherContractCountRebuildsTables) {
  LoadMarket();
  // A row that belongs to neither stocks nor futures; rebuilding the futures rows must leave it in
  // place.
  ST_CodeSearchRow command{};
  command.key = 0x0FFF7FFD + 32771;  // a menu command of the keyboard wizard
  g_codeSearchRows.Append(command);
  // The same market without its last two contracts (the spreads at the end of the option-like part).
  SimPacket p = EncodeQhInit(sim_);
  int16_t m;
  std::memcpy(&m, p.data() + 14, 2);
  // Two records of 49 bytes, 98 in all, are cut from the end of the contract part, and the count
  // at offset 14 is lowered to match.
  size_t cut = 22 + 49 * static_cast<size_t>(m - 2);
  p.erase(p.begin() + static_cast<long>(cut), p.begin() + static_cast<long>(cut + 98));
  int16_t fewer = static_cast<int16_t>(m - 2);
  std::memcpy(p.data() + 14, &fewer, 2);
  // Worked out after the erase, because the head is found from the end and the packet is now
  // shorter. A series record takes 46 bytes.
  size_t head = p.size() - 8 - 46 * sim_.Series().size();
  int16_t optionCount;
  std::memcpy(&optionCount, p.data() + head + 6, 2);
  // The count in the series head must drop by the same two, or the parts no longer add up and the
  // options count as outside.
  optionCount = static_cast<int16_t>(optionCount - 2);
  std::memcpy(p.data() + head + 6, &optionCount, 2);
  ASSERT_TRUE(Feed(p));
  EXPECT_EQ(g_nQhCodes, m - 2);
  EXPECT_EQ(static_cast<int>(ExtPzSortArray.size()), m - 2 - sim_.FirstOptionLike());
  // The extra 1 is the menu command row.
  EXPECT_EQ(g_codeSearchRows.Rows().size(), sim_.Stocks().size() + static_cast<size_t>(m - 2) + 1);
  EXPECT_EQ(g_codeSearchRows.FindKey(CODE_ID_QH + m - 1), -1);
  EXPECT_GE(g_codeSearchRows.FindKey(command.key), 0);
}

TEST_F(InitData, ContractUpdateReplacesByIndexAndIgnoresOthers) {
  LoadMarket();
  int o = sim_.FirstOptionLike();
  std::string before = SnapshotTables();
  SimPacket bad = EncodeQhUpdate(sim_, {0}, sim_.DataTime() + 5);
  // The number of contracts is the first index past the end. The packet as a whole is still
  // accepted; only the record with that index is skipped.
  int16_t outside = static_cast<int16_t>(g_nQhCodes);
  std::memcpy(bad.data() + 22 + 33, &outside, 2);
  ASSERT_TRUE(Feed(bad));
  EXPECT_EQ(SnapshotTables(), before);

  g_pQhHq[o].SetWord(8, 99);
  sim_.ChangeContract(o, 31);
  // The record is replaced at its own index, so its quote starts again at 0 and the futures time
  // moves to that of the update.
  ASSERT_TRUE(Feed(EncodeQhUpdate(sim_, {o}, sim_.DataTime() + 10)));
  EXPECT_EQ(+g_pQhCodes[o].priceBase, 31);
  EXPECT_EQ(g_pQhHq[o].Word(8), 0);
  EXPECT_EQ(init_.m_tQhInitTime, sim_.DataTime() + 10);
  int row = g_codeSearchRows.FindKey(CODE_ID_QH + o);
  ASSERT_GE(row, 0);
  EXPECT_STREQ(g_codeSearchRows.Rows()[static_cast<size_t>(row)].text[2], Id(o).c_str());

  // Ten bytes are missing from the second record, so the packet is refused even though the first
  // one is complete.
  SimPacket cut = EncodeQhUpdate(sim_, {1, 2}, 0);
  cut.resize(cut.size() - 10);
  EXPECT_FALSE(Feed(cut));
}

TEST_F(InitData, ContractUpdatedUnderAnotherCodeIsFoundByTheNewCode) {
  LoadMarket();
  int c = g_nFixPzOthers;
  ST_ContractKey before{};
  // Copies the market byte and the six characters of the code. The index is -1, so the lookup has
  // to go by code and cannot use a remembered position.
  std::memcpy(&before, &g_pQhCodes[c], 7);
  before.index = -1;
  SimPacket p = EncodeQhUpdate(sim_, {c}, sim_.DataTime() + 5);
  // The code follows the market byte, hence the 1 after the 22-byte packet head.
  std::memcpy(p.data() + 22 + 1, "ZZ9999", 6);
  ASSERT_TRUE(Feed(p));
  ST_ContractKey after = before;
  std::memcpy(after.code, "ZZ9999", 6);
  // The same record must be found under its new code and no longer under the old one, so the
  // lookup by code has to follow the update as well.
  EXPECT_EQ(FindCodeRec(&after, false), &g_pQhCodes[c]);
  EXPECT_EQ(+after.index, c);
  EXPECT_EQ(FindCodeRec(&before, false), nullptr);
}

TEST_F(InitData, RequestChoiceAtLogin) {
  struct Case {
    const char* name;
    bool fullNext, fromCache, qhPending, loadStocks;
    int64_t zqTime;
    std::vector<uint16_t> types;
  };
  // The first time lies on the day of the simulated stock data and the second on the day before,
  // which decides between a request for changes and a full one.
  int64_t sameDay = ShanghaiTime(2026, 12, 18, 9, 0);
  int64_t dayBefore = ShanghaiTime(2026, 12, 17, 15, 0);
  const Case cases[] = {
      {"first login", true, false, true, false, 0, {PKT_ZQ_INIT_FULL, PKT_QH_INIT}},
      {"relogin same day", false, false, false, true, sameDay, {PKT_ZQ_INIT_SINCE}},
      {"data of another day", false, false, false, true, dayBefore, {PKT_ZQ_INIT_FULL}},
      {"settings changed", true, false, false, true, sameDay, {PKT_ZQ_INIT_FULL}},
      {"tables from the cache", true, true, true, false, 0, {PKT_ZQ_INIT_SINCE, PKT_QH_INIT}},
  };
  for (const Case& c : cases) {
    FreeInitDataTables();
    RecordingHost host;
    CInitData init(&host);
    if (c.loadStocks) {
      SimPacket zq = EncodeZqInit(sim_);
      ASSERT_TRUE(init.ProcInitData(zq.data(), zq.size()));
    }
    init.m_bFullInitNext = c.fullNext;
    // Tables from the cache win over a due full load: with both flags set, the request is for
    // changes, here since time 0.
    init.m_bInitFromCache = c.fromCache;
    init.m_bQhInitPending = c.qhPending;
    init.m_tZqInitTime = c.zqTime;
    // 77 is an arbitrary mark that shows the futures request carries the futures time and not the
    // stock time.
    init.m_tQhInitTime = 77;
    init.m_tInitRequest = 0;
    init.RequestInitData(1000);
    ASSERT_EQ(host.requests.size(), c.types.size()) << c.name;
    for (size_t i = 0; i < c.types.size(); ++i) {
      const auto& r = host.requests[i];
      ASSERT_EQ(r.size(), INIT_REQUEST_SIZE);
      uint16_t type;
      int32_t time;
      std::memcpy(&type, r.data(), 2);
      std::memcpy(&time, r.data() + 13, 4);
      EXPECT_EQ(type, c.types[i]) << c.name;
      // A full request sends 0, a futures request sends 77, and a request for changes sends the
      // time of the stock data held.
      int32_t expect = type == PKT_ZQ_INIT_FULL ? 0 : type == PKT_QH_INIT ? 77 : static_cast<int32_t>(c.zqTime);
      EXPECT_EQ(time, expect) << c.name;
    }
    bool full = c.types[0] == PKT_ZQ_INIT_FULL;
    EXPECT_EQ(host.progress.front(), full ? "正在传输初始化数据..." : "closed") << c.name;
    // The request time is kept only when a full load or futures data are awaited. After a relogin
    // on the same day it stays 0.
    EXPECT_EQ(init.m_tInitRequest, (full || c.qhPending) ? 1000 : 0) << c.name;
  }
}

TEST_F(InitData, CodeSelectionRoutes) {
  LoadMarket();
  struct Case {
    int32_t key;
    int pageType;
    CodeSelectionRoute route;
    uint32_t command;
    int virtualKey;
    int wizardMode;
    bool toView;
  };
  // The key's range picks the route. From 0x10001000 on, 0x300 keys map to commands from 35006;
  // the next key, 0x10001300, falls under the general rule and gives 0x9303. The keys 0x100004F0
  // and 0x100004FF give the virtual keys 0x70 and 0x7F. Stock and futures keys become records, but
  // an index beyond the table, such as 90000, is a bad key. toView depends on route and page: page
  // 96 has it for a virtual key but not for a stock.
  const Case cases[] = {
      {-1, 99, SEL_ROUTE_NONE, 0, 0, 0, false},
      {0x10001000, 99, SEL_ROUTE_COMMAND, 35006, 0, 0, false},
      {0x10001000 + 0x2FF, 99, SEL_ROUTE_COMMAND, 35006 + 0x2FF, 0, 0, false},
      {0x10001000 + 0x300, 99, SEL_ROUTE_COMMAND, 0x10001300 - 0x0FFF7FFD, 0, 0, false},
      {0x100004F0, 96, SEL_ROUTE_KEY, 0, 0x70, 0, true},
      {0x100004FF, -1, SEL_ROUTE_KEY, 0, 0x7F, 0, false},
      {0x0FFF7FFD + 32771, 96, SEL_ROUTE_COMMAND, 32771, 0, 0, false},
      {CODE_ID_ZQ + 3, 99, SEL_ROUTE_RECORD, 0, 0, 1, true},
      {CODE_ID_ZQ + 3, 96, SEL_ROUTE_RECORD, 0, 0, 1, false},
      {CODE_ID_QH + 3, 32867, SEL_ROUTE_RECORD, 0, 0, 2, true},
      {CODE_ID_QH + 3, 0x70, SEL_ROUTE_RECORD, 0, 0, 2, true},
      {CODE_ID_QH + 3, 611, SEL_ROUTE_RECORD, 0, 0, 2, true},
      {CODE_ID_QH + 3, 32864, SEL_ROUTE_RECORD, 0, 0, 2, false},
      {CODE_ID_QH + 90000, 99, SEL_ROUTE_BAD_KEY, 0, 0, 0, false},
      {CODE_ID_ZQ + 60000, 99, SEL_ROUTE_BAD_KEY, 0, 0, 0, false},
      {5, 99, SEL_ROUTE_BAD_KEY, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    ST_CodeSelection s = RouteCodeSelection(c.key, c.pageType);
    EXPECT_EQ(s.route, c.route) << std::hex << c.key;
    EXPECT_EQ(s.command, c.command) << std::hex << c.key;
    EXPECT_EQ(s.virtualKey, c.virtualKey) << std::hex << c.key;
    EXPECT_EQ(s.wizardMode, c.wizardMode) << std::hex << c.key;
    EXPECT_EQ(s.toView, c.toView) << std::hex << c.key;
    if (c.route == SEL_ROUTE_RECORD) {
      // Stock keys lie below the futures keys, so one comparison tells them apart. Subtracting the
      // base gives the index into the matching code table, and only stocks use the code as input.
      bool stock = c.key < CODE_ID_QH;
      EXPECT_EQ(s.record, stock ? &g_pZqCodes[c.key - CODE_ID_ZQ] : &g_pQhCodes[c.key - CODE_ID_QH]);
      EXPECT_EQ(s.codeAsInput, stock);
    }
  }
}

}  // namespace
