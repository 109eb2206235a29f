/*
 * Gives the rest of the program its key comparison and bisection, in-place text formatting, date
 * conversion and bounded logging. Both searches locate a record's key with KeyOf and order it with
 * CompareKeys, so an array must be sorted by that same rule. Log writers build a line and pass it
 * to AppendBytes, which decides under one mutex whether to write, count or drop it, and AppendRaw
 * does the rotation and the file write. Log stamps, the per-second budget and the year guessed for
 * short dates all take their time from CurrentTime, so an installed clock governs them together.
 */
#include "core/common_utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/afx/path.h"

CString g_strAppDir;
CString g_strLogFile;
CString g_strTradeErrLog;

namespace {

ClockFunc g_clock = nullptr;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The values are copied out because a key inside a packed record may be unaligned. When neither is
// smaller the result is 0, so a NaN compares equal to everything.
template <typename T>
int Order(const void* a, const void* b) {
  T x, y;
  memcpy(&x, a, sizeof x);
  memcpy(&y, b, sizeof y);
  return x < y ? -1 : (y < x ? 1 : 0);
}

// Record 3 with recSize 40 and keyOffset 8 has its key at byte 3 * 40 + 8 = 128.
const uint8_t* KeyOf(const ST_SearchDesc* d, int i) {
  return static_cast<const uint8_t*>(d->base) + static_cast<ptrdiff_t>(i) * d->recSize + d->keyOffset;
}

struct tm LocalNow() {
  time_t now = CurrentTime();
  struct tm tm {};
  localtime_r(&now, &tm);
  return tm;
}

bool FileExists(const char* path) {
  struct stat st {};
  return ::stat(ResolvePath(path).c_str(), &st) == 0;
}

// A log keeps at most this much; the older part goes to one ".1" file beside it.
constexpr off_t kLogRotateBytes = 8 << 20;
// Lines of one log in one second, beyond which the rest of that second is only counted.
constexpr int kLogLinesPerSecond = 20;
// A run of equal lines is written this many times, then told as a count, at most every
// kLogRepeatsTold lines.
constexpr int kLogRepeatsShown = 10;
constexpr int kLogRepeatsTold = 1000;

// Expects a path already resolved. The size is tested with the new bytes included, so the file is
// moved before the write that would pass the limit. If the file cannot be opened the bytes are
// lost, and the caller has already reset its counts.
void AppendRaw(const std::string& path, const std::string& bytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && st.st_size + static_cast<off_t>(bytes.size()) > kLogRotateBytes)
    std::rename(path.c_str(), (path + ".1").c_str());
  FILE* f = fopen(path.c_str(), "ab");
  if (f == nullptr) return;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// What one log wrote last, so that a flood of bad input cannot grow it without bound.
struct LogState {
  // The resolved path is the identity of a log, so two spellings of one file share their counts.
  std::string path;
  std::string last;  // the last line written, without its time
  int shown = 0;     // times it was written in a row
  int repeats = 0;   // equal lines since, not written
  time_t second = 0;
  int linesThisSecond = 0;
  int dropped = 0;  // lines over the second's budget, not written
};

// Held through the file write as well, so that two threads cannot mix a rotation with an append.
std::mutex g_logMutex;
std::vector<LogState> g_logs;

// Writes "head body" unless body repeats the last line or the second's budget is spent; what was
// held back is told in one line before the next line that is written.
void AppendBytes(const char* file, const std::string& head, const std::string& body) {
  if (file == nullptr || file[0] == 0) return;
  const std::string path = ResolvePath(file);
  std::lock_guard<std::mutex> lock(g_logMutex);
  LogState* log = nullptr;
  for (LogState& l : g_logs)
    if (l.path == path) log = &l;
  if (log == nullptr) {
    log = &g_logs.emplace_back();
    log->path = path;
  }
  const time_t now = CurrentTime();
  // The time head is left out of the comparison, otherwise equal lines of different seconds would
  // never count as a run.
  const bool same = body == log->last;
  if (same && log->shown >= kLogRepeatsShown && log->repeats + 1 < kLogRepeatsTold) {
    ++log->repeats;
    return;
  }
  // Any change of the second opens a new budget, also when the clock is set back.
  if (now != log->second) {
    log->second = now;
    log->linesThisSecond = 0;
  }
  // Only the drop count changes here. Repeats held so far stay pending, and the last line stays
  // the one really in the file.
  if (log->linesThisSecond >= kLogLinesPerSecond) {
    ++log->dropped;
    return;
  }
  std::string out;
  // Told before the drops, because the text speaks of the line above it in the file. When the
  // current line belongs to the run it is added to the count. The budget was checked once, so a
  // call starting at 19 lines can end at 22.
  if (log->repeats > 0) {
    out += head + "上一行又重复了 " + std::to_string(same ? log->repeats + 1 : log->repeats) + " 次\r\n";
    ++log->linesThisSecond;
  }
  if (log->dropped > 0) {
    out += head + "日志过多, 略去 " + std::to_string(log->dropped) + " 行\r\n";
    ++log->linesThisSecond;
  }
  // True when the current line is already part of the count just told. It is then not written
  // again, and shown stays at its limit, so the next equal line is held at once.
  const bool counted = same && log->repeats > 0;
  log->repeats = 0;
  log->dropped = 0;
  if (!counted) {
    out += head + body;
    log->shown = same ? log->shown + 1 : 1;
    log->last = body;
    ++log->linesThisSecond;
  }
  AppendRaw(path, out);
}

std::string TimeHead() {
  struct tm tm = LocalNow();
  char head[32];
  snprintf(head, sizeof head, "%.2d-%.2d %.2d:%.2d:%.2d, ", tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
           tm.tm_sec);
  return head;
}

}  // namespace

