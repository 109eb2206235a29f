// Block files against the simulated market's tables: the sample blocks the simulator writes read
// into rows and write back byte for byte, damaged files are refused and kept, and the add-to-block
// commands and the new-block counter keep the files and BlkAttr.cfg sound.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/init_data.h"
#include "core/menu_items.h"
#include "market/block_files.h"
#include "platform/afx/atomic_file.h"
#include "tests/market/sim_tables_fixture.h"

namespace {

// The helpers move whole files in and out of byte strings and lift single records out of them, so
// the tests judge the writers by the raw bytes on disk and not only by what ReadBlockFile makes of
// them. The fixture tests work on the block files and code tables of the simulated market: a block
// is read into rows, the rows go to a writer or an add command, and the resulting file is compared
// with the earlier bytes. Refused and failed writes are checked the same way, by finding the old
// bytes unchanged. The last test needs no tables, as it checks only how names and ids are parsed.
std::string Bytes(const std::string& path) {
  std::string s;
  ReadWholeFile(path, s);
  return s;
}

// Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
// statement, so the file is complete when the next call reads it.
void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Copies the record out because its offset in the string need not be aligned for the struct. There
// is no bounds check, so callers assert the file's size first.
ST_BlkItem Record(const std::string& bytes, size_t i) {
  ST_BlkItem r;
  std::memcpy(&r, bytes.data() + i * sizeof r, sizeof r);
  return r;
}

class BlockFiles : public SimTables {
 protected:
  std::string Path(int id) const { return static_cast<LPCSTR>(BlockFilePath(id)); }
};

TEST_F(BlockFiles, SampleBlockReadsResolvedAndWritesBackMerged) {
  const std::string original = Bytes(Path(MAIN_BLOCK_ID));
  ASSERT_EQ(original.size(), 14u * 10);
  std::vector<ST_BlkItem> rows;
  BlockFileState state;
  const int n = ReadBlockFile(&rows, Path(MAIN_BLOCK_ID).c_str(), FALSE, &state);
  EXPECT_EQ(state, BlockFileState::kRead);
  ASSERT_EQ(n, static_cast<int>(rows.size()));
  // Every row holds a current table index, also the stock stored without a number.
  for (const ST_BlkItem& r : rows) {
    // Markets below 0x30 index the stock table and the others the futures table: 0x11 looks in
    // g_pZqCodes, '1' (0x31) in g_pQhCodes.
    const ST_CodeRec* table = r.market < 0x30 ? g_pZqCodes : g_pQhCodes;
    // Must stop the test, since a negative index would make the next line read before the table.
    ASSERT_GE(int{r.index}, 0);
    // The seven bytes compared are the market and the six characters of the code, which lead both
    // structs.
    EXPECT_EQ(std::memcmp(&table[r.index], &r, 7), 0) << std::string(r.code, 6);
  }
  // The entry for all contracts of 'm' stands for its listed contracts, the first keeping 255.
  const std::vector<std::string> m = VarietyCodes('1', "m");
  // With fewer than two contracts the loop below would never see a row that has to carry 0 instead
  // of 255.
  ASSERT_GE(m.size(), 2u);
  // Only the last of the 14 records expands, so the other 13 keep one row each; four listed
  // contracts would give 17 rows.
  ASSERT_EQ(n, 13 + static_cast<int>(m.size()));
  for (size_t i = 0; i < m.size(); ++i) {
    const ST_BlkItem& r = rows[13 + i];
    EXPECT_EQ(std::string(r.code, 6), m[i]);
    EXPECT_EQ(int{r.selector}, i == 0 ? 255 : 0);
  }
  EXPECT_EQ(int{rows[11].selector}, 1);
  EXPECT_EQ(int{rows[12].selector}, 240);

  std::vector<ST_BlkItem> single;
  // With TRUE the entry for all contracts stays one row, so rows and records agree in number.
  EXPECT_EQ(ReadBlockFile(&single, Path(MAIN_BLOCK_ID).c_str(), TRUE), 14);
  EXPECT_EQ(int{single[13].selector}, 255);

  const std::string copy = dir_.File("copy.blk");
  // Folds the expanded rows back into their one record, so 13 + m.size() rows become 14 records
  // again.
  ASSERT_EQ(WriteBlockFileMerged(rows.data(), n, copy.c_str()), BlockWriteResult::kWritten);
  const std::string merged = Bytes(copy);
  ASSERT_EQ(merged.size(), original.size());
  for (size_t i = 0; i < 14; ++i) {
    ST_BlkItem a = Record(original, i), b = Record(merged, i);
    if (i == 10) {  // stored without a number: written back with the stock's own
      EXPECT_EQ(int{a.index}, -1);
      EXPECT_EQ(int{b.index}, int{g_pZqCodes[rows[10].index].number});
      // Levels out the one intended difference, so that the comparison of all ten bytes below
      // still covers the other fields.
      a.index = b.index;
    }
    if (a.selector == 240) {  // the main contract of today
      // Only the market and the first three characters of the code are compared, as the contract
      // month and the index depend on the day.
      EXPECT_EQ(std::memcmp(&a, &b, 4), 0);
      EXPECT_EQ(int{b.selector}, 240);
      continue;
    }
    EXPECT_EQ(std::memcmp(&a, &b, 10), 0) << i;
  }
  // Written as it is, every expanded contract is its own record.
  ASSERT_EQ(WriteBlockFile(rows.data(), n, copy.c_str()), BlockWriteResult::kWritten);
  EXPECT_EQ(Bytes(copy).size(), rows.size() * 10);
}

TEST_F(BlockFiles, DamagedFilesAreRefusedAndKeptByEveryWriter) {
  const std::string good = Bytes(Path(5001));
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The selector is the last byte of a ten-byte record: offset 9 belongs to the first record and
  // offset 19 to the second.
  std::string badSelector = good;
  badSelector[9] = 30;
  std::string selector239 = good;
  selector239[19] = static_cast<char>(239);
  // 25 bytes are two whole records and half of a third.
  const Case cases[] = {{"25 bytes", good.substr(0, 25)}, {"selector 30", badSelector}, {"selector 239", selector239}};
  const ST_BlkItem row = {g_pZqCodes[1].market, {}, 1, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(Path(5001), c.bytes);
    // Starts with three rows, so that an empty vector afterwards proves the reader cleared it.
    std::vector<ST_BlkItem> rows(3);
    BlockFileState state;
    EXPECT_EQ(ReadBlockFile(&rows, Path(5001).c_str(), FALSE, &state), 0);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(state, BlockFileState::kDamaged);
    EXPECT_EQ(WriteBlockFile(&row, 1, Path(5001).c_str()), BlockWriteResult::kDamaged);
    EXPECT_EQ(WriteBlockFileMerged(&row, 1, Path(5001).c_str()), BlockWriteResult::kDamaged);
    EXPECT_EQ(AppendToBlock(ID_ADD_TO_BLOCK, &row, 5001), BlockWriteResult::kDamaged);
    EXPECT_EQ(Bytes(Path(5001)), c.bytes);
  }
  std::vector<ST_BlkItem> rows;
  BlockFileState state;
  // A missing file also gives 0 rows, so only the state tells it from a damaged one.
  EXPECT_EQ(ReadBlockFile(&rows, Path(4999).c_str(), FALSE, &state), 0);
  EXPECT_EQ(state, BlockFileState::kMissing);
}

TEST_F(BlockFiles, FailedWriteKeepsTheOldFile) {
  const std::string before = Bytes(Path(501));
  std::vector<ST_BlkItem> rows;
  ASSERT_EQ(ReadBlockFile(&rows, Path(501).c_str(), FALSE), 10);
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // The default action of SIGXFSZ ends the process; with the signal ignored, a write past the
  // limit fails with an error that the writer can report.
  auto handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Five rows need 50 bytes, so the write breaks off after 15. Only the soft limit is lowered,
  // which lets the process raise it again afterwards.
  small.rlim_cur = 15;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const BlockWriteResult written = WriteBlockFile(rows.data(), 5, Path(501).c_str());
  const BlockWriteResult appended = AppendToBlock(ID_ADD_TO_BLOCK, &rows[0], 502);
  // The limit is restored before any result is checked, because it holds for every file the
  // process writes, including a test report. For the same reason nothing between the two setrlimit
  // calls may leave the test early.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(written, BlockWriteResult::kFailed);
  EXPECT_EQ(appended, BlockWriteResult::kFailed);
  EXPECT_EQ(Bytes(Path(501)), before);
}

TEST_F(BlockFiles, AppendKeepsOneEntryPerContractAndSelector) {
  const int block = 5100;
  std::vector<ST_BlkItem> rows;
  ASSERT_GT(ReadBlockFile(&rows, Path(5001).c_str(), FALSE), 0);
  const ST_BlkItem stock = rows[0];
  // A copper contract of the day: C3 stores the code of the variety's third listed month.
  const std::vector<std::string> cu = VarietyCodes('0', "cu");
  ASSERT_GE(cu.size(), 3u);
  ST_BlkItem contract{};
  contract.market = '0';
  std::memcpy(contract.code, cu[0].data(), 6);
  contract.index = -1;
  // The cast relies on ST_BlkItem beginning with the key's market, code and index. The lookup
  // replaces the -1 with the contract's place in the table.
  ASSERT_NE(FindCodeRec(reinterpret_cast<ST_ContractKey*>(&contract), false), nullptr);
  struct Step {
    UINT command;
    const ST_BlkItem* row;
    BlockWriteResult result;
  };
  const Step steps[] = {
      {ID_ADD_TO_BLOCK, &stock, BlockWriteResult::kWritten},   {ID_ADD_TO_BLOCK, &stock, BlockWriteResult::kUnchanged},
      {34937, &contract, BlockWriteResult::kWritten},          {34937, &contract, BlockWriteResult::kUnchanged},
      {ID_ADD_TO_BLOCK, &contract, BlockWriteResult::kWritten}, {ID_ADD_ALL_CONTRACTS, &contract, BlockWriteResult::kWritten},
      {ID_ADD_ALL_CONTRACTS, &contract, BlockWriteResult::kUnchanged},
  };
  // The steps build on one another in a single file: the four that write leave four records, the
  // 40 bytes asserted below, and the three repeats add none. One contract may stand there several
  // times as long as the selectors differ, here 3, 0 and 255.
  for (const Step& s : steps) EXPECT_EQ(AppendToBlock(s.command, s.row, block), s.result) << s.command;
  const std::string bytes = Bytes(Path(block));
  ASSERT_EQ(bytes.size(), 40u);
  // The file stores the stock's number, not its place in the table, which is what the row holds in
  // memory.
  EXPECT_EQ(int{Record(bytes, 0).index}, int{g_pZqCodes[stock.index].number});
  const ST_BlkItem c3 = Record(bytes, 1);
  EXPECT_EQ(int{c3.selector}, 3);
  // The row passed in was cu[0], so the command replaced its code with the third listed one.
  EXPECT_EQ(std::string(c3.code, 6), cu[2]);
  EXPECT_EQ(int{Record(bytes, 2).selector}, 0);
  EXPECT_EQ(int{Record(bytes, 3).selector}, 255);

  // 加入自选板 n: the n-th [UserBlock] entry after the first.
  std::ofstream(static_cast<LPCSTR>(g_strBlkAttrCfg)) << "[UserBlock]\nA=5000\nB=5101\n";
  // The first command skips A and reaches B, block 5101. The second finds no further entry, so the
  // file ends with a single record.
  AddRowToBlockCommand(ID_ADD_TO_USER_BLOCK_FIRST, &stock);
  AddRowToBlockCommand(ID_ADD_TO_USER_BLOCK_FIRST + 1, &stock);
  EXPECT_EQ(Bytes(Path(5101)).size(), 10u);
}

TEST_F(BlockFiles, NewBlockIdIsSavedAtOnceAndSkipsIdsInUse) {
  std::ofstream(static_cast<LPCSTR>(g_strBlkAttrCfg)) << "[System]\nNewBlkId=5000\n[UserBlock]\nA=5002\n";
  LoadMenuIds(dir_.File("none.cfg").c_str(), g_strBlkAttrCfg);
  // 5000 and 5001 have files, 5002 a name.
  EXPECT_EQ(TakeNewBlockId(), 5003);
  // A kill now: the next start reads the advanced counter.
  LoadMenuIds(dir_.File("none.cfg").c_str(), g_strBlkAttrCfg);
  // The saved counter is one past the id handed out, here 5003 + 1.
  EXPECT_EQ(g_nNewBlkId, 5004);
  EXPECT_EQ(TakeNewBlockId(), 5004);
  // The last id of the range is still given out once; after it the answer is 0, meaning none is
  // left.
  g_nNewBlkId = USER_BLOCK_ID_LAST;
  EXPECT_EQ(TakeNewBlockId(), USER_BLOCK_ID_LAST);
  EXPECT_EQ(TakeNewBlockId(), 0);
  // These globals outlive the test, so they are put back for the tests that run after it.
  g_nNewBlkId = g_nNewBlkIdAtLoad = USER_BLOCK_ID_FIRST;
}

TEST(BlockNames, IniKeysSectionsAndIds) {
  struct Name {
    const char* text;
    bool acceptable;
  };
  // A semicolon is refused only in front, where it would turn the line into a comment; an equals
  // sign would end the key early, and the brackets would look like a section header.
  const Name names[] = {{"我的自选", true}, {"a;b", true},  {"", false},     {"  ", false},
                        {"a=b", false},     {"[x", false},  {"x]", false},   {";x", false}};
  for (const Name& n : names) EXPECT_EQ(IsAcceptableIniName(n.text), n.acceptable) << n.text;
  for (const char* s : {"System", "hotkey", "UserBlock", "VqTab", "BlkTitle", "Scr"}) EXPECT_TRUE(IsReservedBlkAttrSection(s)) << s;
  EXPECT_FALSE(IsReservedBlkAttrSection("关注股"));
  struct Id {
    const char* text;
    bool ok;
    int id;
  };
  // The ten digits of 1234567890 would still fit an int, so that refusal is not a matter of
  // overflow.
  const Id ids[] = {{"5001", true, 5001}, {"0", true, 0},      {"", false, 0},         {"../x", false, 0},
                    {"50 1", false, 0},   {"-5", false, 0},    {"1234567890", false, 0}, {"5001%s", false, 0}};
  for (const Id& i : ids) {
    // Starts at a value no case expects, so a success that stores nothing is noticed.
    int id = -7;
    EXPECT_EQ(ParseBlockId(i.text, &id), i.ok) << i.text;
    if (i.ok) {
      EXPECT_EQ(id, i.id);
    }
  }
}

}  // namespace
