// The definition lines of list pages over the simulator's market: each letter's rows and server
// keys, worked out here from the simulator's own records, and the lists that combine lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "core/menu_items.h"
#include "market/block_files.h"
#include "market/report_lists.h"
#include "market/report_wire.h"
#include "tests/market/sim_tables_fixture.h"

namespace {

// The code field is six bytes with no terminator to rely on, so the length is given.
std::string CodeOf(const ST_BlkItem& r) { return std::string(r.code, 6); }

std::vector<std::string> Codes(const std::vector<ST_BlkItem>& rows) {
  std::vector<std::string> codes;
  for (const ST_BlkItem& r : rows) codes.push_back(CodeOf(r));
  return codes;
}

// Gives a key as two hex digits, a colon and the code up to six bytes or the first zero byte. A
// key for all of market 0x11 has an empty code and reads "11:", a code prefix without a market
// reads "00:6000".
std::string KeyText(const ST_WireKey& k) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02X:", k.market);
  return buf + std::string(k.code, strnlen(k.code, 6));
}

class ReportLists : public SimTables {
 protected:
  // Works out the expected codes from the simulator's records, in record order. It takes a plain
  // function pointer, so a lambda passed here cannot capture anything.
  std::vector<std::string> Stocks(bool (*match)(const SimStock&)) const {
    std::vector<std::string> codes;
    for (const SimStock& s : market_.Stocks())
      if (match(s)) codes.emplace_back(s.code, 6);
    return codes;
  }
  // Starts from an empty build each time; AddListEntries appends to the build it is given, and the
  // lists of several lines rely on that.
  ST_RowListBuild Build(char kind, const char* argument, bool keys = true) const {
    ST_RowListBuild b;
    AddListEntries(kind, argument, keys, &b);
    return b;
  }
};

TEST_F(ReportLists, StockLettersChooseByMarketCodeNameAndPrice) {
  const SimStock& first = *std::find_if(market_.Stocks().begin(), market_.Stocks().end(), [](const SimStock& s) { return s.market == 0x11; });
  // Four bytes of a real stock's name, so that the 'e' case below has at least that stock to find.
  const std::string namePrefix(first.name, 4);
  struct Case {
    char kind;
    std::string argument;
    std::vector<std::string> rows;
    std::vector<std::string> keys;
  };
  // 'b' takes a hex market byte, 'c' an inclusive code range, 'd' a code prefix, and 'f' a prefix
  // with a price test where 0 means below the limit and 1 at or above it. A reversed range, a
  // seven-character prefix, a market that is not hex and an unknown letter all give nothing. Of
  // these letters 'b' and 'd' yield a server key.
  const Case cases[] = {
      {'b', "11", Stocks([](const SimStock& s) { return s.market == 0x11; }), {"11:"}},
      {'c', "600010 600019", Stocks([](const SimStock& s) {
         const int n = std::atoi(std::string(s.code, 6).c_str());
         return n >= 600010 && n <= 600019;
       }), {}},
      {'c', "600019 600010", {}, {}},
      {'d', "6000", Stocks([](const SimStock& s) { return std::memcmp(s.code, "6000", 4) == 0; }), {"00:6000"}},
      {'d', "6000000", {}, {}},
      {'e', namePrefix, {}, {}},
      {'f', "60 0 1000", Stocks([](const SimStock& s) { return s.code[0] == '6' && s.code[1] == '0' && s.prevClose < 1000; }), {}},
      {'f', "60 1 1000", Stocks([](const SimStock& s) { return s.code[0] == '6' && s.code[1] == '0' && s.prevClose >= 1000; }), {}},
      {'b', "zz", {}, {}},
      {'q', "11", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + " " + c.argument);
    ST_RowListBuild b = Build(c.kind, c.argument.c_str());
    std::vector<std::string> expected = c.rows;
    // The rows of 'e' are gathered here because the match needs namePrefix, which a lambda for
    // Stocks could not capture.
    if (c.kind == 'e') {
      for (const SimStock& s : market_.Stocks())
        if (std::memcmp(s.name, namePrefix.data(), namePrefix.size()) == 0) expected.emplace_back(s.code, 6);
      ASSERT_FALSE(expected.empty());
    }
    EXPECT_EQ(Codes(b.rows), expected);
    std::vector<std::string> keys;
    for (const ST_WireKey& k : b.keys) keys.push_back(KeyText(k));
    // A line that selects no rows must leave no key behind either, as with the prefix "6000000".
    EXPECT_EQ(keys, c.rows.empty() && c.kind != 'e' ? std::vector<std::string>{} : c.keys);
    // The first seven bytes are the market and the code; comparing them with the table entry at
    // r.index proves that the index belongs to the same stock as the code.
    for (const ST_BlkItem& r : b.rows) EXPECT_EQ(std::memcmp(&g_pZqCodes[r.index], &r, 7), 0);
  }
}

