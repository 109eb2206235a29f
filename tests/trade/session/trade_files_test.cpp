// The day files: what the store holds comes back whole, only what changed is written, a failed
// write is tried again, damaged files load their whole records and hostile indexes stay harmless;
// the margin-ratio files of an account's trading day.
#include "trade/session/trade_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "trade/session/report_followups.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
constexpr int32_t kDay = 20260105;

std::string Folder(const TempDir& dir) { return dir.Path().string() + "/"; }

template <typename T>
std::string Bytes(const T& array) {
  return std::string(reinterpret_cast<const char*>(array.GetData()), array.GetSize() * sizeof(array[0]));
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A store with a record in each list, stamped on the evening before midnight.
void Fill(CTradeStore& s) {
  constexpr int32_t kEvening = 21 * 3600;
  for (int i = 0; i < 3; ++i) {
    ST_WtOrder o;
    o.accountId = 4;
    o.exchange = 'B';
    o.orderNo = 100 + i;
    o.statusTime = o.insertTime = kEvening + i;
    o.batchNo = i == 0 ? 5 : i == 1 ? 9 : 0;
    s.AddOrder(o);
  }
  ST_CcPosition p;
  p.accountId = 4;
  p.longQty = 2;
  s.AddPosition(p);
  ST_CjTrade t;
  t.accountId = 4;
  t.exchange = 'B';
  t.tradeNo = 7;
  t.orderNo = 100;
  t.time = kEvening;
  s.PutCtpTrade(-1, t, "       7");
  ST_CfTrigger c{};
  c.createTime = kEvening;
  s.AddTrigger(c);
  ST_WtOrder parked;
  parked.qty = 1;
  s.AddParked(parked);
  ST_TaoliOrder a;
  a.legs[0].quotePlaceholder = 0xDEADBEEF;
  a.createTime = kEvening;
  s.AddArbitrage(a);
  ST_ExecOrder e;
  e.qty = 3;
  s.AddExecOrder(e);
}

TEST(TradeFiles, EveryListComesBackWholeAtTheNextLoadOfTheDay) {
  TempDir dir;
  CTradeStore before;
  Fill(before);
  CTradeFiles save(&before, Folder(dir));
  save.m_nFileDate = kDay;
  ASSERT_TRUE(save.SaveTradeFiles());
  // Records of the evening before are written however late the close comes.
  for (const char* suffix : {"Wt", "Cc", "Cj", "Cf", "Ymd", "Taoli", "Exec"})
    EXPECT_TRUE(fs::exists(Folder(dir) + std::to_string(kDay) + suffix)) << suffix;

  g_nBatchSeq = 1;
  CTradeStore after;
  CTradeFiles load(&after, Folder(dir));
  load.LoadTradeFiles(kDay);
  EXPECT_EQ(load.FileDate(), kDay);
  EXPECT_EQ(Bytes(after.m_arrOrder), Bytes(before.m_arrOrder));
  EXPECT_EQ(Bytes(after.m_arrPosition), Bytes(before.m_arrPosition));
  EXPECT_EQ(Bytes(after.m_arrTrade), Bytes(before.m_arrTrade));
  EXPECT_EQ(Bytes(after.m_arrTrigger), Bytes(before.m_arrTrigger));
  EXPECT_EQ(Bytes(after.m_arrParked), Bytes(before.m_arrParked));
  EXPECT_EQ(Bytes(after.m_arrExecOrder), Bytes(before.m_arrExecOrder));
  ASSERT_EQ(after.m_arrArbitrage.GetSize(), 1);
  EXPECT_EQ(after.m_arrArbitrage[0].legs[0].quotePlaceholder, 0u);
  EXPECT_EQ(after.m_nPositionCount, 1);
  // Batch numbers 5 and 9 over three orders: the next is 10.
  EXPECT_EQ(g_nBatchSeq, 10);
  g_nBatchSeq = 1;
  for (int k = 0; k < TRADE_FILE_KINDS; ++k) EXPECT_FALSE(load.Changed(static_cast<TradeFile>(k))) << k;

  // The fill seen again with its TradeID after the restart is the loaded one, not a second.
  CSingleLock lock(&after.m_mutexTrade, TRUE);
  const int at = after.FindCtpTrade(4, 'B', "       7", 7, 100);
  EXPECT_EQ(at, 0);
  after.PutCtpTrade(at, after.m_arrTrade[0], "       7");
  EXPECT_EQ(after.m_arrTrade.GetSize(), 1);
}

TEST(TradeFiles, OnlyChangedListsAreWrittenAndAFailedWriteIsTriedAgain) {
  TempDir dir;
  CTradeStore store;
  Fill(store);
  CTradeFiles files(&store, Folder(dir));
  files.LoadTradeFiles(kDay);  // no files yet: the lists a day starts without are empty
  EXPECT_EQ(store.m_arrOrder.GetSize(), 0);
  EXPECT_EQ(store.m_arrPosition.GetSize(), 1);  // kept: no file says otherwise
  Fill(store);
  const std::string cj = files.PathOf(TradeFile::Cj);
  // A folder in the fill file's place makes its write fail; the others go.
  fs::create_directory(cj);
  EXPECT_FALSE(files.SaveTradeFiles());
  EXPECT_TRUE(files.Changed(TradeFile::Cj));
  EXPECT_FALSE(files.Changed(TradeFile::Wt));
  fs::remove(cj);
  // Unchanged lists write nothing: the removed orders file stays away.
  fs::remove(files.PathOf(TradeFile::Wt));
  EXPECT_TRUE(files.SaveTradeFiles());
  EXPECT_FALSE(fs::exists(files.PathOf(TradeFile::Wt)));
  EXPECT_EQ(FileText(cj), Bytes(store.m_arrTrade));

  // A list emptied during the day loses its file at the next flush; the flush waits a minute.
  store.m_arrParked.RemoveAll();
  store.m_arrTrigger.RemoveAll();
  ASSERT_TRUE(files.Flush(1000));
  EXPECT_FALSE(fs::exists(files.PathOf(TradeFile::Cf)));
  EXPECT_TRUE(fs::exists(files.PathOf(TradeFile::Ymd)));  // not a flushed list
  store.AddTrigger(ST_CfTrigger{});
  files.Flush(1030);
  EXPECT_FALSE(fs::exists(files.PathOf(TradeFile::Cf)));
  files.Flush(1060);
  EXPECT_TRUE(fs::exists(files.PathOf(TradeFile::Cf)));
  ASSERT_TRUE(files.SaveTradeFiles());
  EXPECT_FALSE(fs::exists(files.PathOf(TradeFile::Ymd)));
}

TEST(TradeFiles, ListsOfAnotherDayMakeWayAtTheCheck) {
  TempDir dir;
  CTradeStore store;
  CTradeFiles files(&store, Folder(dir));
  files.LoadTradeFiles(kDay);
  Fill(store);
  EXPECT_FALSE(files.CheckTradingDay());
  EXPECT_EQ(store.m_arrOrder.GetSize(), 3);
  files.m_nFileDate = kDay + 1;
  EXPECT_TRUE(files.CheckTradingDay());
  EXPECT_EQ(store.m_arrOrder.GetSize(), 0);
  EXPECT_EQ(store.m_arrTrade.GetSize(), 0);
  EXPECT_EQ(store.m_arrPosition.GetSize(), 1);
  EXPECT_FALSE(files.CheckTradingDay());
}

TEST(TradeFiles, DamagedFilesLoadWholeRecordsAndTheirIndexesHarmNothing) {
  TempDir dir;
  const std::string day = Folder(dir) + std::to_string(kDay);
  std::mt19937 random(28);
  auto noise = [&](size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
  };
  for (const auto& [suffix, bytes] : std::initializer_list<std::pair<const char*, size_t>>{
           {"Wt", 200 * 40 + 37}, {"Cc", 290}, {"Cj", 84 * 3 + 1}, {"Cf", 237 * 5}, {"Taoli", 298 * 2 + 297}}) {
    std::ofstream(day + suffix, std::ios::binary) << noise(bytes);
  }
  CTradeStore store;
  CTradeFiles files(&store, Folder(dir));
  files.LoadTradeFiles(kDay);
  g_nBatchSeq = 1;
  EXPECT_EQ(store.m_arrOrder.GetSize(), 40);
  EXPECT_EQ(store.m_arrPosition.GetSize(), 0);
  EXPECT_EQ(store.m_arrTrade.GetSize(), 3);
  EXPECT_EQ(store.m_arrTrigger.GetSize(), 5);
  EXPECT_EQ(store.m_arrArbitrage.GetSize(), 2);
  // Follow-up, origin and roll indexes of any value are checked where they are used.
  for (int i = 0; i < 40; ++i) {
    ProcessOrderReport(store, i);
    ProcessTradeReport(store, i);
    ReissueRemainder(store, i);
  }
  EXPECT_GE(store.m_arrOrder.GetSize(), 40);
}

ST_TradeAccount MarginAccount(const char* user, int32_t day) {
  ST_TradeAccount a;
  std::snprintf(a.userId, sizeof a.userId, "%s", user);
  a.broker = 2;
  a.tradingDay = day;
  a.marginRatios = new CMarginRatioArray;
  ST_MarginRatio r{};
  r.key.market = 9;
  r.ratio = 0.12;
  a.marginRatios->Add(r);
  r.ratio = 0.2;
  a.marginRatios->Add(r);
  return a;
}

TEST(MarginRatioFiles, TheTableOfTheTradingDayComesBackAndNoOtherDay) {
  TempDir dir;
  const std::string folder = Folder(dir);
  ST_TradeAccount night = MarginAccount("880001", kDay);
  ASSERT_TRUE(WriteMarginRatios(folder, night));
  EXPECT_EQ(MarginRatioPath(folder, night), folder + "VqRatio880001_2.dat");
  EXPECT_EQ(fs::file_size(folder + "VqRatio880001_2.dat"), 4u + 2 * 26);

  ST_TradeAccount back = MarginAccount("880001", kDay);
  back.marginRatios->RemoveAll();
  ASSERT_TRUE(ReadMarginRatios(folder, back));
  EXPECT_EQ(Bytes(*back.marginRatios), Bytes(*night.marginRatios));
  ST_TradeAccount nextDay = MarginAccount("880001", kDay + 1);
  nextDay.marginRatios->RemoveAll();
  EXPECT_FALSE(ReadMarginRatios(folder, nextDay));
  EXPECT_TRUE(nextDay.marginRatios->IsEmpty());
  // A head without a whole record is no table.
  std::ofstream(folder + "VqRatio880001_2.dat", std::ios::binary | std::ios::trunc).write("\x35\x29\x35\x01zz", 6);
  EXPECT_FALSE(ReadMarginRatios(folder, back));

  // A user id is a file name only when it is letters and digits.
  for (const char* user : {"../x", "a/b", "a b", "", "a.b"}) {
    ST_TradeAccount odd = MarginAccount(user, kDay);
    EXPECT_EQ(MarginRatioPath(folder, odd), "") << user;
    EXPECT_FALSE(WriteMarginRatios(folder, odd)) << user;
    delete odd.marginRatios;
  }
  for (ST_TradeAccount* a : {&night, &back, &nextDay}) delete a->marginRatios;
}

}  // namespace

