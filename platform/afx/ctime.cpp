#include "platform/afx/ctime.h"

#include <sys/time.h>

#include <ctime>
#include <string>

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && IsLeap(y)) ? 29 : kDays[m - 1];
}

// The local fields of t; false for the invalid time -1. Other times before 1970 are dates: the
// program's integer dates reach back to 1900.
bool LocalFields(int64_t t, std::tm& out) {
  if (t == -1) return false;
  time_t tt = static_cast<time_t>(t);
  return ::localtime_r(&tt, &out) != nullptr;
}

}  // namespace

void GetLocalTime(SYSTEMTIME* st) {
  if (!st) return;
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  ::localtime_r(&ts.tv_sec, &tm);
  st->wYear = static_cast<WORD>(tm.tm_year + 1900);
  st->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st->wDay = static_cast<WORD>(tm.tm_mday);
  st->wHour = static_cast<WORD>(tm.tm_hour);
  st->wMinute = static_cast<WORD>(tm.tm_min);
  st->wSecond = static_cast<WORD>(tm.tm_sec);
  st->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int isDst) : time_(-1) {
  if (year < 1970 || year > 3000 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = isDst;
  time_t t = std::mktime(&tm);
  if (t < 0) return;  // also mktime's own failure
  time_ = t;
}

CTime::CTime(const SYSTEMTIME& st, int isDst)
    : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, isDst) {}

// The same clock as GetLocalTime: time() reads a coarser clock that can lag a second boundary.
CTime CTime::GetCurrentTime() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return CTime(static_cast<int64_t>(ts.tv_sec));
}

int CTime::GetYear() const {
  std::tm tm;
  return LocalFields(time_, tm) ? tm.tm_year + 1900 : 0;
}

int CTime::GetMonth() const {
  std::tm tm;
  return LocalFields(time_, tm) ? tm.tm_mon + 1 : 0;
}

int CTime::GetDay() const {
  std::tm tm;
  return LocalFields(time_, tm) ? tm.tm_mday : 0;
}

int CTime::GetHour() const {
  std::tm tm;
  return LocalFields(time_, tm) ? tm.tm_hour : 0;
}

int CTime::GetMinute() const {
  std::tm tm;
  return LocalFields(time_, tm) ? tm.tm_min : 0;
}

int CTime::GetSecond() const {
  std::tm tm;
  return LocalFields(time_, tm) ? tm.tm_sec : 0;
}

int CTime::GetDayOfWeek() const {
  std::tm tm;
  return LocalFields(time_, tm) ? tm.tm_wday + 1 : 0;
}

CString CTime::Format(const char* format) const {
  std::tm tm;
  if (!format || !*format || !LocalFields(time_, tm)) return CString();
  // strftime returns 0 both for an empty result and for a short buffer, so the room is bounded.
  std::string buf(256, '\0');
  for (int tries = 0; tries < 5; ++tries) {
    size_t n = std::strftime(buf.data(), buf.size(), format, &tm);
    if (n > 0) return CString(buf.data(), static_cast<int>(n));
    buf.resize(buf.size() * 4);
  }
  return CString();
}
