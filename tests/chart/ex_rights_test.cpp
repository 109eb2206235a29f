// The ex-rights store by round trip and damage, the chart's records built from its details, price
// adjustment in both directions, the tip texts, and the information index's file and reply.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "chart/ex_rights_store.h"
#include "chart/info_index.h"
#include "chart/price_adjust.h"
#include "platform/afx/bytes.h"
#include "tests/support/temp_dir.h"

namespace {

// The code is copied as six bytes without a terminator, so each caller passes six characters.
// Nothing here checks that the events stay inside the details, which lets a test build a stock the
// store must refuse.
ExRightsStock Stock(const char* code, std::vector<ST_ExRightsEvent> events, std::vector<ST_ExRightsDetail> details) {
  ExRightsStock s;
  std::memcpy(s.code, code, 6);
  s.events = std::move(events);
  s.details = std::move(details);
  return s;
}

// The codes are out of order, so reading them back shows whether the writer sorts. An event names
// its details by first index and count: for 600004, {0, 2} covers details 0 and 1, and {2, 2}
// covers 2 and 3. 600001 has no events but still takes an index entry.
std::vector<ExRightsStock> SampleMarket() {
  return {Stock("600004", {{0, 20250620, 0, 2}, {0, 20240315, 2, 2}},
                {{0, 2.5f}, {EXDETAIL_SHARES, 3}, {EXDETAIL_RIGHTS | EXDETAIL_SHARES, 3}, {EXDETAIL_RIGHTS, 8.5f}}),
          Stock("600001", {}, {}),
          Stock("600002", {{EXRIGHTS_AFTER_CLOSE, 20230701, 0, 1}}, {{EXDETAIL_SHARES | EXDETAIL_TRANSFER, 10}})};
}

// An empty vector may hand out a null pointer, which memcmp must not be given even for zero bytes,
// so a size of 0 counts as equal before the call. The sizes are compared first, so both blocks are
// at least as long as the bytes compared.
bool SameEvents(const ExRightsStock& a, const ExRightsStock& b) {
  const auto same = [](const void* x, const void* y, size_t n) { return n == 0 || std::memcmp(x, y, n) == 0; };
  return std::memcmp(a.code, b.code, 6) == 0 && a.events.size() == b.events.size() && a.details.size() == b.details.size() &&
         same(a.events.data(), b.events.data(), a.events.size() * sizeof(ST_ExRightsEvent)) &&
         same(a.details.data(), b.details.data(), a.details.size() * sizeof(ST_ExRightsDetail));
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, not as an error.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The old content is truncated, and the temporary stream is closed at the end of the statement, so
// the next read sees all the bytes.
void Spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(ExRightsStore, AMarketRoundTripsSortedAndEachStockReadsItsOwnEvents) {
  TempDir dir("exrights_");
  // The store's file names are appended directly to the folder, so it has to end in a slash.
  const std::string folder = dir.Path().string() + "/";
  const std::vector<ExRightsStock> market = SampleMarket();
  ASSERT_TRUE(WriteExRightsMarket(folder, 0x11, market));
  EXPECT_EQ(Slurp(folder + "ZiveSh.Idx").size(), 3 * sizeof(ST_ExRightsIdx));
  std::vector<ExRightsStock> back;
  // The market was written as 0x11 and is read as 0x12: both lead to the same pair of files.
  ASSERT_TRUE(ReadExRightsMarket(folder, 0x12, &back));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_TRUE(SameEvents(back[0], market[1])) << "sorted by code";
  EXPECT_TRUE(SameEvents(back[1], market[2]));
  EXPECT_TRUE(SameEvents(back[2], market[0]));

  ExRightsStock one;
  ASSERT_EQ(ReadStockExRights(folder, 0x11, "600004", &one), ExRightsRead::kFound);
  EXPECT_TRUE(SameEvents(one, market[0]));
  EXPECT_EQ(ReadStockExRights(folder, 0x11, "600001", &one), ExRightsRead::kNone) << "no events";
  EXPECT_EQ(ReadStockExRights(folder, 0x11, "600003", &one), ExRightsRead::kNone) << "not in the index";
  EXPECT_EQ(ReadStockExRights(folder, 0x21, "600004", &one), ExRightsRead::kNone) << "Shenzhen has no store here";
  EXPECT_EQ(ReadStockExRights(folder, 0x31, "600004", &one), ExRightsRead::kNone) << "no store for futures";

  // The event claims details 1 and 2 while the stock has only detail 0. The refusal must come
  // before the files are touched, as the read after it still finds the first market.
  std::vector<ExRightsStock> bad = {Stock("600009", {{0, 20250101, 1, 2}}, {{0, 1}})};
  EXPECT_FALSE(WriteExRightsMarket(folder, 0x11, bad)) << "an event's details past the stock's";
  ASSERT_EQ(ReadStockExRights(folder, 0x11, "600004", &one), ExRightsRead::kFound) << "the old store stays";
}

TEST(ExRightsStore, ADamagedIndexOrBlockIsRefusedAndNothingIsTaken) {
  TempDir dir("exrights_");
  const std::string folder = dir.Path().string() + "/";
  ASSERT_TRUE(WriteExRightsMarket(folder, 0x11, SampleMarket()));
  // Every case starts from these undamaged bytes, so one case's damage never carries over into the
  // next.
  const std::string idx = Slurp(folder + "ZiveSh.Idx"), data = Slurp(folder + "ZiveSh.dat");
  // 600004 is the third entry: its offset at +6, its counts at +10 and +12; its first event at offset 1.
  const size_t entry = 2 * sizeof(ST_ExRightsIdx);
  // The block's position is read from the index instead of being assumed, because the cases that
  // damage the data file count their bytes from it.
  const int32_t offset = LoadLE<int32_t>(reinterpret_cast<const uint8_t*>(idx.data()) + entry + 6);
  // Two more values just below npos mark patches inside the data file: npos - 1 for the
  // first-detail index of the first event, npos - 2 for its detail count. Any other position is an
  // offset into the index.
  struct Case {
    const char* what;
    size_t at;         // into the index, else (npos) the data file is cut to `value` bytes
    int32_t value;
    size_t width;
  } cases[] = {
      {"offset past the file", entry + 6, static_cast<int32_t>(data.size()), 4},
      {"event count past the block", entry + 10, 40, 2},
      {"detail count past the block", entry + 12, 400, 2},
      {"negative detail count", entry + 12, -1, 2},
      {"an event's first detail past the details", std::string::npos - 1, 3, 2},
      {"an event's detail count negative", std::string::npos - 2, -2, 2},
      {"the data file cut inside the block", std::string::npos, static_cast<int32_t>(offset + 5), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string i = idx, d = data;
    // The value is stored as four little-endian bytes and only the first `width` are copied, so a
    // 16-bit field takes the low half and its neighbours stay: -1 with width 2 writes FF FF.
    auto put = [&](std::string& bytes, size_t at) {
      uint8_t buf[4];
      StoreLE<int32_t>(buf, c.value);
      std::memcpy(bytes.data() + at, buf, c.width);
    };
    if (c.at == std::string::npos) {
      d.resize(static_cast<size_t>(c.value));
    } else if (c.at == std::string::npos - 1) {
      // The event's flags take one byte and its date four, so the first-detail index is at +5. Set
      // to 3 with the count still 2, it asks for details 3 and 4 of a stock that has 0 to 3.
      put(d, static_cast<size_t>(offset) + 1 + 5);
    } else if (c.at == std::string::npos - 2) {
      // The count follows the two-byte first-detail index, at +7.
      put(d, static_cast<size_t>(offset) + 1 + 7);
    } else {
      put(i, c.at);
    }
    // Both files are written in every case, which also restores the one that the previous case had
    // damaged.
    Spit(folder + "ZiveSh.Idx", i);
    Spit(folder + "ZiveSh.dat", d);
    ExRightsStock one;
    // Damage has its own result, apart from kNone, so a caller can tell a broken store from a
    // stock without events. Nothing read before the damage was noticed may stay in the output.
    EXPECT_EQ(ReadStockExRights(folder, 0x11, "600004", &one), ExRightsRead::kDamaged);
    EXPECT_TRUE(one.events.empty());
    std::vector<ExRightsStock> all;
    // One bad stock makes the whole market read fail, even though the two entries before it are
    // intact.
    EXPECT_FALSE(ReadExRightsMarket(folder, 0x11, &all));
    EXPECT_TRUE(all.empty());
  }
  // Three bytes less leave two whole entries. 600004 sorts last, so it is the one that disappears,
  // and it counts as absent, not as damaged.
  Spit(folder + "ZiveSh.Idx", idx.substr(0, idx.size() - 3));
  ExRightsStock one;
  EXPECT_EQ(ReadStockExRights(folder, 0x11, "600004", &one), ExRightsRead::kNone) << "a partial last entry is left out";
  // The last case left the data file cut short, so it has to be restored before 600002 can be read
  // from it.
  Spit(folder + "ZiveSh.dat", data);
  EXPECT_EQ(ReadStockExRights(folder, 0x11, "600002", &one), ExRightsRead::kFound) << "the whole entries before it stay";
}

TEST(ExRightsRecords, DetailsBecomeRatiosAndAmountsInPriceUnits) {
  const ExRightsStock s = SampleMarket()[0];
  std::vector<int> eventOf;
  // The second argument is the number of price units in a yuan. eventOf receives, for each record,
  // the index of the event it came from.
  const std::vector<ST_ExRightsRec> recs = BuildExRightsRecs(s, 100, &eventOf);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].flags, EXRIGHTS_DIVIDEND | EXRIGHTS_BONUS);
  EXPECT_EQ(+recs[0].date, 20250620);
  // Shares are given per 10, so 3 becomes 0.3. Cash is per 10 as well: 2.5 / 10 x 100 = 25. The
  // rights price is already per share and is only scaled: 8.5 x 100 = 850.
  EXPECT_FLOAT_EQ(+recs[0].ratio, 0.3f);
  EXPECT_FLOAT_EQ(+recs[0].amount, 25) << "2.5 yuan per 10 shares at 100 units a yuan";
  EXPECT_EQ(recs[1].flags, EXRIGHTS_RIGHTS);
  EXPECT_FLOAT_EQ(+recs[1].ratio, 0.3f);
  EXPECT_FLOAT_EQ(+recs[1].amount, 850) << "the rights price per share";
  EXPECT_EQ(eventOf, (std::vector<int>{0, 1}));

  // A rights issue beside a dividend on one date keeps its price apart from the dividend's amount.
  const ExRightsStock both = Stock("000001", {{EXRIGHTS_AFTER_CLOSE, 20240101, 0, 3}},
                                   {{0, 1}, {EXDETAIL_RIGHTS | EXDETAIL_SHARES, 2}, {EXDETAIL_RIGHTS, 5}});
  // One event yields two records here, because a record has a single amount field: the dividend
  // needs 1 / 10 x 1000 = 100 and the rights price 5 x 1000 = 5000. Both keep the after-close
  // flag, and eventOf names event 0 twice.
  const std::vector<ST_ExRightsRec> split = BuildExRightsRecs(both, 1000, &eventOf);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[0].flags, EXRIGHTS_DIVIDEND | EXRIGHTS_AFTER_CLOSE);
  EXPECT_FLOAT_EQ(+split[0].amount, 100);
  EXPECT_EQ(split[1].flags, EXRIGHTS_RIGHTS | EXRIGHTS_AFTER_CLOSE);
  EXPECT_FLOAT_EQ(+split[1].amount, 5000);
  EXPECT_EQ(eventOf, (std::vector<int>{0, 0}));
}