namespace {

// A firing reaches the file in its place before any flush, and a list longer than the file is
// written whole; the next load sees the record as it was changed.
TEST(TradeFilesPersist, AChangedRecordIsWrittenInPlaceAndSurvivesAReload) {
  TempDir dir{"persist-"};
  CTradeStore store;
  CTradeFiles files(&store, Folder(dir));
  files.LoadTradeFiles(kDay);
  for (int i = 0; i < 3; ++i) {
    ST_CfTrigger t{};
    t.createTime = 100 + i;
    store.AddTrigger(t);
  }
  ASSERT_TRUE(files.SaveTradeFiles());
  const std::string path = files.PathOf(TradeFile::Cf);
  store.m_arrTrigger[1].state = TRIG_ST_ENTRY_SENT;
  ASSERT_TRUE(files.PersistRecord(TradeFile::Cf, 1));
  EXPECT_EQ(fs::file_size(path), 3 * sizeof(ST_CfTrigger));
  EXPECT_TRUE(files.Changed(TradeFile::Cf)) << "the flush still writes the list";

  // A record beyond the file's end: the whole list goes.
  ST_CfTrigger extra{};
  store.AddTrigger(extra);
  store.m_arrTrigger[3].state = TRIG_ST_EXIT_SENT;
  ASSERT_TRUE(files.PersistRecord(TradeFile::Cf, 3));
  EXPECT_EQ(fs::file_size(path), 4 * sizeof(ST_CfTrigger));

  CTradeStore again;
  CTradeFiles reread(&again, Folder(dir));
  reread.LoadTradeFiles(kDay);
  ASSERT_EQ(again.m_arrTrigger.GetSize(), 4);
  EXPECT_EQ(+again.m_arrTrigger[1].state, TRIG_ST_ENTRY_SENT);
  EXPECT_EQ(+again.m_arrTrigger[3].state, TRIG_ST_EXIT_SENT);
  EXPECT_EQ(+again.m_arrTrigger[2].createTime, 102);

  // Without a day loaded, or for an index outside the list, nothing is written.
  CTradeStore none;
  CTradeFiles unloaded(&none, Folder(dir));
  EXPECT_FALSE(unloaded.PersistRecord(TradeFile::Cf, 0));
}

}  // namespace
