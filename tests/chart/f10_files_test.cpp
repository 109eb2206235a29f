// The company-information files and replies: whole and item-by-item replacement, refused and
// hostile replies, the files by round trip and damage, and the simulator's answers applied.
#include "chart/f10_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/afx/bytes.h"
#include "sim/info_service.h"
#include "sim/market_model.h"
#include "tests/support/temp_dir.h"

namespace {

// `offset` and `length` place the item's text inside the text that travels or is stored with it.
ST_InfoItem Item(int32_t date, int32_t time, const char* title, int32_t offset, int32_t length) {
  ST_InfoItem item{};
  item.date = date;
  item.time = time;
  std::strncpy(item.title, title, sizeof item.title - 1);
  item.offset = offset;
  item.length = length;
  return item;
}

// On the wire an item is preceded by the number of the local item it replaces.
struct ReplyItem {
  int32_t index;
  ST_InfoItem item;
};

// Lays the packet out as fixed fields, then items of four index bytes plus the record, then the
// text. The count and text length always agree with the content; tests patch them afterwards to
// make them wrong.
std::vector<uint8_t> Reply(bool whole, const std::vector<ReplyItem>& items, const std::string& text) {
  std::vector<uint8_t> p(F10_REPLY_ITEMS + items.size() * F10_REPLY_ITEM_SIZE + text.size(), 0);
  StoreLE<uint16_t>(p.data(), 0x0B10);
  StoreLE<int16_t>(p.data() + 8, 29169);
  StoreLE<int16_t>(p.data() + 10, static_cast<int16_t>(items.size()));
  p[12] = 0x11;
  std::memcpy(p.data() + 13, "600000", 6);
  p[F10_REPLY_FLAGS] = whole ? 1 : 0;
  StoreLE<int32_t>(p.data() + F10_REPLY_TEXT_LENGTH, static_cast<int32_t>(text.size()));
  p[F10_REPLY_HEAD] = 7;
  for (size_t i = 0; i < items.size(); ++i) {
    StoreLE<int32_t>(p.data() + F10_REPLY_ITEMS + i * F10_REPLY_ITEM_SIZE, items[i].index);
    std::memcpy(p.data() + F10_REPLY_ITEMS + i * F10_REPLY_ITEM_SIZE + 4, &items[i].item, sizeof(ST_InfoItem));
  }
  // The text is the last part, so its start is counted back from the end of the packet.
  std::memcpy(p.data() + p.size() - text.size(), text.data(), text.size());
  return p;
}

// The three texts touch without gaps, 4 + 6 + 2 = 12 characters, so any wrong shift shows in the
// offsets.
F10Files Local() {
  F10Files f;
  f.text = "AAAABBBBBBCC";
  f.items = {Item(20261201, 90000, "a", 0, 4), Item(20261202, 90000, "b", 4, 6), Item(20261203, 90000, "c", 10, 2)};
  return f;
}

TEST(F10Reply, WholeReplacesEverythingAndAnIndexReplacesOneTextMovingTheLaterOnes) {
  ST_WireKey key{};
  F10Files files = Local();
  // The second item has offset -1 and length 0 and is still accepted: an item may come without
  // text.
  std::vector<uint8_t> whole = Reply(true, {{0, Item(20261218, 150000, "x", 0, 2)}, {1, Item(20261218, 140000, "y", -1, 0)}}, "XYZ");
  ASSERT_EQ(ApplyF10Reply(whole.data(), whole.size(), &key, &files), F10ReplyResult::kSaved);
  // The key is an output: it is filled from the packet, so the caller learns which stock the reply
  // was for.
  EXPECT_EQ(key.market, 0x11);
  EXPECT_EQ(files.text, "XYZ");
  EXPECT_EQ(files.head[0], 7);
  ASSERT_EQ(files.items.size(), 2u);
  EXPECT_STREQ(files.items[1].title, "y");

  // Replacing one text moves the later items by the change in length. "longer" puts 10 characters
  // in place of 6, so the item at 10 moves to 14; "shorter" puts 1 in place of 4, so 4 and 10
  // become 1 and 7.
  struct Case {
    const char* what;
    int32_t index;
    std::string text;
    std::string after;
    int32_t offsets[3];
    int32_t lengths[3];
  } cases[] = {
      {"longer", 1, "1234567890", "AAAA1234567890CC", {0, 4, 14}, {4, 10, 2}},
      {"shorter", 0, "z", "zBBBBBBCC", {0, 1, 7}, {1, 6, 2}},
      {"the last", 2, "", "AAAABBBBBB", {0, 4, 10}, {4, 6, 0}},
  };
  for (const Case& c : cases) {
    files = Local();
    // The item's offset is 0 because it counts within the reply's own text. Once applied, the item
    // must carry the local offset instead, for example 4 for index 1.
    std::vector<uint8_t> one = Reply(false, {{c.index, Item(20261218, 150000, "new", 0, static_cast<int32_t>(c.text.size()))}}, c.text);
    ASSERT_EQ(ApplyF10Reply(one.data(), one.size(), &key, &files), F10ReplyResult::kSaved) << c.what;
    EXPECT_EQ(files.text, c.after) << c.what;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(files.items[static_cast<size_t>(i)].offset, c.offsets[i]) << c.what << i;
      EXPECT_EQ(files.items[static_cast<size_t>(i)].length, c.lengths[i]) << c.what << i;
    }
    EXPECT_STREQ(files.items[static_cast<size_t>(c.index)].title, "new") << c.what;
    EXPECT_EQ(files.items[static_cast<size_t>(c.index)].date, 20261218) << c.what;
  }
}

