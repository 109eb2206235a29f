// The trend chart's day axis: every trading minute of the contract's session has a slot, so a day
// always takes the same width; minutes without trades become flat filler bars.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "chart/bar_calendar.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/common_utils.h"
#include "platform/ui/dc.h"

namespace {

// How far ahead of the clock a quote's time may lie and still count.
constexpr int32_t kLiveAheadSeconds = 600;

}  // namespace

int32_t CTechTu::SlotTime(int32_t base, int slot) const {
  const ST_JyTime& s = *m_pSession;
  if (s.lastMinute == 0) return base + slot * 60;
  if (slot >= s.tradingMinutes - 1) return base + s.lastMinute * 60;
  int minute = s.openMinute + slot;
  for (int i = 2; i >= 0; --i) {
    if (s.breaks[i].start == 0 || slot <= s.breaks[i].indexBefore) continue;
    for (int j = 0; j <= i; ++j) minute += s.breaks[j].length;
    break;
  }
  return base + minute * 60;
}

int CTechTu::SlotsPerDay() const {
  if (m_pSession == nullptr) return 0;
  // A night record's trading minutes count its night part too.
  return m_pSession->tradingMinutes;
}

int CTechTu::SlotOf(int32_t t) const {
  const BarDay d = LocalBarDay(t);
  bool inBreak = false;
  if (m_pSession->kind == 'N') return NightSlotOf(*m_pSession, d.second / 60, &inBreak);
  return SessionMinuteToIndex(d.second / 60, *m_pSession, &inBreak);
}

int32_t CTechTu::TrendDayOf(int32_t t) const {
  const BarDay d = LocalBarDay(t);
  if (m_pSession->kind != 'N') return d.day;
  // A night belongs to the next trading day: evening minutes count with the following morning, and
  // Friday's night (its minutes after midnight too) with Monday.
  int32_t day = d.second >= m_pSession->nightWindows[0] * 3600 ? d.day + 1 : d.day;
  const int weekday = WeekdayOf(day);
  if (weekday == 6) day += 2;
  if (weekday == 0) day += 1;
  return day;
}

void CTechTu::FillSlots(std::vector<ST_KLine>& out, int upTo, const ST_KLine* previous, size_t dayStart, int32_t dayBase) const {
  // previous may lie in out, which grows below.
  const ST_KLine before = previous != nullptr ? *previous : ST_KLine{};
  const int32_t price = previous != nullptr ? before.close : m_nPriceBase;
  const int32_t last = previous != nullptr && (m_byChartFlags & CHART_FLAGS_OPEN_INTEREST) ? before.extra : 0;
  while (static_cast<int>(out.size()) < upTo) {
    ST_KLine f{};
    const int slot = static_cast<int>(out.size() - dayStart);
    f.time = m_pSession->kind == 'N' || previous == nullptr ? (previous != nullptr ? before.time : dayBase) : SlotTime(dayBase, slot);
    f.open = f.high = f.low = f.close = price;
    f.extra = last;
    out.push_back(f);
  }
}

int CTechTu::TodayStart() const { return m_nFirstShownBar + std::max(m_nDaysLaidOut - 1, 0) * SlotsPerDay(); }

int32_t CTechTu::NightSlotTime(int32_t base, int slot) const {
  const ST_JyTime& s = *m_pSession;
  // The night part is the evening of the weekday before: Monday's is Friday's.
  const int32_t evening = base - (WeekdayOf(LocalBarDay(base).day) == 1 ? 3 : 1) * 86400;
  if (slot < s.nightLength) return evening + (s.nightOpen + slot) * 60;
  return SlotTime(base, slot - s.nightLength);
}

int CTechTu::LastCursorBar() const {
  if (m_nDaysWanted <= 0 || m_pSession == nullptr || m_nBarCount <= 0) return m_nBarCount - 1;
  return std::max(m_nBarCount, m_nFirstShownBar + m_nSlotsPerScreen) - 1;
}

int32_t CTechTu::CursorBarTime(int bar) const {
  if (bar < m_nBarCount || m_nBarCount <= 0 || m_pSession == nullptr) return bar >= 0 && bar < m_nBarCount ? m_pBars[bar].time : 0;
  // An empty slot of the current day: its time on the day the day's first minute trades for.
  const int today = TodayStart();
  const int32_t first = today < m_nBarCount ? m_pBars[today].time : m_nDayBase;
  const BarDay d = LocalBarDay(first);
  const int32_t base = first - d.second + (TrendDayOf(first) - d.day) * 86400;
  return m_pSession->kind == 'N' ? NightSlotTime(base, bar - today) : SlotTime(base, bar - today);
}

