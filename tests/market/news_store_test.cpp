/*
 * Exercises the news store from wire packet to table, file and text reply, along with the
 * scrambling of texts and the parsing of the category menu. Packets are built here the way the
 * store expects them, merged into the global table, and the table is then inspected through its
 * ids, its count and the ranges reported as dropped. The table, the pushed ids and the file offset
 * are globals, so the fixture opens an empty store before a test and closes it afterwards. Saving
 * relies on the offset set by the last open or reset by a merge that drops records.
 */
#include "market/news_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/afx/bytes.h"
#include "tests/support/temp_dir.h"

namespace {

struct Title {
  uint32_t id;
  int16_t type = 1;
  std::string text = "title";
};

// A title packet as the server sends it: the titles scrambled, blanks behind them.
std::vector<uint8_t> TitlePacket(const std::vector<Title>& titles, uint16_t type = PKT_NEWS_PUSH, int32_t claimed = -1) {
  // The vector starts as zeros, so the head and record fields not written below are 0.
  std::vector<uint8_t> p(NEWS_TITLES_HEAD + NEWS_WIRE_RECORD * titles.size(), 0);
  StoreLE<uint16_t>(p.data(), type);
  // A negative claimed count means the true one, so this argument can't put a negative count into
  // a packet; a test that needs one overwrites offset 10 afterwards.
  StoreLE<int32_t>(p.data() + 10, claimed >= 0 ? claimed : static_cast<int32_t>(titles.size()));
  for (size_t i = 0; i < titles.size(); ++i) {
    uint8_t* r = p.data() + NEWS_TITLES_HEAD + NEWS_WIRE_RECORD * i;
    // The title field is 82 bytes, which bounds the text that may be copied in below.
    std::memset(r, ' ', 82);
    std::memcpy(r, titles[i].text.data(), titles[i].text.size());
    // The same call scrambles and descrambles, as the byte mapping is its own inverse. For a
    // title, the type takes the place of the piece number in the key. The blanks behind the text
    // need no pass, since the mapping leaves a blank as it is.
    DescrambleNewsText(reinterpret_cast<char*>(r), titles[i].id, titles[i].type, static_cast<int16_t>(titles[i].text.size()));
    StoreLE<uint32_t>(r + 86, titles[i].id);
    StoreLE<int16_t>(r + 91, titles[i].type);
  }
  return p;
}

std::vector<Title> Ids(uint32_t first, int n, uint32_t step = 1) {
  std::vector<Title> t;
  for (int i = 0; i < n; ++i) t.push_back({first + step * static_cast<uint32_t>(i)});
  return t;
}

std::vector<uint32_t> TableIds() {
  std::vector<uint32_t> ids;
  // Unary plus makes a copy for emplace and gtest calls that bind by reference: records are 103
  // bytes long, so their fields can't all be aligned in the table.
  for (int i = 0; i < g_nNewsTitles; ++i) ids.push_back(+g_pNewsTitles[i].newsId);
  return ids;
}

struct Dropped {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  // The callback handed to MergeNewsTitles, with the Dropped object as its context. It keeps the
  // first and last id of a run, so n must be at least 1.
  static void Note(void* self, const ST_NewsTitle* first, int n) {
    static_cast<Dropped*>(self)->ranges.emplace_back(+first[0].newsId, +first[n - 1].newsId);
  }
};

class NewsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(OpenNewsStore(dir_.File("none.dat")), NewsOpen::kOk);
    // These globals outlive a test, and a push packet sets them, so they are cleared for the
    // checks that expect 0.
    g_dwFirstPushedNewsId = g_dwLastPushedNewsId = 0;
  }
  void TearDown() override { CloseNewsStore(); }
  NewsMerge Merge(const std::vector<uint8_t>& p, int16_t day = 7) {
    return MergeNewsTitles(p.data(), p.size(), day, &Dropped::Note, &dropped_);
  }
  // Prepares the table with a PKT_NEWS_TITLES packet, which leaves the pushed ids alone, unlike
  // the push type that TitlePacket uses by default. The dropped ranges are cleared so that a test
  // sees only those of its own merge. A failed assertion here leaves this helper, not the calling
  // test.
  void Fill(uint32_t first, int n, uint32_t step = 1) {
    ASSERT_EQ(Merge(TitlePacket(Ids(first, n, step), PKT_NEWS_TITLES)), NewsMerge::kMerged);
    dropped_.ranges.clear();
  }
  // Writes raw records as the news file holds them, in the order given and without checks, so
  // damaged files can be made. The extra bytes stand behind the last record like one that was cut
  // short.
  void WriteRecords(const std::string& path, const std::vector<uint32_t>& ids, size_t extraBytes = 0) {
    std::ofstream f(path, std::ios::binary);
    for (uint32_t id : ids) {
      ST_NewsTitle t{};
      t.newsId = id;
      std::snprintf(t.title, sizeof t.title, "n%u", id);
      f.write(reinterpret_cast<const char*>(&t), sizeof t);
    }
    f.write(std::string(extraBytes, 'x').data(), static_cast<std::streamsize>(extraBytes));
  }
  TempDir dir_{"news-"};
  Dropped dropped_;
};