TEST(F10Reply, BadIndexesAndHostileCountsChangeNothing) {
  ST_WireKey key{};
  // There are three local items, so 3 is the first index past them. These packets are well formed
  // and only fail to fit the local files, which is why the result is kBadIndex and not kRefused.
  for (int32_t index : {-1, 3, 51, 1 << 30}) {
    F10Files files = Local();
    std::vector<uint8_t> r = Reply(false, {{index, Item(1, 1, "x", 0, 1)}}, "x");
    EXPECT_EQ(ApplyF10Reply(r.data(), r.size(), &key, &files), F10ReplyResult::kBadIndex) << index;
    EXPECT_EQ(files.text, Local().text);
  }
  // The item covers characters 1 and 2 of a text of three, so it ends exactly at the end and
  // raising offset or length by a little goes past it.
  std::vector<uint8_t> good = Reply(true, {{0, Item(1, 1, "x", 1, 2)}}, "xyz");
  // In the item cases the 4 skips the index in front of the record; 72 and 76 are where length and
  // offset lie inside it. Offset -2 is refused although -1 passes for an item without text.
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
    bool word;
  } cases[] = {
      {"count past the packet", 10, 2, false},
      {"negative count", 10, -1, false},
      {"text past the packet", F10_REPLY_TEXT_LENGTH, 4, true},
      {"negative text", F10_REPLY_TEXT_LENGTH, -1, true},
      {"offset past the text", F10_REPLY_ITEMS + 4 + 76, 3, true},
      {"length past the text", F10_REPLY_ITEMS + 4 + 72, 3, true},
      {"negative offset", F10_REPLY_ITEMS + 4 + 76, -2, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    // The count is a 16-bit field and the others are 32-bit; a wide store at 10 would also
    // overwrite the market and the first character of the code.
    if (c.word) StoreLE<int32_t>(bad.data() + c.at, c.value);
    else StoreLE<int16_t>(bad.data() + c.at, static_cast<int16_t>(c.value));
    F10Files files = Local();
    EXPECT_EQ(ApplyF10Reply(bad.data(), bad.size(), &key, &files), F10ReplyResult::kRefused) << c.what;
    EXPECT_EQ(files.text, Local().text) << c.what;
  }
  // Every possible cut is tried, from no bytes at all to one byte short.
  for (size_t n = 0; n < good.size(); ++n) {
    F10Files files = Local();
    EXPECT_NE(ApplyF10Reply(good.data(), n, &key, &files), F10ReplyResult::kSaved) << n;
  }
  // A local item outside its own text is not written over.
  F10Files files = Local();
  // The item now claims characters 4 to 103 of a text of 12. Replacing that range would reach past
  // the text, so the reply is refused although it is itself correct.
  files.items[1].length = 100;
  std::vector<uint8_t> r = Reply(false, {{1, Item(1, 1, "x", 0, 1)}}, "x");
  EXPECT_EQ(ApplyF10Reply(r.data(), r.size(), &key, &files), F10ReplyResult::kRefused);
}