void CTechTu::FindDayWindow() {
  m_nFirstShownBar = 0;
  m_nDaysLaidOut = 1;
  if (m_minutes.empty()) return;
  // Walk back over the days wanted; older bars stay as they came, for a later widening. A night
  // belongs to the following trading day, so after a day's close (17:00-19:59) the window is that
  // day's and before the next morning (05:00-07:59) the night before's.
  const int wanted = std::max(m_nDaysWanted, 1);
  int days = 0;
  int32_t day = 0;
  // The day the last data time trades for counts, though no bar of it came yet.
  if (m_nLastDataTime > m_minutes.back().time && TrendDayOf(m_nLastDataTime) > TrendDayOf(m_minutes.back().time)) {
    days = 1;
    day = TrendDayOf(m_nLastDataTime);
  }
  auto first = m_minutes.end();
  while (first != m_minutes.begin()) {
    const int32_t d = TrendDayOf((first - 1)->time);
    if (days == 0 || d != day) {
      if (days == wanted) break;
      ++days;
      day = d;
    }
    --first;
  }
  m_nFirstShownBar = static_cast<int>(first - m_minutes.begin());
  m_nDaysLaidOut = std::max(days, 1);
}

void CTechTu::BuildDaySlots() {
  const int perDay = SlotsPerDay();
  if (perDay <= 0 || m_minutes.empty()) return;
  FindDayWindow();
  const auto first = m_minutes.begin() + m_nFirstShownBar;
  const int days = m_nDaysLaidOut;
  std::vector<ST_KLine> laid(m_minutes.begin(), first);
  laid.reserve(laid.size() + static_cast<size_t>(days) * static_cast<size_t>(perDay));
  size_t start = laid.size();
  int32_t base = 0;
  int32_t day = 0;
  int dayIndex = -1;
  for (auto it = first; it != m_minutes.end(); ++it) {
    const int32_t d = TrendDayOf(it->time);
    if (dayIndex < 0 || d != day) {
      // A past day keeps its whole width, flat after its last trade.
      if (dayIndex >= 0) FillSlots(laid, static_cast<int>(start) + perDay, laid.size() > static_cast<size_t>(m_nFirstShownBar) ? &laid.back() : nullptr, start, base);
      ++dayIndex;
      day = d;
      start = static_cast<size_t>(m_nFirstShownBar) + static_cast<size_t>(dayIndex) * static_cast<size_t>(perDay);
      base = it->time - LocalBarDay(it->time).second;
    }
    const int slot = SlotOf(it->time);
    if (slot < 0 || slot >= perDay) continue;
    const int filled = static_cast<int>(laid.size() - start);
    if (slot < filled - 1) continue;
    if (slot == filled - 1) {
      ST_KLine& b = laid.back();
      b.high = std::max(b.high, it->high);
      b.low = std::min(b.low, it->low);
      b.close = it->close;
      b.volume += it->volume;
      b.extra = (m_byChartFlags & CHART_FLAGS_OPEN_INTEREST) ? it->extra : b.extra + it->extra;
      continue;
    }
    FillSlots(laid, static_cast<int>(start) + slot, laid.size() > static_cast<size_t>(m_nFirstShownBar) ? &laid.back() : nullptr, start, base);
    laid.push_back(*it);
  }
  int32_t last = m_minutes.back().time;
  // One day more laid out than filled: the last filled day is whole and the current one starts empty.
  if (dayIndex + 2 == days && laid.size() > static_cast<size_t>(m_nFirstShownBar)) {
    FillSlots(laid, static_cast<int>(start) + perDay, &laid.back(), start, base);
    last = m_nLastDataTime;
  }
  m_nDayBase = last - LocalBarDay(last).second;
  m_bars = std::move(laid);
  m_pBars = m_bars.data();
  m_nBarCount = static_cast<int>(m_bars.size());
  m_nSlotsPerScreen = days * perDay;
}

void CTechTu::NoteDataTime(int32_t t) {
  // A time far ahead of the clock is no data time: it would lay out a day that has not begun.
  if (t < 0 || t > CurrentTime() + kLiveAheadSeconds) return;
  m_nLastDataTime = std::max(m_nLastDataTime, t);
}

void CTechTu::RelayoutDays(CBasePageView* view) {
  BuildDaySlots();
  SetDaysTitle();
  for (CTechGraph* pane : m_panes) pane->SetBarWidth(m_fBarWidth, view);
  Recompute(view, TRUE, 0);
}

int CTechTu::WidenDays(CBasePageView* view) {
  RelayoutDays(view);
  // What the days wanted lack, the oldest one's missing morning too: held older minutes ask nothing.
  return BarsNeeded();
}

void CTechTu::SetDaysTitle() {
  char title[32] = {};
  std::snprintf(title, sizeof title, m_nDaysWanted >= 2 ? "%d天分时" : " 分时图", m_nDaysWanted);
  m_strPeriodTitle = title;
}