TEST(NewsScramble, EveryByteUnderEveryKeyComesBackAndKeptBytesNeverAppear) {
  for (int k = 0; k < 256; ++k) {
    for (int b = 0; b < 256; ++b) {
      const uint8_t s = ScrambleNewsByte(static_cast<uint8_t>(b), static_cast<uint8_t>(k));
      // Applying the mapping twice under one key must give the byte back, which is what lets one
      // function serve both directions.
      ASSERT_EQ(ScrambleNewsByte(s, static_cast<uint8_t>(k)), b) << "byte " << b << " key " << k;
      // Zero, tab, line feed, carriage return and blank map to themselves. No other byte may
      // become one of them, or a scrambled text would gain a false end or line break.
      if (b != 0 && b != '\t' && b != '\n' && b != '\r' && b != ' ') {
        ASSERT_TRUE(s != 0 && s != '\t' && s != '\n' && s != '\r' && s != ' ') << "byte " << b << " key " << k;
      } else {
        ASSERT_EQ(s, b);
      }
    }
  }
}

TEST(NewsScramble, KeysAndPiecesAsTheWireDescriptionGivesThem) {
  struct Case {
    uint32_t id;
    int16_t piece;
    const char* key;
  } cases[] = {{1, 0, "79777346"}, {1, 1, "79817849"}, {100000, 7, "37930418"}, {0xFFFFFFFFu, -1, "25269929"}};
  // The piece number is signed, and -1 together with the largest id still gives an eight-digit
  // key.
  for (const Case& c : cases) EXPECT_EQ(NewsScrambleKey(c.id, c.piece), c.key) << c.id << "/" << c.piece;

  char vector[] = "News 1\r\n";
  // Length 0 means up to the terminating zero. In the result the blank, 0x20, and the closing line
  // break stand where they stood in the input.
  DescrambleNewsText(vector, 1, 0, 0);
  EXPECT_EQ(std::string(vector), "\xF6\xE5\x12\x2E\x20\x76\r\n") << "the wire description's vector";

  char text[] = "沪市公告\r\n\t 第一行";
  const std::string plain = text;
  ASSERT_EQ(DescrambleNewsText(text, 42, 3, 0), static_cast<int16_t>(plain.size()));
  EXPECT_NE(std::string(text, plain.size()), plain);
  EXPECT_EQ(std::strlen(text), plain.size()) << "no zero byte appears inside a scrambled text";
  // The second pass gives the length explicitly and must agree with the first, which found it by
  // itself.
  DescrambleNewsText(text, 42, 3, static_cast<int16_t>(plain.size()));
  EXPECT_EQ(text, plain);

  char big[NEWS_SCRAMBLE_PIECE + 1];
  std::memset(big, 'a', sizeof big);
  // A piece longer than the limit is refused with -1 before any byte is changed. The buffer has no
  // terminating zero, so the length must be given.
  EXPECT_EQ(DescrambleNewsText(big, 1, 1, NEWS_SCRAMBLE_PIECE + 1), -1);
  EXPECT_EQ(big[0], 'a');
}

