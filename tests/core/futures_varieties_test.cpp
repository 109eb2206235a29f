/*
 * Checks the futures variety table g_futVarities, the file it is stored in, and the links from
 * contracts to varieties. A test sets the table with records from Varity or leaves it empty, calls
 * the save, load or update function, and compares whole records as raw bytes through Bytes, so a
 * difference in any field shows. The table is global, and later steps in a test build on what
 * earlier steps left in it. The update test also changes contracts_ and qh_, which
 * UpdateFutVarities reads.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "platform/afx/atomic_file.h"
#include "session_fixture.h"

namespace {

// Fields without a parameter stay zero through v{}, which keeps the byte comparisons repeatable.
// The prefix is exactly three bytes with no terminator, while strncpy pads short letters with
// zeros.
ST_FutVarity Varity(uint8_t market, const char* prefix, const char* letters, double tick, int lots) {
  ST_FutVarity v{};
  v.market = market;
  memcpy(v.prefix, prefix, 3);
  strncpy(v.letters, letters, sizeof v.letters);
  v.priceTick = tick;
  v.lotSize = 5;
  v.defaultLots = lots;
  return v;
}

std::string Bytes(const std::vector<ST_FutVarity>& t) {
  return std::string(reinterpret_cast<const char*>(t.data()), t.size() * sizeof(ST_FutVarity));
}

int CountLines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

class Varieties : public SessionTables {};

}  // namespace

TEST_F(Varieties, FileRoundTrip) {
  g_futVarities = {Varity('0', "117", "cu", 10, 2), Varity('5', "IF0", "IF", 0.2, 1)};
  g_futVarities[1].stopLossPoints = 4999;
  g_futVarities[1].takeProfitPoints = 30;
  std::vector<ST_FutVarity> saved = g_futVarities;
  ASSERT_TRUE(SaveFutVarities());
  EXPECT_EQ(ReadAppFile(FUT_VARITY_FILE), Bytes(saved));
  // Clearing first makes sure the records compared below come from the file and not from memory.
  g_futVarities.clear();
  EXPECT_EQ(LoadFutVarities(), VarityLoad::Loaded);
  EXPECT_EQ(Bytes(g_futVarities), Bytes(saved));

  g_futVarities.clear();
  ASSERT_TRUE(SaveFutVarities());
  // The table is filled again so that loading the empty file has something to remove.
  g_futVarities = saved;
  EXPECT_EQ(LoadFutVarities(), VarityLoad::Loaded);  // an empty file is an empty table
  EXPECT_TRUE(g_futVarities.empty());
}

TEST_F(Varieties, DamagedFileChangesNothingAndIsLoggedOnce) {
  std::vector<ST_FutVarity> good = {Varity('0', "117", "cu", 10, 2), Varity('1', "322", "a", 1, 1)};
  std::string whole = Bytes(good);
  // Each bad record differs from a good one in a single field, so only that field can cause the
  // refusal. Two of them follow a good record, which must not be taken either.
  ST_FutVarity badLots = good[1];
  badLots.defaultLots = 5000;
  ST_FutVarity badTick = good[1];
  badTick.priceTick = std::nan("");
  ST_FutVarity badPoints = good[1];
  badPoints.trailingPoints = -1;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"short by one byte", whole.substr(0, whole.size() - 1)},
      {"one byte too many", whole + "x"},
      {"a partial record only", whole.substr(0, 20)},
      {"lots out of range", Bytes({good[0], badLots})},
      {"tick not a number", Bytes({good[0], badTick})},
      {"negative points", Bytes({badPoints})},
  };
  g_futVarities = {Varity('2', "771", "CF", 5, 3)};
  std::string held = Bytes(g_futVarities);
  int lines = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAppFile(FUT_VARITY_FILE, c.bytes);
    EXPECT_EQ(LoadFutVarities(), VarityLoad::Damaged);
    EXPECT_EQ(Bytes(g_futVarities), held);
    // The log grows over the whole loop, so the expected count rises by exactly one for each load.
    EXPECT_EQ(CountLines(ReadAppFile("log.txt")), ++lines);
  }
  EXPECT_EQ(ReadAppFile(FUT_VARITY_FILE), cases[5].bytes);  // the damaged file is left as it is

  std::remove((dir_ + "/" + FUT_VARITY_FILE).c_str());
  EXPECT_EQ(LoadFutVarities(), VarityLoad::Missing);
  EXPECT_EQ(Bytes(g_futVarities), held);
}

TEST_F(Varieties, UpdateLinksContractsAndCreatesMissingVarieties) {
  g_futVarities = {Varity('0', "117", "cu", 10, 2), Varity('6', "AB0", "AB", 1, 1)};
  UpdateFutVarities();
  // The three IF contracts create one variety; no '5' variety exists yet, so it is appended.
  ASSERT_EQ(g_futVarities.size(), 3u);
  // The reference points into the vector and must not be used after the insert further down, which
  // can move the records.
  const ST_FutVarity& created = g_futVarities[2];
  EXPECT_EQ(memcmp(&created, "5IF0", 4), 0);
  EXPECT_STREQ(created.letters, "IF");
  EXPECT_DOUBLE_EQ(+created.priceTick, 0.2);
  EXPECT_EQ(+created.lotSize, 300);
  EXPECT_EQ(+created.defaultLots, 1);
  EXPECT_EQ(+created.stopLossPoints, 0);
  EXPECT_EQ(ReadAppFile(FUT_VARITY_FILE), Bytes(g_futVarities));

  // Each number is a position in g_futVarities: the first three contracts belong to cu at 0, the
  // next three to the new IF at 2.
  const int want[QH_COUNT] = {0, 0, 0, 2, 2, 2, -1, -1, -1, -1, -1, -1};  // AB lacks the listed flag
  for (int i = 0; i < QH_COUNT; ++i) EXPECT_EQ(+contracts_[i].varity, want[i]) << i;

  // A second variety of market '5' goes after the first one.
  memcpy(qh_[QH_IF1909].code, "TF0909", 6);
  contracts_[QH_IF1909].instrumentId[0] = 'T';
  contracts_[QH_IF1909].instrumentId[1] = 'F';
  // The insert shifts IF from 2 to 3, so links set by the first update are out of date and must be
  // worked out again; TF is then appended at 4.
  g_futVarities.insert(g_futVarities.begin() + 1, Varity('1', "322", "a", 1, 1));
  UpdateFutVarities();
  ASSERT_EQ(g_futVarities.size(), 5u);
  EXPECT_EQ(memcmp(&g_futVarities[4], "5TF0", 4), 0);
  EXPECT_EQ(+contracts_[QH_IF1909].varity, 4);
  EXPECT_EQ(+contracts_[QH_IF1906].varity, 3);

  // Nothing new: the file is not written again.
  WriteAppFile(FUT_VARITY_FILE, "marker");
  UpdateFutVarities();
  EXPECT_EQ(ReadAppFile(FUT_VARITY_FILE), "marker");
}

TEST_F(Varieties, UpdateDoesNothingWithoutATable) {
  UpdateFutVarities();
  EXPECT_TRUE(g_futVarities.empty());
  EXPECT_EQ(+contracts_[QH_CU1905].varity, -1);
  EXPECT_EQ(ReadAppFile(FUT_VARITY_FILE), "");
}
