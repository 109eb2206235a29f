// Small helpers shared by every subsystem: typed key comparison and bisection over arrays of fixed
// records, fixed-width text copies, digit grouping, dates, exchange names, price divisors, unique
// file names and the two log-file writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "platform/afx/cstring.h"
#include "platform/afx/ctime.h"

// Application directory (ends with a separator) and the log files in it.
extern CString g_strAppDir;
extern CString g_strLogFile;       // log.txt
extern CString g_strTradeErrLog;   // TradeErrlog.txt
// Sets g_strAppDir (adding the separator when missing) and the log paths derived from it.
void SetAppDir(const char* dir);

// The wall clock behind the date rules and log stamps; tests install a fixed one.
using ClockFunc = time_t (*)();
void SetClock(ClockFunc clock);  // nullptr: the system clock
time_t CurrentTime();

// Key types of CompareKeys other than a byte length 1..32767; 0 and -32768..-10 compare equal.
constexpr int16_t KEY_UINT32_9 = -9;
constexpr int16_t KEY_DOUBLE = -8;
constexpr int16_t KEY_FLOAT = -7;
constexpr int16_t KEY_UINT16 = -6;
constexpr int16_t KEY_INT16 = -5;
constexpr int16_t KEY_UINT32_4 = -4;
constexpr int16_t KEY_INT32_3 = -3;
constexpr int16_t KEY_UINT32 = -2;
constexpr int16_t KEY_INT32 = -1;

// -1, 0 or 1, ascending. A byte length compares unsigned bytes up to that length and stops at the
// first NUL of either side, so a text equals any longer text that begins with it.
int CompareKeys(const void* a, const void* b, int16_t keyType);

struct ST_SearchDesc {
  const void* base;  // first record
  int16_t recSize;
  int16_t keyOffset;
  int16_t keyType;
  int16_t lo;  // inclusive index range
  int16_t hi;
};

// Index of a record whose key equals, or -1.
int BinarySearchKey(const ST_SearchDesc* desc, const void* key);

constexpr uint8_t POS_EQUAL = 0;   // the index of an equal record
constexpr uint8_t POS_BEFORE = 1;  // insert before the record at the index
constexpr uint8_t POS_END = 2;     // the key sorts after the last record (index hi + 1)
// Insert position of the key; -1 for a NULL descriptor or an empty range other than lo 0, hi -1
// (how is then left alone).
int BinarySearchPos(const ST_SearchDesc* desc, const void* key, uint8_t* how);

// dst holds n + 1 bytes: src[0..n) up to its NUL, without trailing blanks, NUL-terminated.
void CopyTrimRight(char* dst, const char* src, int n);
// dst holds width + 1 bytes: src up to its NUL or width bytes, blank-filled to width.
void CopyPadRight(char* dst, const char* src, int width);
// dst holds max + 1 bytes. Returns length + 1 when src is shorter than max, else max.
int CopyBounded(char* dst, const char* src, int max);
void InsertCharAtFront(char* text, char c);
// Groups the digits of a number in place (1234567.12345 -> 1,234,567.123,45). False, text
// unchanged, when the grouped text and its NUL would not fit in size bytes.
bool InsertDigitGroups(char* text, size_t size, char separator);
int ClampNonNegative(int v);
// a - b held to the int32 range: differences of values from outside never overflow.
int32_t ClampedDifference(int32_t a, int32_t b);

time_t GetDayStart(time_t t);  // local midnight; 0 for 22118400 or less
int CTimeToIntDate(const CTime& t, bool withTime);  // YYYYMMDD, or MMDDhhmm
// YYYYMMDD at 00:00; a first part (value / 10000) below 1900 reads as MMDDhhmm of the current
// year, or of the previous one when MM is later than the current month. Invalid: CTime(-1).
CTime IntDateToCTime(int value);

const char* GetExchangeShortName(char exchange);  // "" for an unknown exchange
int32_t GetPriceDivisor(int decimals);             // 10^decimals for 0..9, else 1
// "%.2f" with a final zero cut (1.50 -> 1.5, 2.00 -> 2, 1.05 stays).
void FormatTrimmedFloat(float v, char* buf, size_t size);

void DeleteFileQuiet(const char* path);
// folder + prefix + n (+ "." + extension), n a counter of the run, the first name not in use.
CString MakeUniqueFileName(const char* folder, const char* prefix, const char* extension);

// Appends a time-stamped line to log.txt; a length above 0 logs that many raw bytes of a request.
// Every appended log is bounded: after ten equal lines in a row the rest of the run is one line
// with its count, beyond 20 lines in a second the rest of that second is one line with its count,
// and a log past 8 MiB moves to its ".1" file (replacing the one before).
void WriteLog(const char* text, int length = 0);
// Writes the counts still held back, so that the end of a run keeps them.
void FlushLogCounts();
void AppendLogLine(const char* file, const char* text, int length = 0);
// Appends raw bytes to log.txt; length 0 takes the data up to its NUL.
void WriteLogBinary(const void* data, int length);