TEST_F(NewsStore, MergesPacketsIntoAnOrderedBoundedTable) {
  struct Case {
    const char* what;
    uint32_t first;
    int count;  // the table: count ids from first, step 10
    std::vector<uint32_t> packet;
    NewsMerge result;
    int size;
    uint32_t oldest, newest;
    std::vector<std::pair<uint32_t, uint32_t>> dropped;
  } cases[] = {
      {"append with room", 10, 5, {60, 70}, NewsMerge::kMerged, 7, 10, 70, {}},
      {"append into a full table drops the oldest", 10, 4995, {49960, 49970, 49980, 49990, 50000, 50010, 50020, 50030, 50040, 50050},
       NewsMerge::kMerged, 5000, 60, 50050, {{10, 50}}},
      {"older packet with room goes in front", 100, 5, {5, 7}, NewsMerge::kMerged, 7, 5, 140, {}},
      {"older packet without room is ignored", 100, 4999, {5, 7}, NewsMerge::kIgnored, 4999, 100, 50080, {}},
      {"overlap replaces, inserts and appends", 10, 5, {15, 20, 25, 99}, NewsMerge::kMerged, 8, 10, 99, {}},
      {"overlap into a full table: the oldest of both find no room", 10, 5000, {15, 25, 20}, NewsMerge::kMerged, 5000, 20, 50000, {{10, 10}}},
      {"out of order, id 0 and repeats", 10, 3, {50, 0, 40, 50, 5}, NewsMerge::kMerged, 6, 5, 50, {}},
      {"ids above 2^31 compare unsigned", 0x7FFFFFF0u, 2, {0x80000010u, 0xFFFFFFF0u}, NewsMerge::kMerged, 4, 0x7FFFFFF0u, 0xFFFFFFF0u, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_nNewsTitles = 0;
    Fill(c.first, c.count, 10);
    std::vector<Title> titles;
    // Type 2 and the text "new" differ from what Fill stores, so a replaced title can be told from
    // one that was left alone.
    for (uint32_t id : c.packet) titles.push_back({id, 2, "new"});
    EXPECT_EQ(Merge(TitlePacket(titles)), c.result);
    // The older packet without room shows the all-or-nothing rule: 4,999 + 2 is one over the
    // limit, so neither title goes in. An append instead makes room: 4,995 + 10 leaves five too
    // many, and ids 10 to 50 go.
    EXPECT_EQ(g_nNewsTitles, c.size);
    std::vector<uint32_t> ids = TableIds();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), c.oldest);
    EXPECT_EQ(ids.back(), c.newest);
    // Sorted and without equal neighbours, the ids are strictly ascending, which the search by id
    // depends on.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()) && std::adjacent_find(ids.begin(), ids.end()) == ids.end());
    // Only titles that were in the table are reported. In the full-table overlap, 15 and 25 are
    // new and 20 replaces, so 5,002 titles compete for 5,000 places. Both 10 and 15 lose, but 15
    // was never stored, so the range is 10 to 10.
    EXPECT_EQ(dropped_.ranges, c.dropped);
    for (uint32_t id : c.packet) {
      const int i = FindNewsById(id);
      // Id 0 is never stored, and an id below the oldest found no room, so neither can be looked
      // up.
      if (id == 0 || c.result == NewsMerge::kIgnored || id < c.oldest) continue;
      ASSERT_GE(i, 0) << id;
      EXPECT_EQ(+g_pNewsTitles[i].type, 2) << "the packet's title replaces the stored one";
      EXPECT_STREQ(g_pNewsTitles[i].title, "new");
      EXPECT_EQ(+g_pNewsTitles[i].serverDay, 7);
    }
  }
}

TEST_F(NewsStore, RefusesCountsPastThePacketAndKeepsTheNewestOfAnOversizedOne) {
  Fill(10, 3);
  std::vector<uint8_t> p = TitlePacket(Ids(100, 2), PKT_NEWS_PUSH, 3);
  EXPECT_EQ(Merge(p), NewsMerge::kBad);
  p = TitlePacket(Ids(100, 2), PKT_NEWS_PUSH, -2);
  // Written directly, because TitlePacket turns the -2 above into the true count.
  StoreLE<int32_t>(p.data() + 10, -1);
  EXPECT_EQ(Merge(p), NewsMerge::kBad);
  // Twelve bytes end in the middle of the count, which occupies offsets 10 to 13.
  EXPECT_EQ(Merge(std::vector<uint8_t>(p.begin(), p.begin() + 12)), NewsMerge::kBad);
  EXPECT_EQ(g_nNewsTitles, 3);
  EXPECT_EQ(g_dwLastPushedNewsId, 0u) << "a refused packet sets nothing";

  // Ids 1000 to 6999 are 6,000 titles, so the packet's first 1,000 are skipped along with the
  // three already held. The first pushed id is then 2000, the oldest title kept, not the first one
  // sent.
  EXPECT_EQ(Merge(TitlePacket(Ids(1000, 6000))), NewsMerge::kMerged);
  EXPECT_EQ(g_nNewsTitles, NEWS_CAPACITY);
  EXPECT_EQ(+g_pNewsTitles[0].newsId, 2000u);
  EXPECT_EQ(+g_pNewsTitles[NEWS_CAPACITY - 1].newsId, 6999u);
  EXPECT_EQ(g_dwFirstPushedNewsId, 2000u);
  EXPECT_EQ(g_dwLastPushedNewsId, 6999u);
}

