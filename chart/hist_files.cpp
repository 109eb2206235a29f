/*
 * Keeps a chart's day history in step with a day file on disk. A load builds the path, decodes the
 * file's records into bars and returns how many bars to ask the server for; the reply is merged
 * into those bars, live days are appended, and a flush writes the records from writeFrom on back
 * through a merge by time. Week and month charts fold the same day bars. Stock files hold dated
 * records and futures files hold bars with times shifted by the exchange offset, so decoding and
 * encoding must mirror each other in layout and offset.
 */
#include "chart/hist_files.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "chart/bar_calendar.h"
#include "chart/day_fold.h"
#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/path.h"

namespace {

// Futures chart flags bit 0x02: relative contracts, whose files are named after the variety.
constexpr BYTE kRelativeNames = 0x02;

void LogHistMessage(const char* text) { WriteLog(text); }

bool IsStockMarket(uint8_t market) { return market < '0'; }

size_t RecordSize(uint8_t market) { return IsStockMarket(market) ? sizeof(ST_StkKLine) : sizeof(ST_KLine); }

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The year, month and day 2024, 3 and 5 give 20240305, the form DateStart takes apart again.
int32_t DateCodeOf(int64_t t) {
  const CivilDate c = CivilFromDay(LocalBarDay(t).day);
  return c.year * 10000 + c.month * 100 + c.mday;
}

// The local midnight of a YYYYMMDD date in a zone utcOffset east of UTC; -1 for a date that does
// not exist.
int64_t DateStart(int32_t date, int32_t utcOffset) {
  const int year = date / 10000, month = date / 100 % 100, mday = date % 100;
  if (date <= 0 || month < 1 || month > 12 || mday < 1 || mday > 31) return -1;
  const int32_t day = DayFromCivil(year, month, mday);
  const CivilDate back = CivilFromDay(day);
  // A date such as 20240230 passes the range test above, but its day number does not turn back
  // into 30 February, so it is refused.
  if (back.month != month || back.mday != mday) return -1;
  return static_cast<int64_t>(day) * 86400 - utcOffset;
}

// A record of the file as a bar, its time as the chart keeps it; false when the record holds no
// time (a stock date that does not parse, a futures time not above 0).
bool DecodeRecord(const uint8_t* p, uint8_t market, int32_t exchOffset, int32_t utcOffset, ST_KLine* bar) {
  if (IsStockMarket(market)) {
    ST_StkKLine r;
    std::memcpy(&r, p, sizeof r);
    const int64_t t = DateStart(r.date, utcOffset);
    // Bar times are 32-bit and must be above 0, so a date outside that range counts as no time.
    if (t <= 0 || t > INT32_MAX) return false;
    // The amount the file holds is the one the chart wrote: 区间统计 and the value box read it.
    *bar = {static_cast<int32_t>(t), r.open, r.high, r.low, r.close, r.volume, std::max(r.amount, 0)};
    return true;
  }
  std::memcpy(bar, p, sizeof *bar);
  if (bar->time <= 0) return false;
  // The sum is made in 64 bits and clamped, since a time near INT32_MAX plus the offset would
  // overflow 32 bits.
  bar->time = static_cast<int32_t>(std::clamp<int64_t>(int64_t{bar->time} + exchOffset, 0, INT32_MAX));
  return true;
}

// The reverse of DecodeRecord: a stock bar's time becomes a date code and its extra field the
// amount, while a futures bar has the exchange offset taken off again.
void EncodeRecord(const ST_KLine& b, uint8_t market, int32_t exchOffset, uint8_t* out) {
  if (IsStockMarket(market)) {
    ST_StkKLine r{};
    r.date = DateCodeOf(b.time);
    r.open = b.open;
    r.high = b.high;
    r.low = b.low;
    r.close = b.close;
    r.amount = b.extra;
    r.volume = b.volume;
    std::memcpy(out, &r, sizeof r);
    return;
  }
  ST_KLine r = b;
  r.time = static_cast<int32_t>(std::clamp<int64_t>(int64_t{b.time} - exchOffset, 0, INT32_MAX));
  std::memcpy(out, &r, sizeof r);
}

void Message(const CString& text) { g_pfnHistMessage(static_cast<const char*>(text)); }

// Leaves the time out: MergeLongHis has already matched the trading day, and futures times may
// differ within one day.
bool SameBar(const ST_KLine& a, const ST_KLine& b) {
  return a.open == b.open && a.high == b.high && a.low == b.low && a.close == b.close && a.volume == b.volume &&
         a.extra == b.extra;
}

}  // namespace

