// The local history files of the charts: the day file of a contract read into a long day history,
// the server's day bars merged into it, and the changed records written back.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "chart/bar_records.h"
#include "core/market_records.h"
#include "platform/afx/cstring.h"
#include "platform/afx/types.h"

// Flags of a chart's long history.
constexpr uint8_t HIST_TRIED = 1;
constexpr uint8_t HIST_PATH_KNOWN = 2;
constexpr uint8_t HIST_LOADED = 4;

// LoadLocalHistory: the history is already loaded (or the load failed before); send nothing.
constexpr int32_t HIST_ALREADY_LOADED = -8888;

// Limits of a day file the charts take.
constexpr int32_t kHistMaxToRequest = 500;
constexpr int32_t kHistMaxRecords = 50000;

// The long day history of one chart: the bars of its day file, then the server's and the live days.
struct ST_LongHistory {
  CString path;
  uint8_t flags = 0;            // HIST_*
  std::vector<ST_KLine> bars;   // ascending bar times; grows as days are merged or appended
  int32_t fileCount = 0;        // records the file held when it was read
  int32_t writeFrom = 0;        // the first record that may differ from the file
  uint8_t market = 0;           // of the contract whose file it is: below '0' a stock file

  int32_t Count() const { return static_cast<int32_t>(bars.size()); }
  // Forgets everything but nothing of the file: a new contract starts afresh.
  void Reset() { *this = ST_LongHistory(); }
};

// Where the messages of the history files go; the frame shows them as system messages. By default
// they are logged.
extern void (*g_pfnHistMessage)(const char* text);

// The file of the contract's bars of a period: the stock or futures data directory, the market
// folder, the period folder and the code, with the relative-contract renaming of futures names. An
// empty path for a period or market without files, or a code with anything but letters and digits.
void MakeHistFilePath(CString& out, const ST_ContractKey& key, int period, int selector, BYTE chartFlags);

// Reads a day file into out (replacing what it held): stock records converted to bars, futures
// times moved by the exchange offset, missing prices repaired. A record that is not valid (time not
// above 0, not after the one before, or after today) ends the file: the valid records before it are
// used and the file is kept. Returns the bars still to ask the server for, or -1 when the file is
// missing, empty, too old or too long, or there is no code record (rec).
int32_t ReadHistFile(const char* path, uint8_t market, int32_t exchOffset, const ST_CodeRec* rec, int64_t now,
                     ST_LongHistory& out);

// Writes bars [from, to) of the history into the file by time: the file keeps its records before
// the first of them and after the last, so bars another writer (the package import) put there
// meanwhile stay. A missing file is never created. False when nothing could be written.
// The market byte decides the record: stock files hold dated stock records, futures files bars.
bool WriteHistFile(const char* path, uint8_t market, int32_t exchOffset, const ST_KLine* bars, int32_t from,
                   int32_t to);

// A history record's order: the int32 it starts with (a stock's date code, a futures bar's time).
inline int32_t HistRecordKey(const uint8_t* record) {
  int32_t key;
  std::memcpy(&key, record, sizeof key);
  return key;
}

// The one merge of records into a history file (resolved path), for the charts and the package
// import: the file becomes its records before the first new key, the ascending leading part of the
// new records, then its records after the last new key. create: a missing file starts empty.
bool MergeHistRecords(const std::string& file, const uint8_t* records, size_t count, size_t size, bool create);

// The records of a history file as bars, times as the charts keep them; a record without a time
// ends them. And bars back to records of the market's kind, appended to out.
std::vector<ST_KLine> DecodeHistRecords(const uint8_t* p, size_t count, uint8_t market, int32_t exchOffset);
void EncodeHistRecords(const ST_KLine* bars, size_t count, uint8_t market, int32_t exchOffset, std::string& out);

// -1, 0 or 1: whether t1 lies on an earlier, the same or a later trading day than t2. Stocks
// (chart flags 0) compare the day times exactly.
int IsSameTradeDay(int64_t t1, int64_t t2, BYTE chartFlags);

// Merges the server's day bars (ascending; the ascending leading part is taken) into the history:
// held days the reply repeats unchanged stay as they are, the first day that differs and all after
// it are replaced by the reply, and held days after the reply's last one are kept. The write-from
// index moves to the first record that changed.
void MergeLongHis(ST_LongHistory& h, const ST_KLine* bars, int n, BYTE chartFlags);

// Appends a day opened by a live quote.
void AppendLongHisBar(ST_LongHistory& h, const ST_KLine& bar);

// What a chart asks of its local day history before each request: bars still to ask for, -1 to ask
// the server normally, or HIST_ALREADY_LOADED. Intraday periods and disabled local history give -1;
// the file is looked for once per contract. Only the day, week and month periods use it.
int32_t LoadLocalHistory(ST_LongHistory& h, const ST_ContractKey& key, int period, int selector, BYTE chartFlags,
                         int32_t exchOffset, int64_t now);

// The bars a chart of the period shows from the history: for days the history's own bars (count in
// *count), for weeks and months the fold of them into folded. Null for intraday periods or no bars.
const ST_KLine* RebuildFromLongHis(const ST_LongHistory& h, int period, std::vector<ST_KLine>& folded, int* count);

// Writes the records of a loaded history that changed since it was read; false when a write failed.
bool FlushLongHis(const ST_LongHistory& h, int32_t exchOffset);