void CTechTu::KeepLiveMinute(const ST_KLine& bar, bool opened) {
  // The minutes as they came take the live one too, so that a later layout keeps it.
  if (m_minutes.empty() || (opened && bar.time > m_minutes.back().time)) {
    m_minutes.push_back(bar);
    return;
  }
  ST_KLine& last = m_minutes.back();
  const int32_t time = last.time;
  if (opened) {
    last.high = std::max(last.high, bar.high);
    last.low = std::min(last.low, bar.low);
    last.close = bar.close;
    last.volume += bar.volume;
    last.extra = (m_byChartFlags & CHART_FLAGS_OPEN_INTEREST) ? bar.extra : last.extra + bar.extra;
  } else {
    last = bar;
  }
  last.time = time;
}

bool CTechTu::PlaceLiveMinute(const ST_KLine& bar, bool opened, int* index) {
  const int perDay = SlotsPerDay();
  const int slot = SlotOf(bar.time);
  // A quote dated far ahead of the clock, or a minute off the axis, has no slot.
  if (slot < 0 || slot >= perDay || bar.time > CurrentTime() + kLiveAheadSeconds) return false;
  const int today = TodayStart();
  const int filled = m_nBarCount - today;
  const bool newDay = filled <= 0 || TrendDayOf(bar.time) > TrendDayOf(m_bars.back().time);
  if (!newDay && slot < filled - 1) return false;
  KeepLiveMinute(bar, opened);
  if (newDay) {
    // The days move on: the bars before the new day are laid anew too, so the panes compute and
    // scroll from the first bar, as after a reply.
    BuildDaySlots();
    *index = 0;
    return true;
  }
  if (slot == filled - 1) {
    ST_KLine& last = m_bars.back();
    if (opened) {
      last.high = std::max(last.high, bar.high);
      last.low = std::min(last.low, bar.low);
      last.close = bar.close;
      last.volume += bar.volume;
      last.extra = (m_byChartFlags & CHART_FLAGS_OPEN_INTEREST) ? bar.extra : last.extra + bar.extra;
    } else {
      last = bar;
    }
  } else {
    FillSlots(m_bars, today + slot, &m_bars.back(), static_cast<size_t>(today), m_nDayBase);
    m_bars.push_back(bar);
  }
  m_pBars = m_bars.data();
  m_nBarCount = static_cast<int>(m_bars.size());
  *index = m_nBarCount - 1;
  return true;
}

void CTechTu::DrawDayAxis(CDC* pDC) {
  const int perDay = SlotsPerDay();
  if (perDay <= 0 || m_panes.empty()) return;
  const CTechGraph* pane = m_panes.back();
  const ST_JyTime& s = *m_pSession;
  const bool night = s.kind == 'N';
  const int y = m_rcTimeAxis.top + 3;
  const int gap = pDC->GetTextExtent(" ", 1).cx;
  int lastRight = INT32_MIN;
  char text[32];
  for (int d = 0; d < m_nDaysLaidOut; ++d) {
    const int dayStart = m_nFirstShownBar + d * perDay;
    // The day a laid-out day trades for: its first bar's, or for a day not begun the day base's.
    const int32_t dayTime = dayStart < m_nBarCount ? m_pBars[dayStart].time : m_nDayBase;
    const CivilDate date = CivilFromDay(TrendDayOf(dayTime));
    const bool lastDay = d + 1 == m_nDaysLaidOut;
    for (int k = 0; k < s.impCount && k < 10; ++k) {
      const int slot = s.impIndexes[k];
      const int minute = (s.impMinutes[k] % 1440 + 1440) % 1440;
      // A day's closing mark is the next day's opening one; only the last day's is written, at the end.
      const bool closing = slot >= perDay - 1;
      if (closing && !lastDay) continue;
      const int x = closing ? pane->m_rcPlot.right - 1 : pane->GetBarX(dayStart + slot);
      if (x < 0) continue;
      if (k == 0 && !night) {
        if (d == 0 && m_nDaysLaidOut == 1) {
          std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d", date.month, date.mday, minute / 60, minute % 60);
        } else {
          std::snprintf(text, sizeof text, "%02d/%02d", date.month, date.mday);
        }
      } else {
        std::snprintf(text, sizeof text, "%02d:%02d", minute / 60, minute % 60);
      }
      const int length = static_cast<int>(std::strlen(text));
      const int width = pDC->GetTextExtent(text, length).cx;
      int left = k == 0 ? x + 2 : closing ? x - width : x - width / 2;
      left = std::max<int>(left, m_rcTimeAxis.left);
      if (left + width > m_rcTimeAxis.right || left < lastRight + gap) continue;
      pDC->MoveTo(x, m_rcTimeAxis.top);
      pDC->LineTo(x, m_rcTimeAxis.top + 5);
      pDC->TextOut(left, y, text, length);
      lastRight = left + width;
    }
  }
}