// Message calls this without a null test, so a replacement must be a real function.
void (*g_pfnHistMessage)(const char* text) = LogHistMessage;

// The path is emptied first and set only on the last line, so each early return leaves it empty,
// which callers take as no file.
void MakeHistFilePath(CString& out, const ST_ContractKey& key, int period, int selector, BYTE chartFlags) {
  out.Empty();
  CString folder;
  if (IsStockMarket(key.market)) {
    // The high half of the market byte picks the stock folder: 0x1_ gives shase, 0x2_ gives sznse,
    // and 0x0_ has no files.
    const int nibble = key.market >> 4;
    if (nibble != 1 && nibble != 2) return;
    folder = g_strDataDir + "data/" + (nibble == 1 ? "shase/" : "sznse/");
  } else {
    folder = g_strQhDataDir + "data/";
    if (key.market < 0x40) folder += "QhChn/";
    else if (key.market >= 0x50 && key.market <= 0x53) folder += "Hk/";
    else folder += "Qh/";
  }
  const char* sub;
  const char* ext;
  if (period >= 0 && period <= PERIOD_MIN120) sub = "min/", ext = ".nmn";
  else if (period == PERIOD_DAY) sub = "day/", ext = ".day";
  else if (period == PERIOD_WEEK) sub = "week/", ext = ".wek";
  else if (period == PERIOD_MONTH) sub = "month/", ext = ".mnt";
  else return;

  char name[7] = {};
  std::memcpy(name, key.code, 6);
  size_t len = 6;
  while (len > 0 && (name[len - 1] == ' ' || name[len - 1] == '\0')) name[--len] = '\0';
  if (len == 0) return;
  if (!IsStockMarket(key.market) && (chartFlags & kRelativeNames) && len == 6) {
    if (selector >= 1 && selector <= 8) {
      // Selectors 1 to 8 become A00 to A07 after the first three characters; selector 3 gives A02.
      name[3] = 'A';
      name[4] = '0';
      name[5] = static_cast<char>('0' + selector - 1);
    } else if (name[3] & 1) {
      // An odd fourth character is reduced to 0, or to 1 for these four varieties: 311305 becomes
      // 311005, but 322305 becomes 322105. An even one becomes 0.
      const bool one = std::strncmp(name, "322", 3) == 0 || std::strncmp(name, "282", 3) == 0 ||
                       std::strncmp(name, "186", 3) == 0 || std::strncmp(name, "741", 3) == 0;
      name[3] = one ? '1' : '0';
    } else {
      name[3] = '0';
    }
  }
  // The code becomes a file name: anything but letters and digits could leave the folder.
  for (size_t i = 0; i < len; ++i)
    if (!IsAsciiAlnum(name[i])) return;
  out = folder + sub + name + ext;
}