// High and low lie 100 either side of the price. Volume 7 and the last field 9 are marks that show
// whether an adjustment touched more than the prices.
ST_KLine Bar(int32_t price) { return ST_KLine{0, price, price + 100, price - 100, price, 7, 9}; }

// The records are listed newest first, the order in which BuildExRightsRecs returned them above.
struct AdjustCase {
  const char* what;
  std::vector<ST_ExRightsRec> recs;
  uint8_t mode;
  std::vector<int32_t> closes;  // of bars dated 20240101, 20240102, 20240103
};

TEST(PriceAdjust, ForwardAndBackwardOverTheCasesThatMatter) {
  const int32_t dates[] = {20240101, 20240102, 20240103};
  const ST_ExRightsRec bonus{EXRIGHTS_BONUS, 20240103, 1, 0};  // 10 for 10
  const ST_ExRightsRec dividend{EXRIGHTS_DIVIDEND, 20240102, 0, 50};  // 5 per 10 at 100 a yuan
  const ST_ExRightsRec rights{EXRIGHTS_RIGHTS, 20240103, 0.5f, 400};
  const ST_ExRightsRec afterClose{EXRIGHTS_BONUS | EXRIGHTS_AFTER_CLOSE, 20240102, 1, 0};
  const ST_ExRightsRec old{EXRIGHTS_BONUS, 20050101, 1, 0};
  // Forward takes an event to the older bars as (price - dividend + rights price x ratio) / (1 +
  // ratio): the rights case gives (1000 + 400 x 0.5) / 1.5 = 800. Backward takes the inverse to
  // the later bars: 1000 x 1.5 - 200 = 1300. The order shows with two events: forward, the first
  // bar is (1000 - 50) / 2 = 475, where the bonus first would give 450; backward, the last bar is
  // 1000 x 2 + 50 = 2050.
  const AdjustCase cases[] = {
      {"a 10-for-10 bonus halves the older bars, the newest stays", {bonus}, PRICE_ADJUST_FORWARD, {500, 500, 1000}},
      {"a dividend lowers by its amount before the division", {dividend}, PRICE_ADJUST_FORWARD, {950, 1000, 1000}},
      {"events apply oldest first", {bonus, dividend}, PRICE_ADJUST_FORWARD, {475, 500, 1000}},
      {"a rights issue adds its price times the ratio", {rights}, PRICE_ADJUST_FORWARD, {800, 800, 1000}},
      {"after the close of its date: that bar too, forward", {afterClose}, PRICE_ADJUST_FORWARD, {500, 500, 1000}},
      {"after the close of its date: not that bar, backward", {afterClose}, PRICE_ADJUST_BACKWARD, {1000, 1000, 2000}},
      {"backward multiplies the later bars", {bonus}, PRICE_ADJUST_BACKWARD, {1000, 1000, 2000}},
      {"backward newest first: bonus then dividend", {bonus, dividend}, PRICE_ADJUST_BACKWARD, {1000, 1050, 2050}},
      {"backward rights issue", {rights}, PRICE_ADJUST_BACKWARD, {1000, 1000, 1300}},
      {"the fixed date takes only the events before it", {bonus, old}, PRICE_ADJUST_FORWARD_FIXED, {1000, 1000, 1000}},
      {"none before the reference: nothing", {bonus}, PRICE_ADJUST_FORWARD_FIXED, {1000, 1000, 1000}},
  };
  for (const AdjustCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Prices are adjusted in place, so each case needs fresh bars.
    std::vector<ST_KLine> bars = {Bar(1000), Bar(1000), Bar(1000)};
    AdjustPrices(bars.data(), dates, 3, 0, 2, c.recs.data(), static_cast<int>(c.recs.size()), PriceAdjustReference(c.mode));
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(bars[i].close, c.closes[i]) << i;
      EXPECT_EQ(bars[i].volume, 7) << "volume stays";
      EXPECT_EQ(bars[i].extra, 9) << "the last field stays";
    }
  }
  std::vector<ST_KLine> one = {Bar(1000)};
  AdjustPrices(one.data(), dates, 1, 0, 0, &bonus, 1, PriceAdjustReference(PRICE_ADJUST_BACKWARD));
  EXPECT_EQ(one[0].close, 1000) << "one bar is never adjusted";
  // The range 0..0 limits the work to the first bar. The second is also older than the bonus and
  // would become 500 if the range were ignored. Halves round up: 1101 / 2 = 550.5 gives 551, and
  // 901 / 2 = 450.5 gives 451.
  std::vector<ST_KLine> bars = {Bar(1001), Bar(1000), Bar(1000)};
  AdjustPrices(bars.data(), dates, 3, 0, 0, &bonus, 1, PriceAdjustReference(PRICE_ADJUST_FORWARD));
  EXPECT_EQ(bars[0].open, 501) << "1001 / 2 rounds";
  EXPECT_EQ(bars[0].high, 551);
  EXPECT_EQ(bars[0].low, 451);
  EXPECT_EQ(bars[1].close, 1000) << "outside from..to";
}