TEST_F(ReportLists, FuturesLettersFollowTheDisplayListAndTheOpenInterest) {
  const std::vector<std::string> cu = VarietyCodes('0', "cu");
  ASSERT_GE(cu.size(), 6u);
  std::vector<std::string> shfe;
  // Market '0' is the byte 0x30, which the arguments below write as the hex text "30".
  for (const SimContract& c : market_.Contracts())
    if (c.market == '0' && c.kind == 0x01) shfe.emplace_back(c.code, 6);
  struct Case {
    char kind;
    const char* argument;
    std::vector<std::string> rows;  // sorted
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {'P', "30 117??", cu, {"30:117??"}},
      {'B', "30 117??", cu, {"30:117??"}},
      {'P', "30 117??????", {}, {}},
      {'J', "30", shfe, {"30:"}},
      {'B', "7F 117??", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + " " + c.argument);
    ST_RowListBuild b = Build(c.kind, c.argument);
    std::vector<std::string> codes = Codes(b.rows);
    // The lists come in display order and the expected codes in record order, so both sides are
    // sorted. A row given twice or left out still fails the comparison.
    std::sort(codes.begin(), codes.end());
    std::vector<std::string> expected = c.rows;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(codes, expected);
    std::vector<std::string> keys;
    for (const ST_WireKey& k : b.keys) keys.push_back(KeyText(k));
    EXPECT_EQ(keys, c.keys);
  }
  // 'A' and 'D': per variety the largest open interest, then the second; one-contract varieties
  // give one row.
  std::map<std::string, std::vector<std::pair<int32_t, std::string>>> byVariety;
  // A variety is the market byte and the first three code characters. The map keeps these keys
  // sorted, so the expected lists run by market and then by code prefix.
  for (const SimContract& c : market_.Contracts())
    if (c.market < 0x36 && c.kind == 0x01) byVariety[std::string(1, static_cast<char>(c.market)) + std::string(c.code, 3)].emplace_back(c.openInterest, std::string(c.code, 6));
  std::vector<std::string> a, d;
  for (auto& [variety, list] : byVariety) {
    // Largest open interest first; the stable sort keeps contracts with equal open interest in
    // record order.
    std::stable_sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    a.push_back(list[0].second);
    d.push_back(list[0].second);
    if (list.size() > 1) d.push_back(list[1].second);
  }
  EXPECT_EQ(Codes(Build('A', "3F").rows), a);
  EXPECT_EQ(Codes(Build('D', "3F").rows), d);
  EXPECT_TRUE(Build('A', "3F").keys.empty());
  const std::vector<ST_BlkItem> shfeMain = Build('A', "30").rows;
  // An all_of over an empty list is true, hence the separate check below that the list has rows.
  EXPECT_TRUE(std::all_of(shfeMain.begin(), shfeMain.end(), [](const ST_BlkItem& r) { return r.market == '0'; }));
  EXPECT_FALSE(shfeMain.empty());
}

TEST_F(ReportLists, OptionSeriesGiveTheUnderlyingThenCallPutPairs) {
  const std::vector<std::string> cu = VarietyCodes('0', "cu");
  std::vector<std::string> calls, puts;
  for (const SimContract& c : market_.Contracts()) {
    if (std::strncmp(c.id, "cu2612C", 7) == 0) calls.emplace_back(c.code, 6);
    if (std::strncmp(c.id, "cu2612P", 7) == 0) puts.emplace_back(c.code, 6);
  }
  ASSERT_EQ(calls.size(), 5u);
  ASSERT_EQ(puts.size(), 5u);
  const int before = g_bOptT;
  // g_bOptT selects between calls paired with puts and calls listed first. The old value is put
  // back before the assertions that could leave the test early.
  g_bOptT = 1;
  const std::vector<ST_BlkItem> pairs = Build('L', "30 cu2612").rows;
  g_bOptT = 0;
  const std::vector<ST_BlkItem> plain = Build('L', "30 cu2612").rows;
  g_bOptT = before;
  // One underlying, five calls and five puts.
  ASSERT_EQ(pairs.size(), 11u);
  ASSERT_EQ(plain.size(), 11u);
  EXPECT_EQ(CodeOf(pairs[0]), cu[0]);
  // With pairing, call i sits at 1 + 2i and its put at 2 + 2i, so the last pair takes rows 9 and
  // 10. Without it the calls fill rows 1 to 5.
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(std::find(calls.begin(), calls.end(), CodeOf(pairs[1 + 2 * i])) != calls.end(), true) << i;
    EXPECT_EQ(std::find(puts.begin(), puts.end(), CodeOf(pairs[2 + 2 * i])) != puts.end(), true) << i;
    EXPECT_NE(std::find(calls.begin(), calls.end(), CodeOf(plain[1 + i])), calls.end()) << i;
  }
  // The text "cu" ends in a letter: no pairs, the underlying of the first match first.
  const std::vector<ST_BlkItem> all = Build('L', "30 cu").rows;
  EXPECT_EQ(all.size(), 21u);
  EXPECT_TRUE(Build('L', "30").rows.empty());
  struct Spreads {
    char kind;
    const char* argument;
    size_t rows;
  };
  // The hex byte picks the exchange and, for 'M', the second word narrows the list: "30 cu" finds
  // one row, while "31 cu" finds none because the variety is looked for on the named exchange.
  const Spreads spreads[] = {{'K', "31", 1}, {'K', "35", 1}, {'K', "36", 0}, {'M', "31 m2701", 1},
                             {'M', "30 cu", 1}, {'M', "31 cu", 0},   {'M', "35 IF2612", 1}};
  for (const Spreads& c : spreads) EXPECT_EQ(Build(c.kind, c.argument).rows.size(), c.rows) << c.kind << " " << c.argument;
}