// Bars are decoded into a local vector and moved into out only at the end, so a return of -1
// leaves out without bars.
int32_t ReadHistFile(const char* path, uint8_t market, int32_t exchOffset, const ST_CodeRec* rec, int64_t now,
                     ST_LongHistory& out) {
  out.bars.clear();
  out.fileCount = 0;
  out.writeFrom = 0;
  out.market = market;
  if (path == nullptr || *path == '\0') return -1;
  std::string bytes;
  if (!ReadWholeFile(ResolvePath(path), bytes)) return -1;
  const size_t size = RecordSize(market);
  // The division drops a partial record at the end of the file.
  const size_t records = bytes.size() / size;
  if (records == 0) return -1;
  if (records > static_cast<size_t>(kHistMaxRecords)) {
    CString text;
    text.Format("LongHis Error: LeftToReq:%d LocalRecCnt:%d", 0, static_cast<int>(records));
    Message(text);
    return -1;
  }
  if (rec == nullptr) return -1;

  // The longest valid leading part: each time above 0, later than the one before, not after today.
  // The days are placed by arithmetic in the zone of today: the exchanges' zone keeps no daylight
  // saving, and a ten-year file is read at every chart's opening.
  const int32_t utcOffset = LocalUtcOffset(now);
  // Bar times already include the exchange offset, so the limit for today is moved by it too,
  // though not by a negative one.
  const int32_t today = BarDayAt(now + std::max(exchOffset, 0), utcOffset).day;
  std::vector<ST_KLine> bars;
  bars.reserve(records + kHistMaxToRequest + 10);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t i = 0; i < records; ++i) {
    ST_KLine b;
    if (!DecodeRecord(p + i * size, market, exchOffset, utcOffset, &b)) break;
    if (!bars.empty() && b.time <= bars.back().time) break;
    if (BarDayAt(b.time, utcOffset).day > today) break;
    bars.push_back(b);
  }
  if (bars.size() < records) {
    CString text;
    text.Format("本地文件%s 存在无效记录,只用其前的%d条记录!", path, static_cast<int>(bars.size()));
    Message(text);
  }
  if (bars.empty()) return -1;

  const int64_t last = bars.back().time;
  // Five bars for every seven days since the last record, plus 10 spare: 14 days behind asks for
  // 10 + 10 = 20. A gap of 686 days gives exactly 500 and is still accepted.
  const int64_t toRequest = last >= now ? 10 : (now - last) * 5 / 604800 + 10;
  if (toRequest > kHistMaxToRequest) {
    CString text;
    text.Format("LongHis Error: LeftToReq:%d LocalRecCnt:%d", static_cast<int>(std::min<int64_t>(toRequest, INT32_MAX)),
                static_cast<int>(records));
    Message(text);
    return -1;
  }

  // The order of the repairs matters, as each price falls back on one already repaired. After a
  // close of 5000, a record with four zero prices becomes 5000 throughout; the first record falls
  // back on the code record's base price.
  int32_t prevClose = rec->priceBase;
  for (ST_KLine& b : bars) {
    if (b.open <= 0) b.open = prevClose;
    if (b.high <= 0) b.high = b.open;
    if (b.low <= 0) b.low = b.high;
    if (b.close <= 0) b.close = b.open;
    if (b.volume < 0) b.volume = 0;
    if (IsStockMarket(market) && b.extra < 0) b.extra = 0;
    prevClose = b.close;
  }
  out.bars = std::move(bars);
  // Both marks start at the end, so a flush has nothing to write until a merge or an appended day
  // changes the history.
  out.fileCount = out.Count();
  out.writeFrom = out.Count();
  return static_cast<int32_t>(toRequest);
}

// The range is half open, and bars must hold at least to entries: only from and to are checked
// against each other.
bool WriteHistFile(const char* path, uint8_t market, int32_t exchOffset, const ST_KLine* bars, int32_t from,
                   int32_t to) {
  if (bars == nullptr || path == nullptr || *path == '\0' || from < 0 || to < from) return false;
  std::string records;
  EncodeHistRecords(bars + from, static_cast<size_t>(to - from), market, exchOffset, records);
  // Charts never create a history file.
  return MergeHistRecords(ResolvePath(path), reinterpret_cast<const uint8_t*>(records.data()),
                          static_cast<size_t>(to - from), RecordSize(market), false);
}