TEST(PriceAdjust, TipTextsByKindAndDetails) {
  // The bits from EXDETAIL_UNIT_SHIFT upward choose the currency word in the text: 0 gives 元, 1
  // gives 港币 and 2 gives 美元.
  const ST_ExRightsDetail details[] = {{0, 2.5f},
                                       {EXDETAIL_SHARES, 3},
                                       {EXDETAIL_SHARES | EXDETAIL_TRANSFER, 2},
                                       {EXDETAIL_RIGHTS | EXDETAIL_SHARES, 3},
                                       {EXDETAIL_RIGHTS | (1 << EXDETAIL_UNIT_SHIFT), 8.5f},
                                       {2 << EXDETAIL_UNIT_SHIFT, 0.125f}};
  // The record's flags choose the heading and which details are told: dividend and bonus together
  // read 股改 instead of 分红, and the rights record leaves out the dividend detail it is given. The
  // amounts come from the details, still per 10 shares, not from the record's scaled values.
  struct Case {
    ST_ExRightsRec rec;
    std::vector<ST_ExRightsDetail> details;
    const char* caption;
    const char* text;
  } cases[] = {
      {{EXRIGHTS_DIVIDEND, 20250620, 0, 25}, {details[0]}, "除权除息:2025-06-20 ", "分红:10股派2.5元 "},
      {{EXRIGHTS_DIVIDEND | EXRIGHTS_BONUS, 20250620, 0.5f, 25},
       {details[0], details[1], details[2]}, "除权除息:2025-06-20 ", "股改:10股派2.5元 送3股 转增2股 "},
      {{EXRIGHTS_RIGHTS, 20240305, 0.3f, 850}, {details[0], details[3], details[4]}, "除权除息:2024-03-05 ", "配股:10股配3股  配股价8.5港币 "},
      {{EXRIGHTS_DIVIDEND, 19991231, 0, 1}, {details[5]}, "除权除息:1999-12-31 ", "分红:10股派0.125美元 "},
  };
  for (const Case& c : cases) {
    CString caption, text;
    FormatExRights(c.rec, c.details.data(), static_cast<int>(c.details.size()), &caption, &text);
    EXPECT_STREQ(caption, c.caption);
    EXPECT_STREQ(text, c.text);
  }
}

