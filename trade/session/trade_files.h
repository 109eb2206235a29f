// The day's record files of the store (orders, positions, fills, conditional, parked, arbitrage
// and exercise records), written when they differ from what the disk holds, and the accounts'
// margin-ratio files.
#pragma once

#include <cstdint>
#include <string>

#include "trade/session/accounts.h"
#include "trade/session/trade_store.h"

// The next batch number an order takes; starts at 1 and moves past every loaded order's.
extern int32_t g_nBatchSeq;

// The seven day files, in the order they are written.
enum class TradeFile { Wt, Cc, Cj, Cf, Ymd, Taoli, Exec };
constexpr int TRADE_FILE_KINDS = 7;

// One trading day's files of a store in a folder (g_strTradeDir, ending with a separator).
class CTradeFiles {
 public:
  CTradeFiles(CTradeStore* store, std::string folder) : store_(store), folder_(std::move(folder)) {}
  void SetFolder(std::string folder) { folder_ = std::move(folder); }

  // The day whose files the store holds; 0 before any load.
  int32_t FileDate() const { return m_nFileDate; }
  // The file of a kind for the day held: the folder, the day in decimal and the suffix.
  std::string PathOf(TradeFile kind) const;

  // Writes each list that differs from its file (an empty list deletes it); a list whose write
  // failed stays different and is tried again. False when any write failed. Nothing before a load.
  bool SaveTradeFiles();
  // The same for the orders, conditional and arbitrage files only, at most once a minute (now is
  // the clock in seconds).
  bool Flush(int64_t now);
  // Writes one list now when it differs from its file (an order batch is kept before the next
  // flush); nothing before a load. False when the write failed.
  bool SaveNow(TradeFile kind) { return m_nFileDate == 0 || Write(kind); }
  // Empties the lists a day starts without and reads that day's files; whole records only, a
  // missing file leaves its list empty. Indexes inside the records stay unchecked here: every use
  // checks them.
  void LoadTradeFiles(int32_t day);
  // Empties the lists a day starts without; they now belong to the day held.
  void ResetTradeLists();
  // Resets the lists when they belong to another day than the one held; true when it did.
  bool CheckTradingDay();
  // Whether a list differs from its file.
  bool Changed(TradeFile kind) const;
  // A record that changed state: written in its place in the file, so that a restart sees it before
  // the next flush; the whole list when the file does not reach it yet. False when the write failed.
  bool PersistRecord(TradeFile kind, int index);

  int32_t m_nFileDate = 0;
  int32_t m_nFileDateSaved = 0;

 private:
  uint64_t StampOf(TradeFile kind) const;
  bool Write(TradeFile kind);

  CTradeStore* store_;
  std::string folder_;
  uint64_t onDisk_[TRADE_FILE_KINDS] = {};  // stamp of what each file holds
  int64_t lastFlush_ = 0;
};

// Empties the order, conditional, fill, arbitrage and parked lists and rebuilds the lookups.
void ResetTradeLists(CTradeStore& store);

// The margin-ratio file of an account in folder (g_strTradeDir2): "VqRatio", the user id, "_",
// the broker index and ".dat"; empty when the user id holds anything but letters and digits.
std::string MarginRatioPath(const std::string& folder, const ST_TradeAccountRec& account);
// Writes the account's margin ratios under its trading day; false when it has none or no day, or
// the write failed.
bool WriteMarginRatios(const std::string& folder, const ST_TradeAccount& account);
// Reads them back when the file holds the account's trading day and at least one record; the
// account's table is made or emptied first.
bool ReadMarginRatios(const std::string& folder, ST_TradeAccount& account);