// Old records from the first new key to the last are dropped even if no new record has their key.
// Old keys 1, 2, 3, 5 with new keys 2, 4 give 1, 2, 4, 5.
bool MergeHistRecords(const std::string& file, const uint8_t* records, size_t count, size_t size, bool create) {
  std::string old;
  if (!ReadWholeFile(file, old)) {
    if (!create) return false;
    old.clear();
  }
  // Counts the new records up to the first whose key does not rise: keys 3, 4, 4, 5 give m = 2,
  // and the rest are ignored.
  size_t m = count == 0 ? 0 : 1;
  while (m < count && HistRecordKey(records + m * size) > HistRecordKey(records + (m - 1) * size)) ++m;
  if (m == 0) return true;
  const size_t oldCount = old.size() / size;
  const auto* o = reinterpret_cast<const uint8_t*>(old.data());
  const int32_t first = HistRecordKey(records);
  const int32_t last = HistRecordKey(records + (m - 1) * size);
  size_t pos = 0;
  while (pos < oldCount && HistRecordKey(o + pos * size) < first) ++pos;
  std::string bytes(old, 0, pos * size);
  bytes.append(reinterpret_cast<const char*>(records), m * size);
  // The file's later records stay while they ascend: one that does not is damage, and ends them.
  int32_t kept = last;
  for (size_t i = pos; i < oldCount; ++i) {
    const int32_t key = HistRecordKey(o + i * size);
    if (key <= last) continue;
    if (key <= kept) break;
    bytes.append(reinterpret_cast<const char*>(o + i * size), size);
    kept = key;
  }
  return WriteFileAtomic(file, bytes.data(), bytes.size());
}

// Unlike ReadHistFile this checks neither order nor today's date, and repairs no prices. The
// buffer must hold count whole records.
std::vector<ST_KLine> DecodeHistRecords(const uint8_t* p, size_t count, uint8_t market, int32_t exchOffset) {
  std::vector<ST_KLine> bars;
  bars.reserve(count);
  const size_t size = RecordSize(market);
  const int32_t utcOffset = LocalUtcOffset(std::time(nullptr));
  for (size_t i = 0; i < count; ++i) {
    ST_KLine b;
    if (!DecodeRecord(p + i * size, market, exchOffset, utcOffset, &b)) break;
    bars.push_back(b);
  }
  return bars;
}

void EncodeHistRecords(const ST_KLine* bars, size_t count, uint8_t market, int32_t exchOffset, std::string& out) {
  const size_t size = RecordSize(market);
  const size_t at = out.size();
  out.resize(at + count * size);
  // Taken after the resize, which may move the string's storage.
  auto* p = reinterpret_cast<uint8_t*>(out.data()) + at;
  for (size_t i = 0; i < count; ++i) EncodeRecord(bars[i], market, exchOffset, p + i * size);
}

int IsSameTradeDay(int64_t t1, int64_t t2, BYTE chartFlags) {
  const int sign = t1 < t2 ? -1 : t1 > t2 ? 1 : 0;
  if (chartFlags == 0) return sign;
  // Only the day of the month is compared below, so times more than a day apart are settled here;
  // otherwise 5 March and 5 April would count as the same day.
  if (t1 - t2 > 86400 || t2 - t1 > 86400) return sign;
  return CivilFromDay(LocalBarDay(t1).day).mday == CivilFromDay(LocalBarDay(t2).day).mday ? 0 : sign;
}

// Held days 1 to 5 and a reply of 4, a changed 5 and 6: the walk back stops at day 4, which
// matches and is skipped; day 5 differs, so writeFrom becomes index 4 and the result is 1 to 4,
// the new 5, then 6. The reply must not point into h.bars, which is resized here.
void MergeLongHis(ST_LongHistory& h, const ST_KLine* in, int n, BYTE chartFlags) {
  if (in == nullptr || n <= 0) return;
  int m = 1;
  while (m < n && in[m].time > in[m - 1].time) ++m;
  std::vector<ST_KLine>& b = h.bars;
  const int count = h.Count();
  // Walk back from the write-from index, never before the first record.
  int i = std::clamp(h.writeFrom, 0, count) - 1;
  while (i >= 0 && in[0].time < b[static_cast<size_t>(i)].time) --i;
  int pos;
  int compareFrom = -1;
  if (i >= 0 && IsSameTradeDay(b[static_cast<size_t>(i)].time, in[0].time, chartFlags) == 0) {
    compareFrom = i;
  } else {
    pos = i + 1;
    // A held futures bar with a later time can still belong to the reply's first trading day;
    // comparing from it keeps that day from appearing twice.
    if (pos < h.fileCount && pos < count && IsSameTradeDay(b[static_cast<size_t>(pos)].time, in[0].time, chartFlags) == 0)
      compareFrom = pos;
  }
  int k = 0;
  if (compareFrom >= 0) {
    pos = compareFrom;
    while (k < m && pos < count && IsSameTradeDay(b[static_cast<size_t>(pos)].time, in[k].time, chartFlags) == 0 &&
           SameBar(b[static_cast<size_t>(pos)], in[k])) {
      ++pos;
      ++k;
    }
  }
  // A received day that is not after the last day kept would break the order: it is dropped.
  while (k < m && pos > 0 && in[k].time <= b[static_cast<size_t>(pos - 1)].time) ++k;
  // Set before the return below, so the index also moves when the reply brings nothing new to
  // insert.
  h.writeFrom = pos;
  if (k == m) return;
  // Held days after the reply's last day stay behind the reply.
  const int64_t lastTime = in[m - 1].time;
  int tail = pos;
  while (tail < count && (b[static_cast<size_t>(tail)].time <= lastTime ||
                          IsSameTradeDay(b[static_cast<size_t>(tail)].time, lastTime, chartFlags) == 0))
    ++tail;
  // Copied out first, because the resize below cuts these days off.
  std::vector<ST_KLine> later(b.begin() + tail, b.end());
  b.resize(static_cast<size_t>(pos));
  b.insert(b.end(), in + k, in + m);
  b.insert(b.end(), later.begin(), later.end());
}