TEST(F10Files, RoundTripAndDamage) {
  TempDir dir("f10-");
  // The stem has no extension: the items go to a .F10 file and the text to a .TXT file beside it.
  const std::string stem = dir.File("600000");
  F10Files files = Local();
  files.head[48] = 9;
  ASSERT_TRUE(WriteF10Files(stem, files));
  F10Files back = ReadF10Files(stem);
  EXPECT_EQ(back.text, files.text);
  ASSERT_EQ(back.items.size(), 3u);
  EXPECT_EQ(std::memcmp(back.items.data(), files.items.data(), 3 * sizeof(ST_InfoItem)), 0);
  EXPECT_EQ(back.head[48], 9);
  // Two whole items and 30 bytes of the third are left.
  std::filesystem::resize_file(stem + ".F10", F10_HEAD_SIZE + 2 * sizeof(ST_InfoItem) + 30);
  EXPECT_EQ(ReadF10Files(stem).items.size(), 2u) << "a partial last item is left out";
  // A file shorter than its head gives no items at all.
  std::filesystem::resize_file(stem + ".F10", F10_HEAD_SIZE - 1);
  EXPECT_TRUE(ReadF10Files(stem).items.empty());
  std::filesystem::remove(stem + ".TXT");
  EXPECT_TRUE(ReadF10Files(stem).text.empty());
  int32_t date = 0, time = 0;
  // Two items share the latest date, so the time has to decide between them.
  std::vector<ST_InfoItem> items = {Item(20261202, 90000, "", 0, 0), Item(20261203, 80000, "", 0, 0), Item(20261203, 93000, "", 0, 0)};
  LatestInfoItem(items.data(), items.size(), &date, &time);
  EXPECT_EQ(date, 20261203);
  EXPECT_EQ(time, 93000);
  // With no items the date is set back to 0 instead of keeping the 20261203 found before.
  LatestInfoItem(nullptr, 0, &date, &time);
  EXPECT_EQ(date, 0);
}

TEST(F10Sim, TheSimulatorAnswersWholeThenByIndex) {
  CSimMarket market(1, 20261218, 1797556200);
  uint8_t request[26] = {};
  // The date at 19 and the time at 23 stay zero, which says that nothing is held locally, so the
  // answer is whole.
  StoreLE<uint16_t>(request, 0x0B10);
  StoreLE<int16_t>(request + 8, 29169);
  StoreLE<int16_t>(request + 10, 1);
  request[12] = 0x11;
  std::memcpy(request + 13, "600000", 6);
  std::vector<SimPacket> replies = AnswerSimInfoRequest(market, request, sizeof request);
  ASSERT_EQ(replies.size(), 1u);
  ST_WireKey key{};
  F10Files files;
  ASSERT_EQ(ApplyF10Reply(replies[0].data(), replies[0].size(), &key, &files), F10ReplyResult::kSaved);
  ASSERT_EQ(files.items.size(), static_cast<size_t>(kSimF10Items));
  EXPECT_EQ(std::memcmp(key.code, "600000", 6), 0);
  for (const ST_InfoItem& item : files.items) {
    // The bounds are checked before substr, which throws when the start lies past the end.
    ASSERT_LE(static_cast<size_t>(item.offset + item.length), files.text.size());
    EXPECT_NE(files.text.substr(static_cast<size_t>(item.offset), static_cast<size_t>(item.length)).find(item.title), std::string::npos);
  }
  int32_t date = 0, time = 0;
  LatestInfoItem(files.items.data(), files.items.size(), &date, &time);
  StoreLE<int32_t>(request + 19, date);
  // The wire field is 16 bits wide and holds hours and minutes only: 93000 becomes 930.
  StoreLE<int16_t>(request + 23, static_cast<int16_t>(time / 100));
  replies = AnswerSimInfoRequest(market, request, sizeof request);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0][F10_REPLY_FLAGS] & 1, 0) << "up to date: by index";
  const std::string before = files.text;
  ASSERT_EQ(ApplyF10Reply(replies[0].data(), replies[0].size(), &key, &files), F10ReplyResult::kSaved);
  EXPECT_EQ(files.text, before) << "the same figures give the same text";

  // Item texts by key and locator; an unknown stock or a short request gets nothing.
  uint8_t item[26] = {};
  StoreLE<uint16_t>(item, 0x0B40);
  StoreLE<int16_t>(item + 8, 30454);
  // Market byte and six code characters, copied together.
  std::memcpy(item + 12, request + 12, 7);
  StoreLE<int32_t>(item + 19, 42);
  replies = AnswerSimInfoRequest(market, item, sizeof item);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(LoadLE<int16_t>(replies[0].data() + 8), 30454);
  EXPECT_EQ(std::memcmp(replies[0].data() + 10, item + 12, 7), 0);
  // Twenty-one bytes come before the text: the length at 17 takes the last four of them, so the
  // rest of the packet must be exactly that long.
  EXPECT_EQ(static_cast<size_t>(LoadLE<int32_t>(replies[0].data() + 17)), replies[0].size() - 21);
  // One byte short of a full request.
  EXPECT_TRUE(AnswerSimInfoRequest(market, item, 25).empty());
  item[13] = '9';
  EXPECT_TRUE(AnswerSimInfoRequest(market, item, sizeof item).empty());
}

}  // namespace