TEST_F(NewsStore, FindsByIdOverEvenAndUnevenTables) {
  Fill(1, 1000, 3);
  // After the even run from 1 to 2998, two distant ids make a guess by proportion land far off.
  // The last one is also above the signed 32-bit range.
  ASSERT_EQ(Merge(TitlePacket({{100000}, {4000000000u}})), NewsMerge::kMerged);
  for (int i = 0; i < g_nNewsTitles; ++i) ASSERT_EQ(FindNewsById(g_pNewsTitles[i].newsId), i);
  for (uint32_t absent : {0u, 2u, 2999u, 100001u, 4000000001u}) EXPECT_EQ(FindNewsById(absent), -1) << absent;
  // The interpolation tells an id below the range, -2, from one above it, -3. FindNewsById reports
  // -1 for both.
  EXPECT_EQ(InterpolateNewsIndex(g_pNewsTitles, 0, 0, g_nNewsTitles - 1), -2);
  EXPECT_EQ(InterpolateNewsIndex(g_pNewsTitles, 4000000001u, 0, g_nNewsTitles - 1), -3);
}

TEST_F(NewsStore, NewsFileRoundTripAndDamage) {
  const std::string file = dir_.File("news.dat");
  std::vector<uint32_t> ids;
  for (uint32_t i = 1; i <= 3001; ++i) ids.push_back(i);
  WriteRecords(file, ids);
  ASSERT_EQ(OpenNewsStore(file), NewsOpen::kOk);
  // Opening loads at most the newest 3,000 records. The offset is where they begin in the file,
  // here behind the single record of 103 bytes that was skipped.
  EXPECT_EQ(g_nNewsTitles, 3000);
  EXPECT_EQ(g_nNewsFileOffset, 103);
  EXPECT_EQ(+g_pNewsTitles[0].newsId, 2u);
  ASSERT_EQ(Merge(TitlePacket(Ids(3002, 2))), NewsMerge::kMerged);
  ASSERT_TRUE(SaveNewsFile(file));
  ASSERT_EQ(OpenNewsStore(file), NewsOpen::kOk);
  // The save wrote the 3,002 titles behind the skipped record, giving 3,003 in the file, so this
  // open skips three and starts at id 4.
  EXPECT_EQ(g_nNewsFileOffset, 103 * 3);
  EXPECT_EQ(+g_pNewsTitles[0].newsId, 4u) << "the file kept its first records and took the new ones";
  EXPECT_EQ(+g_pNewsTitles[g_nNewsTitles - 1].newsId, 3003u);

  struct Damage {
    const char* what;
    std::vector<uint32_t> ids;
    size_t extra;
    std::vector<uint32_t> loaded;
  } damages[] = {
      {"a partial last record", {1, 2, 3}, 50, {1, 2, 3}},
      {"id 0 in front and inside", {0, 5, 0, 7}, 0, {5, 7}},
      {"out of order", {1, 5, 3, 4}, 0, {1, 3, 4, 5}},
      {"equal ids next to each other stay", {1, 2, 2, 3}, 0, {1, 2, 2, 3}},
      {"shorter than one record", {}, 60, {}},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    WriteRecords(file, d.ids, d.extra);
    ASSERT_EQ(OpenNewsStore(file), NewsOpen::kOk);
    // Loading drops records with id 0, sorts the rest and ignores a partial record at the end, but
    // keeps equal ids.
    EXPECT_EQ(TableIds(), d.loaded);
    EXPECT_EQ(g_nNewsFileOffset, 0);
  }
}

