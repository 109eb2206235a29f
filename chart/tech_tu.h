// CTechTu: the chart object as far as its panes read it: kind, contract scale, bars, period, the
// multi-day trend layout, selection, cursor and the ex-rights and information marks.
#pragma once

#include <cstdint>
#include <vector>

#include "chart/bar_records.h"
#include "core/trading_hours.h"
#include "platform/afx/types.h"

constexpr BYTE CHART_KIND_TICK = 2;
constexpr BYTE CHART_KIND_KLINE = 4;
constexpr BYTE CHART_KIND_COMPARISON = 6;
constexpr BYTE CHART_FLAGS_OPEN_INTEREST = 2;  // the whole flags byte, as the panes compare it

// An ex-rights date of the contract; bit 7 of flags moves the mark to the next bar drawn.
struct ST_ExRightsMark {
  int32_t date;  // YYYYMMDD
  uint8_t flags;
};
constexpr uint8_t EXRIGHTS_MOVE_TO_NEXT = 0x80;

class CTechTu {
 public:
  // The mark of the bar's date, or null.
  ST_ExRightsMark* FindExRightsItem(int bar);
  // Whether an information item is dated on the bar's day.
  bool FindInfoItem(int bar) const;
  // YYYYMMDD of the bar's local day; 0 outside the bars.
  int32_t BarDateCode(int bar) const;
  // Leg 1 or 2 of a comparison chart, else -1 (the main contract).
  int LegIndex(int leg) const { return m_byKind == CHART_KIND_COMPARISON && (leg == 1 || leg == 2) ? leg - 1 : -1; }

  BYTE m_byKind = CHART_KIND_KLINE;
  BYTE m_byChartFlags = 0;
  int32_t m_nPriceDivisor = 1;
  int16_t m_nDecimals = 0;
  int m_nPeriod = PERIOD_DAY;
  const ST_KLine* m_pBars = nullptr;
  int m_nBarCount = 0;
  const ST_TickRec* m_pTicks = nullptr;  // tick charts: one per bar
  // Comparison charts: the bars and price scale of legs 1 and 2.
  const ST_KLine* m_pLegBars[2] = {};
  int m_nLegBarCount[2] = {};
  int32_t m_nLegDivisor[2] = {1, 1};
  int16_t m_nLegDecimals[2] = {};
  // Multi-day trend: days asked for and laid out, first bar of the days shown, slots on a screen
  // and the session that cuts a day into parts.
  int m_nDaysWanted = 0;
  int m_nDaysLaidOut = 0;
  int m_nFirstShownBar = 0;
  int m_nSlotsPerScreen = 0;
  const ST_JyTime* m_pSession = nullptr;
  int32_t m_nPriceBase = 0;
  int m_nSelectedPane = 0;
  BYTE m_bCursorShown = 0;
  std::vector<ST_ExRightsMark> m_exRights;  // by date
  std::vector<int32_t> m_infoDates;         // YYYYMMDD, ascending
};
