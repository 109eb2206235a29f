// CTime, CTimeSpan and SYSTEMTIME: calendar time in the local zone with 64-bit seconds.
#pragma once

#include <compare>
#include <cstdint>

#include "platform/afx/cstring.h"
#include "platform/afx/types.h"

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;      // 1-12
  WORD wDayOfWeek;  // 0 = Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

// The current local time.
void GetLocalTime(SYSTEMTIME* st);

class CTimeSpan {
 public:
  constexpr CTimeSpan() = default;
  constexpr CTimeSpan(int64_t seconds) : span_(seconds) {}  // NOLINT: implicit, as in MFC
  constexpr CTimeSpan(LONG days, int hours, int minutes, int seconds)
      : span_(((static_cast<int64_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}

  constexpr int64_t GetDays() const { return span_ / 86400; }
  constexpr int64_t GetTotalHours() const { return span_ / 3600; }
  constexpr int64_t GetTotalMinutes() const { return span_ / 60; }
  constexpr int64_t GetTotalSeconds() const { return span_; }
  constexpr int GetHours() const { return static_cast<int>(GetTotalHours() - GetDays() * 24); }
  constexpr int GetMinutes() const { return static_cast<int>(GetTotalMinutes() - GetTotalHours() * 60); }
  constexpr int GetSeconds() const { return static_cast<int>(span_ - GetTotalMinutes() * 60); }

  constexpr CTimeSpan operator+(CTimeSpan o) const { return CTimeSpan(span_ + o.span_); }
  constexpr CTimeSpan operator-(CTimeSpan o) const { return CTimeSpan(span_ - o.span_); }
  constexpr CTimeSpan& operator+=(CTimeSpan o) { span_ += o.span_; return *this; }
  constexpr CTimeSpan& operator-=(CTimeSpan o) { span_ -= o.span_; return *this; }
  constexpr auto operator<=>(const CTimeSpan&) const = default;

 private:
  int64_t span_ = 0;
};

// Seconds since 1970-01-01 UTC. A time that cannot be made is -1: the field getters then give 0
// and Format gives the empty string, as MFC does where the C library refuses the time.
class CTime {
 public:
  constexpr CTime() = default;
  constexpr CTime(int64_t t) : time_(t) {}  // NOLINT: implicit, as in MFC
  // Local time; isDst -1 lets the C library decide. A field out of range or a day the month does
  // not have (Feb 30) gives -1 instead of rolling into the next month. Years 1970-3000.
  CTime(int year, int month, int day, int hour, int minute, int second, int isDst = -1);
  explicit CTime(const SYSTEMTIME& st, int isDst = -1);

  static CTime GetCurrentTime();
  constexpr int64_t GetTime() const { return time_; }

  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday

  // strftime codes on the local time.
  CString Format(const char* format) const;

  constexpr CTime operator+(CTimeSpan s) const { return CTime(time_ + s.GetTotalSeconds()); }
  constexpr CTime operator-(CTimeSpan s) const { return CTime(time_ - s.GetTotalSeconds()); }
  constexpr CTimeSpan operator-(CTime o) const { return CTimeSpan(time_ - o.time_); }
  constexpr CTime& operator+=(CTimeSpan s) { time_ += s.GetTotalSeconds(); return *this; }
  constexpr CTime& operator-=(CTimeSpan s) { time_ -= s.GetTotalSeconds(); return *this; }
  constexpr auto operator<=>(const CTime&) const = default;

 private:
  int64_t time_ = 0;
};