// Must run before WriteLog: until then the log path is empty and AppendBytes returns without
// writing. An empty directory becomes "/".
void SetAppDir(const char* dir) {
  g_strAppDir = dir;
  if (g_strAppDir.IsEmpty() || !IsSeparator(g_strAppDir[g_strAppDir.GetLength() - 1])) g_strAppDir += '/';
  g_strLogFile = g_strAppDir + "log.txt";
  g_strTradeErrLog = g_strAppDir + "TradeErrlog.txt";
}

void SetClock(ClockFunc clock) { g_clock = clock; }

time_t CurrentTime() { return g_clock ? g_clock() : time(nullptr); }

int CompareKeys(const void* a, const void* b, int16_t keyType) {
  if (keyType > 0) {
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    for (int i = 0; i < keyType; ++i) {
      // The NUL test comes before the byte test: "AB" against "ABC" meets a NUL at the third byte
      // and is equal instead of smaller.
      if (x[i] == 0 || y[i] == 0) return 0;
      if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    }
    return 0;
  }
  switch (keyType) {
    case KEY_UINT32_9:
    case KEY_UINT32_4:
    case KEY_UINT32: return Order<uint32_t>(a, b);
    case KEY_DOUBLE: return Order<double>(a, b);
    case KEY_FLOAT: return Order<float>(a, b);
    case KEY_UINT16: return Order<uint16_t>(a, b);
    case KEY_INT16: return Order<int16_t>(a, b);
    case KEY_INT32_3:
    case KEY_INT32: return Order<int32_t>(a, b);
    default: return 0;
  }
}