// The record starts zeroed and one byte less than the title field is copied, so a long title is
// cut but still ends in a zero.
ST_InfoItem Item(int32_t date, int32_t time, const char* title) {
  ST_InfoItem item{};
  item.date = date;
  item.time = time;
  std::strncpy(item.title, title, sizeof item.title - 1);
  return item;
}

// Builds the packet as the server lays it out: tag, id at 8, item count at 10, stock key, head,
// then the items. The count always matches the items, so a test that wants a wrong one patches it
// afterwards.
std::vector<uint8_t> IndexReply(bool whole, const std::vector<ST_InfoItem>& items, const ST_WireKey& key) {
  std::vector<uint8_t> p(INFO_INDEX_REPLY_ITEMS + items.size() * sizeof(ST_InfoItem), 0);
  // Bit 0 of the tag tells a whole index from a partial one.
  StoreLE<uint16_t>(p.data(), whole ? 0x0B21 : 0x0B20);
  StoreLE<int16_t>(p.data() + 8, 29426);
  StoreLE<int16_t>(p.data() + 10, static_cast<int16_t>(items.size()));
  std::memcpy(p.data() + INFO_INDEX_REPLY_KEY, &key, sizeof key);
  // The first and last bytes of the head are marked, so a head copied from the wrong place or cut
  // short shows up.
  p[INFO_INDEX_REPLY_HEAD] = 'H';
  p[INFO_INDEX_REPLY_ITEMS - 1] = 1;
  // An empty vector's data may be null, which memcpy must not be given.
  if (!items.empty()) std::memcpy(p.data() + INFO_INDEX_REPLY_ITEMS, items.data(), items.size() * sizeof(ST_InfoItem));
  return p;
}