TEST_F(NewsStore, SaveRewritesTheFileWholeAfterADrop) {
  const std::string file = dir_.File("news.dat");
  std::vector<uint32_t> ids;
  for (uint32_t i = 1; i <= 4000; ++i) ids.push_back(i);
  WriteRecords(file, ids);
  ASSERT_EQ(OpenNewsStore(file), NewsOpen::kOk);
  ASSERT_EQ(g_nNewsFileOffset, 1000 * 103);
  // 3,000 loaded and 2,500 new titles exceed the capacity by 500, so old ones are dropped. The
  // table no longer continues the file's first 1,000 records, and the offset goes back to 0.
  ASSERT_EQ(Merge(TitlePacket(Ids(5000, 2500))), NewsMerge::kMerged);
  EXPECT_EQ(g_nNewsFileOffset, 0) << "the table gave up old records";
  ASSERT_TRUE(SaveNewsFile(file));
  std::ifstream f(file, std::ios::binary | std::ios::ate);
  // Writing at the old offset would have left 1,000 + 5,000 records; the whole rewrite leaves
  // 5,000.
  EXPECT_EQ(static_cast<size_t>(f.tellg()), NEWS_RECORD_SIZE * NEWS_CAPACITY) << "no old tail stays behind the table";
  EXPECT_EQ(NewsNumAtClose(100), 7499u);
}