// The range must be sorted ascending. Among records with equal keys the one the bisection meets
// first is returned, not necessarily the first of them. The bounds are widened to int so that mid
// + 1 cannot wrap at 32767.
int BinarySearchKey(const ST_SearchDesc* desc, const void* key) {
  if (desc == nullptr || desc->base == nullptr) return -1;
  int lo = desc->lo, hi = desc->hi;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int c = CompareKeys(KeyOf(desc, mid), key, desc->keyType);
    if (c == 0) return mid;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

// With keys 10, 20, 30 a search for 25 ends with lo = 2 and gives POS_BEFORE at 2; a search for 35
// gives POS_END at 3.
int BinarySearchPos(const ST_SearchDesc* desc, const void* key, uint8_t* how) {
  if (desc == nullptr) return -1;
  if (desc->lo > desc->hi) {
    if (desc->lo != 0 || desc->hi != -1) return -1;
    if (how) *how = POS_END;
    return 0;
  }
  // Checked after the empty range, so an empty table may have a NULL base.
  if (desc->base == nullptr) return -1;
  int lo = desc->lo, hi = desc->hi;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int c = CompareKeys(KeyOf(desc, mid), key, desc->keyType);
    if (c == 0) {
      if (how) *how = POS_EQUAL;
      return mid;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  if (how) *how = lo > desc->hi ? POS_END : POS_BEFORE;
  return lo;
}

// The move tolerates overlap, so dst may be src to trim in place. Zero or negative n gives an
// empty text.
void CopyTrimRight(char* dst, const char* src, int n) {
  size_t len = n > 0 ? strnlen(src, static_cast<size_t>(n)) : 0;
  while (len > 0 && src[len - 1] == ' ') --len;
  memmove(dst, src, len);
  dst[len] = 0;
}

void CopyPadRight(char* dst, const char* src, int width) {
  if (width < 0) width = 0;
  size_t len = strnlen(src, static_cast<size_t>(width));
  memmove(dst, src, len);
  memset(dst + len, ' ', static_cast<size_t>(width) - len);
  dst[width] = 0;
}

// With max 8, "abc" returns 4, its NUL counted; a text of 8 characters or more returns 8, although
// 9 bytes were written.
int CopyBounded(char* dst, const char* src, int max) {
  if (max < 0) max = 0;
  size_t len = strnlen(src, static_cast<size_t>(max));
  memmove(dst, src, len);
  dst[len] = 0;
  return len < static_cast<size_t>(max) ? static_cast<int>(len) + 1 : max;
}

// The buffer needs one spare byte; the moved length includes the NUL.
void InsertCharAtFront(char* text, char c) {
  memmove(text + 1, text, strlen(text) + 1);
  text[0] = c;
}

// For 1234567.12345 the length is 13, the integer part adds 2 separators and the fraction 1, so 16
// characters and a NUL need a size of 17. A text without a NUL inside size is refused. A leading
// minus is kept out of the count, so -123 does not become -,123.
bool InsertDigitGroups(char* text, size_t size, char separator) {
  size_t len = strnlen(text, size);
  if (len >= size) return false;
  size_t start = text[0] == '-' ? 1 : 0;
  const char* point = strchr(text + start, '.');
  size_t intEnd = point ? static_cast<size_t>(point - text) : len;
  size_t intLen = intEnd - start;
  size_t fracLen = point ? len - intEnd - 1 : 0;
  size_t added = (intLen > 0 ? (intLen - 1) / 3 : 0) + (fracLen > 0 ? (fracLen - 1) / 3 : 0);
  if (len + added >= size) return false;
  // Filled from the end, so every byte is read before the shifted text reaches it.
  size_t w = len + added;
  text[w] = 0;
  if (point) {
    // The fraction is grouped from the point to the right: of the digits 12345 the separator goes
    // before the one at k = 3, giving 123,45.
    for (size_t k = fracLen; k-- > 0;) {
      text[--w] = text[intEnd + 1 + k];
      if (k > 0 && k % 3 == 0) text[--w] = separator;
    }
    text[--w] = '.';
  }
  // The integer part is grouped from the point to the left, and the last test keeps a separator
  // from standing before the first digit.
  for (size_t c = 0; c < intLen; ++c) {
    text[--w] = text[intEnd - 1 - c];
    if ((c + 1) % 3 == 0 && c + 1 < intLen) text[--w] = separator;
  }
  return true;
}

int ClampNonNegative(int v) { return v < 0 ? 0 : v; }

int32_t ClampedDifference(int32_t a, int32_t b) {
  const int64_t d = int64_t{a} - b;
  return static_cast<int32_t>(d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : d);
}

time_t GetDayStart(time_t t) {
  if (t <= 22118400) return 0;
  struct tm tm {};
  localtime_r(&t, &tm);
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  // Lets mktime find out whether summer time holds at midnight, which can differ from the hour t
  // falls in.
  tm.tm_isdst = -1;
  return mktime(&tm);
}

// 7 March 09:05 gives 3070905, without the leading zero of the month. The short form carries no
// year, so IntDateToCTime has to supply one.
int CTimeToIntDate(const CTime& t, bool withTime) {
  if (withTime) return ((t.GetMonth() * 100 + t.GetDay()) * 100 + t.GetHour()) * 100 + t.GetMinute();
  return (t.GetYear() * 100 + t.GetMonth()) * 100 + t.GetDay();
}

namespace {

// Local midnight of a day before 1970, which CTime's calendar constructor does not take: a time
// before 0. Invalid for a day the month does not have.
CTime EarlyDate(int year, int month, int day) {
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_isdst = -1;
  time_t t = mktime(&tm);
  // mktime turns 30 February into a day in March instead of failing, so a changed field is the
  // sign of a day that does not exist.
  if (tm.tm_year != year - 1900 || tm.tm_mon != month - 1 || tm.tm_mday != day) return CTime(-1);
  return CTime(static_cast<int64_t>(t));
}

}  // namespace

CTime IntDateToCTime(int value) {
  // The two forms cannot be confused: the first part of MMDDhhmm is at most 1231, below 1900.
  int first = value / 10000;
  if (first >= 1900) {
    int year = first, month = value / 100 % 100, day = value % 100;
    // A month or day out of range becomes 1. Day 31 of a shorter month passes here and is left to
    // the calls below.
    if (month < 1 || month > 12) month = 1;
    if (day < 1 || day > 31) day = 1;
    return year < 1970 ? EarlyDate(year, month, day) : CTime(year, month, day, 0, 0, 0);
  }
  int month = value / 1000000, day = value / 10000 % 100, hour = value / 100 % 100, minute = value % 100;
  if (month < 1 || month > 12) month = 1;
  if (day < 1 || day > 31) day = 1;
  struct tm now = LocalNow();
  int year = now.tm_year + 1900;
  // Read in January, 12311500 is 31 December of last year. Only months are compared, so a later
  // day of the current month stays in this year.
  if (month > now.tm_mon + 1) --year;
  return CTime(year, month, day, hour, minute, 0);
}

const char* GetExchangeShortName(char exchange) {
  switch (exchange) {
    case '0': return "上期";
    case '1': return "大连";
    case '2': return "郑州";
    case '3': return "能源";
    case '5': return "中金";
    default: return "";
  }
}

// 10^9 is the largest power of ten an int32 holds. Out of range the result is 1, so a division by
// it leaves the value as it is.
int32_t GetPriceDivisor(int decimals) {
  if (decimals < 0 || decimals > 9) return 1;
  int32_t d = 1;
  for (int i = 0; i < decimals; ++i) d *= 10;
  return d;
}

void FormatTrimmedFloat(float v, char* buf, size_t size) {
  if (buf == nullptr || size == 0) return;
  int n = snprintf(buf, size, "%.2f", static_cast<double>(v));
  // A text cut by the buffer is left alone, because its last character need not be the second
  // decimal.
  if (n < 0 || static_cast<size_t>(n) >= size) return;
  size_t len = static_cast<size_t>(n);
  if (len >= 4 && buf[len - 1] == '0') {
    // Two zeros go together with the point: 2.00 has length 4 and is ended at index 1.
    if (buf[len - 2] == '0')
      buf[len - 3] = 0;
    else
      buf[len - 1] = 0;
  }
}

void DeleteFileQuiet(const char* path) {
  if (path != nullptr) ::unlink(ResolvePath(path).c_str());
}

CString MakeUniqueFileName(const char* folder, const char* prefix, const char* extension) {
  // One counter serves all folders and prefixes and moves on with each try, so a second call made
  // before the first file exists still gets another name.
  static std::atomic<unsigned> counter{0};
  CString base = folder;
  if (!base.IsEmpty() && !IsSeparator(base[base.GetLength() - 1])) base += '/';
  base += prefix;
  for (;;) {
    CString name;
    name.Format("%s%u", static_cast<const char*>(base), counter++);
    if (extension != nullptr && extension[0] != 0) {
      name += '.';
      name += extension;
    }
    if (!FileExists(name)) return name;
  }
}

void AppendLogLine(const char* file, const char* text, int length) {
  std::string line;
  if (length > 0 && text != nullptr) {
    uint8_t word[2] = {0, 0};
    // Copies no more than length bytes; for a single byte the high half of the word stays 0. The
    // bytes 10 0B are logged as AskType:b10.
    memcpy(word, text, length < 2 ? static_cast<size_t>(length) : 2);
    char head[32];
    snprintf(head, sizeof head, "AskType:%x, Code:", word[0] | (word[1] << 8));
    line += head;
    line.append(text, static_cast<size_t>(length));
  } else if (text != nullptr) {
    line += text;
  }
  line += "\r\n";
  AppendBytes(file, TimeHead(), line);
}

void WriteLog(const char* text, int length) { AppendLogLine(g_strLogFile, text, length); }

// Writes past the per-second budget. The last line and its shown count are kept, so a run that
// goes on afterwards is held again at once.
void FlushLogCounts() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  const std::string head = TimeHead();
  for (LogState& log : g_logs) {
    std::string out;
    if (log.repeats > 0) out += head + "上一行又重复了 " + std::to_string(log.repeats) + " 次\r\n";
    if (log.dropped > 0) out += head + "日志过多, 略去 " + std::to_string(log.dropped) + " 行\r\n";
    log.repeats = log.dropped = 0;
    if (!out.empty()) AppendRaw(log.path, out);
  }
}

// The dump goes through the same limits as text lines, so equal dumps in a row are counted as
// repeats.
void WriteLogBinary(const void* data, int length) {
  std::string line = "BinCode:";
  const char* p = static_cast<const char*>(data);
  if (p != nullptr) line.append(p, length > 0 ? static_cast<size_t>(length) : strlen(p));
  line += ":\r\n";
  AppendBytes(g_strLogFile, TimeHead(), line);
}