// Packs day and time into one number that is easy to compare: 20261202 at 103015 gives 2 x 1000000
// + 103015 = 2103015. Year and month are dropped.
std::vector<int32_t> Times(const InfoIndexFile& f) {
  std::vector<int32_t> t;
  for (const ST_InfoItem& i : f.items) t.push_back(i.date % 100 * 1000000 + i.time);
  return t;
}

TEST(InfoIndex, RepliesReplaceOrExtendTheItemsAndHostileOnesChangeNothing) {
  const ST_WireKey key{0x11, {'6', '0', '0', '0', '0', '4'}};
  InfoIndexFile file;
  // A null result means the reply was accepted; anything else is a refusal. The temporary packet
  // lives until the end of the full expression, so its pointer is good for the call, but its size
  // has to be worked out by hand.
  ASSERT_EQ(MergeInfoIndexReply(IndexReply(true, {Item(20261201, 90000, "a"), Item(20261202, 103015, "b")}, key).data(),
                                INFO_INDEX_REPLY_ITEMS + 2 * sizeof(ST_InfoItem), key, &file),
            nullptr);
  EXPECT_EQ(Times(file), (std::vector<int32_t>{1090000, 2103015}));
  // The file's head opens with a two-byte mark of its own, so the head from the reply starts at
  // byte 2.
  EXPECT_EQ(LoadLE<uint16_t>(file.head), INFO_INDEX_HEAD_MARK);
  EXPECT_EQ(file.head[2], 'H');
  EXPECT_EQ(file.head[INFO_INDEX_HEAD_SIZE - 1], 1);

  // A partial reply cuts the local items at the time of its own first item and then appends. With
  // x at noon on the 1st, a at 90000 stays, b on the 2nd goes, and x and y follow.
  struct Merge {
    const char* what;
    bool whole;
    std::vector<ST_InfoItem> items;
    std::vector<int32_t> times;
  } merges[] = {
      {"newer items are appended", false, {Item(20261203, 80000, "c")}, {1090000, 2103015, 3080000}},
      {"an item sent again (its minute asked) replaces the local one", false, {Item(20261202, 103015, "b")}, {1090000, 2103015}},
      {"an older first item replaces the local items from there", false, {Item(20261201, 120000, "x"), Item(20261204, 0, "y")},
       {1090000, 1120000, 4000000}},
      {"an empty partial reply keeps everything", false, {}, {1090000, 2103015}},
      {"bit 0 replaces everything", true, {Item(20261130, 10000, "z")}, {30010000}},
  };
  for (const Merge& m : merges) {
    SCOPED_TRACE(m.what);
    InfoIndexFile f = file;
    const std::vector<uint8_t> p = IndexReply(m.whole, m.items, key);
    ASSERT_EQ(MergeInfoIndexReply(p.data(), p.size(), key, &f), nullptr);
    EXPECT_EQ(Times(f), m.times);
  }

  const std::vector<uint8_t> good = IndexReply(false, {Item(20261203, 80000, "c")}, key);
  // `size` is the length told to the merge, not the vector's real size, and `at` 0 means that no
  // byte is changed.
  struct Hostile {
    const char* what;
    size_t size;
    size_t at;
    int32_t value;
  } hostile[] = {
      {"cut inside its head", INFO_INDEX_REPLY_ITEMS - 1, 0, 0},
      {"cut inside its item", good.size() - 1, 0, 0},
      {"count past the packet", good.size(), 10, 2},
      {"negative count", good.size(), 10, -1},
      {"another tag", good.size(), 8, 29427},
      {"another stock", good.size(), 13, '7'},
  };
  for (const Hostile& h : hostile) {
    SCOPED_TRACE(h.what);
    std::vector<uint8_t> p = good;
    // Byte 13 is a single character of the stock code; a 16-bit store would change the one after
    // it too.
    if (h.at == 13) p[13] = static_cast<uint8_t>(h.value);
    else if (h.at != 0) StoreLE<int16_t>(p.data() + h.at, static_cast<int16_t>(h.value));
    InfoIndexFile f = file;
    EXPECT_NE(MergeInfoIndexReply(p.data(), h.size, key, &f), nullptr);
    EXPECT_EQ(Times(f), Times(file));
  }
  EXPECT_NE(MergeInfoIndexReply(nullptr, 0, key, &file), nullptr);
}