TEST_F(ReportLists, ListsCombineLinesAndBlocksAndDropKeysTheyCannotRank) {
  // The stream is a temporary, so the file is flushed and closed at the end of this statement and
  // is complete when the lists are built. The lines of [Bad] try a path that leaves the block
  // folder, an id followed by other characters and a list that names another list; each must add
  // nothing.
  std::ofstream(static_cast<LPCSTR>(g_strBlkAttrCfg)) << "[Mixed]\n1=b 11\n2=Z 5001\n[Unkeyed]\n1=d 6000\n2=c 600010 600019\n"
                                                      << "[Bad]\n1=Z ../5001\n2=Z 5001%s\n3=F Mixed\n";
  std::vector<ST_BlkItem> block;
  ReadBlockFile(&block, BlockFilePath(5001), FALSE);
  ASSERT_FALSE(block.empty());

  ST_MenuItemRec mixed{1, 0, 'F', CString("Mixed"), nullptr, CString("mixed")};
  ST_RowListBuild b;
  BuildDefinedRows(mixed, &b);
  const std::vector<ST_BlkItem> category = Build('b', "11").rows;
  // Lines are joined in the order of their numbers: first the rows of "b 11", then those of block
  // 5001.
  ASSERT_EQ(b.rows.size(), category.size() + block.size());
  EXPECT_EQ(std::memcmp(b.rows.data() + category.size(), block.data(), block.size() * sizeof(ST_BlkItem)), 0);
  // The category needs one key for the whole market, while a block needs one key per row.
  ASSERT_EQ(b.keys.size(), 1 + block.size());
  EXPECT_EQ(KeyText(b.keys[0]), "11:");
  for (size_t i = 0; i < block.size(); ++i) {
    const ST_WireKey k = WireKeyOfRow(block[i]);
    EXPECT_EQ(std::memcmp(&b.keys[1 + i], &k, sizeof k), 0) << i;
  }

  ST_MenuItemRec unkeyed{2, 0, 'F', CString("Unkeyed"), nullptr, CString("unkeyed")};
  ST_RowListBuild u;
  BuildDefinedRows(unkeyed, &u);
  EXPECT_FALSE(u.rows.empty());
  // The line "d 6000" has a key of its own, but the code range after it has none. Ranking by the
  // remaining key would cover part of the list, so the whole list goes without keys.
  EXPECT_TRUE(u.keys.empty());

  ST_MenuItemRec bad{3, 0, 'F', CString("Bad"), nullptr, CString("bad")};
  ST_RowListBuild x;
  BuildDefinedRows(bad, &x);
  EXPECT_TRUE(x.rows.empty());

  // A user block's page: no keys, the rows of the file.
  ST_MenuItemRec mine{4, 5000, 'Z', CString("5000"), nullptr, CString("我的自选")};
  ST_RowListBuild z;
  BuildDefinedRows(mine, &z);
  EXPECT_GT(z.rows.size(), 10u);
  EXPECT_TRUE(z.keys.empty());

  // 'H': the union of the blocks of a section of BlkIdSys.cfg.
  std::ofstream(static_cast<LPCSTR>(g_strBlkIdSysCfg)) << "[@510]\n机械=511\n电子=512\n";
  ST_MenuItemRec tree{5, 510, 'H', CString("@510"), nullptr, CString("制造业 总汇")};
  ST_RowListBuild h;
  BuildDefinedRows(tree, &h);
  EXPECT_EQ(h.rows.size(), 16u);

  // A damaged block is named and adds nothing.
  std::ofstream(static_cast<LPCSTR>(BlockFilePath(5001)), std::ios::binary | std::ios::app) << "xyz";
  ST_RowListBuild damaged;
  BuildDefinedRows(mixed, &damaged);
  EXPECT_EQ(damaged.rows.size(), category.size());
  EXPECT_EQ(damaged.damagedBlock, BlockFilePath(5001));
}

TEST(MatchCodePattern, QuestionMarksAndPrefixes) {
  struct Case {
    const char* code;
    const char* pattern;
    int result;
  };
  const Case cases[] = {{"117612", "117??", 0}, {"117612", "117", 0}, {"117612", "", 0},     {"117612", "??????", 0},
                        {"117612", "118", 1},   {"117612", "1176121", 1}, {"117612", "???6?3", 1}};
  for (const Case& c : cases) EXPECT_EQ(MatchCodePattern(c.code, c.pattern), c.result) << c.pattern;
}

}  // namespace