TEST_F(NewsStore, TextRequestsAndReplies) {
  ASSERT_EQ(Merge(TitlePacket({{500, 12, "今日公告"}})), NewsMerge::kMerged);
  // A copy, so the locators set below don't change the table.
  ST_NewsTitle t = g_pNewsTitles[0];
  t.textLocator = 0x01020304;
  t.textLocator2 = 9;
  uint8_t req[NEWS_TEXT_REQUEST_SIZE];
  // The title was merged on day 7. Asking on the same day sends the two locators at offsets 13 and
  // 17; from day 8 on the same offsets carry the id and the type.
  BuildNewsTextRequest(req, t, 7, 33);
  EXPECT_EQ(LoadLE<uint16_t>(req), PKT_NEWS_TEXT_TODAY);
  EXPECT_EQ(LoadLE<int16_t>(req + 8), 33);
  EXPECT_EQ(LoadLE<uint32_t>(req + 13), 0x01020304u);
  EXPECT_EQ(LoadLE<int16_t>(req + 17), 9);
  BuildNewsTextRequest(req, t, 8, 34);
  EXPECT_EQ(LoadLE<uint16_t>(req), PKT_NEWS_TEXT_BY_ID);
  EXPECT_EQ(LoadLE<uint32_t>(req + 13), 500u);
  EXPECT_EQ(LoadLE<int16_t>(req + 17), 12);

  std::string plain;
  for (int i = 0; i < 449; ++i) plain += static_cast<char>('A' + i % 26);
  // The length in the head and the bytes really sent are separate, so a reply can claim more than
  // it holds.
  auto reply = [&](int16_t tag, int16_t len, size_t bytes) {
    std::vector<uint8_t> p(NEWS_TEXT_HEAD + bytes, 0);
    StoreLE<uint16_t>(p.data(), PKT_NEWS_TEXT_TODAY);
    StoreLE<int16_t>(p.data() + 8, tag);
    StoreLE<int16_t>(p.data() + 10, len);
    std::memcpy(p.data() + NEWS_TEXT_HEAD, plain.data(), std::min(bytes, plain.size()));
    int16_t piece = 1;
    // Texts are scrambled piece by piece, and the numbering starts at 1. The number is part of the
    // key, so a reader that counts or cuts differently gets garbage. The last piece may be
    // shorter.
    for (size_t off = 0; off < bytes; off += NEWS_SCRAMBLE_PIECE, ++piece)
      DescrambleNewsText(reinterpret_cast<char*>(p.data() + NEWS_TEXT_HEAD + off), 500, piece,
                         static_cast<int16_t>(std::min<size_t>(NEWS_SCRAMBLE_PIECE, bytes - off)));
    return p;
  };
  struct Case {
    const char* what;
    int16_t tag, len;
    size_t bytes;
    bool taken;
    size_t textSize;
  } cases[] = {
      {"450 bytes in three pieces", 34, 450, 450, true, 449},
      {"a late reply of an older request", 33, 450, 450, false, 0},
      {"a length past the packet", 34, 451, 450, false, 0},
      {"a length past the largest text", 34, NEWS_MAX_TEXT + 1, NEWS_MAX_TEXT + 1, false, 0},
      {"no text", 34, 0, 0, true, 0},
      {"a negative length", 34, -5, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> p = reply(c.tag, c.len, c.bytes);
    std::string text = "unchanged";
    // The tag due is 34. A length of zero or below is accepted as an empty text, while one beyond
    // the packet or the maximum is refused.
    EXPECT_EQ(ReadNewsTextReply(p.data(), p.size(), 34, t, &text), c.taken);
    if (c.taken) {
      // The 449 characters are followed by a zero byte in the 450 sent, and the text ends there.
      EXPECT_EQ(text, plain.substr(0, c.textSize));
    }
  }
  std::string text;
  std::vector<uint8_t> p = reply(0, 10, 10);
  // Both tags are 0 here and would match, yet the reply is refused because tag 0 stands for no
  // request.
  EXPECT_FALSE(ReadNewsTextReply(p.data(), p.size(), 0, t, &text)) << "no request is due";

  t.time = 1797556200;  // 2026-12-18 09:10 in Shanghai
  std::memset(t.title, 'x', sizeof t.title);
  char caption[96];
  FormatNewsCaption(caption, t);
  EXPECT_EQ(std::strlen(caption), 11u + 81u) << "the time, then 81 bytes of a full title";
}

TEST(NewsConfig, GroupsSeparatorsCategoriesAndTheirTypes) {
  std::vector<NewsMenuEntry> entries;
  std::vector<std::vector<int16_t>> lists;
  // A line with # stands at the top level, and a star makes it a group that takes the following
  // lines without #. Types may be separated by commas, blanks or tabs. A top-level line without a
  // blank is skipped, and the next one with # ends the group.
  ParseNewsConfig("; comment\r\n#公司公告 1,2\r\n#-\r\n#市场评论 *\r\n大盘 3 4\t5\r\n个股 6\r\n#无空格\r\n#宏观 7\n", &entries, &lists);
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].kind, NewsMenuEntry::kCategory);
  EXPECT_EQ(entries[0].name, "公司公告");
  EXPECT_EQ(entries[0].group, 0);
  EXPECT_EQ(entries[0].command, 34000u);
  EXPECT_EQ(entries[1].kind, NewsMenuEntry::kSeparator);
  EXPECT_EQ(entries[2].kind, NewsMenuEntry::kGroup);
  EXPECT_EQ(entries[2].group, 3);
  EXPECT_EQ(entries[3].group, 3);
  // Commands count categories only, from 34000. The separator and the group use none, so the third
  // category gets 34002 although it is the fifth entry. Its group is 3, the group's position
  // counted from 1.
  EXPECT_EQ(entries[4].command, 34002u);
  EXPECT_EQ(entries[5].group, 0);
  EXPECT_EQ(entries[5].command, 34003u);
  EXPECT_EQ(lists, (std::vector<std::vector<int16_t>>{{1, 2}, {3, 4, 5}, {6}, {7}}));

  std::string many;
  for (int i = 0; i < 120; ++i) many += "#c" + std::to_string(i) + " " + std::to_string(i) + "\n";
  ParseNewsConfig(many, &entries, &lists);
  EXPECT_EQ(lists.size(), static_cast<size_t>(NEWS_MAX_CATEGORIES));
  EXPECT_EQ(entries.back().command, 34099u) << "no category gets a command past the range";

  // Menu item 0 accepts every type, and item n looks in list n - 1. Item 2 has an empty list and
  // item 3 has none, so both refuse.
  g_newsTypeLists = {{1, 2}, {}};
  EXPECT_TRUE(IsNewsTypeInMenuItem(99, 0));
  EXPECT_TRUE(IsNewsTypeInMenuItem(2, 1));
  EXPECT_FALSE(IsNewsTypeInMenuItem(3, 1));
  EXPECT_FALSE(IsNewsTypeInMenuItem(1, 2));
  EXPECT_FALSE(IsNewsTypeInMenuItem(1, 3));
  // The lists are global, and this test has no fixture to clear them.
  g_newsTypeLists.clear();
}

}  // namespace