TEST(InfoIndex, TheFileRoundTripsAndSmallOrPartialFilesReadAsTheyMust) {
  TempDir dir("hid_");
  const std::string path = dir.File("info1/600004.HID");
  InfoIndexFile file;
  file.head[0] = 80;
  file.items = {Item(20261201, 90000, "a"), Item(20261202, 100000, "b")};
  ASSERT_TRUE(WriteInfoIndex(path, file));
  InfoIndexFile back;
  ASSERT_TRUE(ReadInfoIndex(path, &back));
  EXPECT_EQ(Times(back), Times(file));
  EXPECT_EQ(back.head[0], 80);

  const std::string bytes = Slurp(path);
  // The added bytes are fewer than one item, so they must not become a third.
  Spit(path, bytes + "partial");
  ASSERT_TRUE(ReadInfoIndex(path, &back));
  EXPECT_EQ(back.items.size(), 2u) << "a partial last item is left out";
  Spit(path, bytes.substr(0, INFO_INDEX_SMALLEST_FILE));
  EXPECT_FALSE(ReadInfoIndex(path, &back)) << "128 bytes hold no index";
  // The two items from the read before must be gone, so a failed read also clears what the caller
  // passed in.
  EXPECT_TRUE(back.items.empty());
  EXPECT_FALSE(ReadInfoIndex(dir.File("none.HID"), &back));

  // Three items more than the limit, with only the last one marked by its time. Finding the mark
  // at the end afterwards shows that the surplus was taken from the front.
  file.items.assign(INFO_INDEX_MOST_ITEMS + 3, Item(20261201, 0, "n"));
  file.items.back().time = 1;
  ASSERT_TRUE(WriteInfoIndex(path, file));
  ASSERT_TRUE(ReadInfoIndex(path, &back));
  ASSERT_EQ(back.items.size(), INFO_INDEX_MOST_ITEMS) << "the newest kept";
  EXPECT_EQ(back.items.back().time, 1);
}

}  // namespace