// The write-from index needs no change: the new bar lies at or after it, so the next flush
// includes it.
void AppendLongHisBar(ST_LongHistory& h, const ST_KLine& bar) { h.bars.push_back(bar); }

int32_t LoadLocalHistory(ST_LongHistory& h, const ST_ContractKey& key, int period, int selector, BYTE chartFlags,
                         int32_t exchOffset, int64_t now) {
  if (period != PERIOD_DAY && period != PERIOD_WEEK && period != PERIOD_MONTH) return -1;
  if (h.flags & HIST_LOADED) return HIST_ALREADY_LOADED;
  if (!(g_bLocalHis & (IsStockMarket(key.market) ? LOCAL_HIS_ZQ : LOCAL_HIS_QH))) return -1;
  if (h.flags & HIST_TRIED) return -1;
  // Marked only after the option test, so local history switched on later still gets its one
  // attempt. A failed attempt is not repeated until the history is reset.
  h.flags |= HIST_TRIED;
  CString path;
  // The day file is used for week and month charts too, as RebuildFromLongHis folds their bars
  // from days.
  MakeHistFilePath(path, key, PERIOD_DAY, selector, chartFlags);
  std::error_code ec;
  if (path.IsEmpty() || !std::filesystem::is_regular_file(ResolvePath(static_cast<const char*>(path)), ec)) return -1;
  h.path = path;
  h.flags |= HIST_PATH_KNOWN;
  ST_ContractKey k = key;
  const ST_CodeRec* rec = FindCodeRec(&k, false);
  const int32_t n = ReadHistFile(path, key.market, exchOffset, rec, now, h);
  if (n <= 0) {
    h.bars.clear();
    return -1;
  }
  h.flags |= HIST_LOADED;
  return n;
}

// The result points into h.bars or folded and is valid only until that vector changes. For days
// folded is left untouched.
const ST_KLine* RebuildFromLongHis(const ST_LongHistory& h, int period, std::vector<ST_KLine>& folded, int* count) {
  *count = 0;
  if (h.bars.empty()) return nullptr;
  if (period == PERIOD_DAY) {
    *count = h.Count();
    return h.bars.data();
  }
  if (period != PERIOD_WEEK && period != PERIOD_MONTH) return nullptr;
  folded = FoldDayBars(h.bars.data(), h.Count(), period == PERIOD_WEEK ? PERIOD_REQ_WEEK : PERIOD_REQ_MONTH);
  *count = static_cast<int>(folded.size());
  return folded.empty() ? nullptr : folded.data();
}

// An unloaded or unchanged history counts as success. The write-from index is not advanced, so a
// second flush writes the same records again, and the merge by time replaces them rather than
// doubling them.
bool FlushLongHis(const ST_LongHistory& h, int32_t exchOffset) {
  if (!(h.flags & HIST_LOADED) || h.writeFrom >= h.Count()) return true;
  return WriteHistFile(h.path, h.market, exchOffset, h.bars.data(), h.writeFrom, h.Count());
}
