// CQhTickTu: the tick chart: every trade of one contract from the server's tick history and from
// live quotes, drawn by tick indicators over the same panes as the K-line chart.
#pragma once

#include <cstdint>
#include <vector>

#include "chart/bar_records.h"
#include "chart/tech_tu.h"

struct ST_CodeRec;
struct ST_QhHq;
struct ST_ZqHq;

constexpr uint16_t TICK_REPLY_CODE = 0xD0;      // bits 4..7 of the tick request and its replies
constexpr uint16_t TICK_REPLY_DAY_VOLUME = 0x01;  // an int32 after the records: the day's volume
// The most ticks the chart holds: older ones go when more arrive, as the server keeps no more.
constexpr int TICK_CHART_MAX = 65536;

// Chart flags bits that change what a tick is.
constexpr BYTE CHART_FLAG_BID_ASK_TICKS = 0x04;

class CQhTickTu : public CTechTu {
  DECLARE_DYNAMIC(CQhTickTu)

 public:
  CQhTickTu(CBasePageView* view, const ST_ContractKey* key, BYTE chartFlags, int period);

  // Tick replies tagged with the view's current request.
  void OnCommData(const ST_CommEvent* event, CBasePageView* view) override;
  // A tick reply's records after the header; the reason when it was refused, else null.
  const char* TakeTickReply(uint16_t type, const BYTE* body, size_t size, int n, CBasePageView* view);
  // Ticks older than the held ones go in front.
  void AddTicks(const ST_TickRec* ticks, int count, CBasePageView* view);
  // A new trade in the live quote becomes the last tick.
  void Refresh(CBasePageView* view) override;
  // The tick the quote makes, false when it makes none; the running day volume follows.
  bool MakeTick(ST_TickRec* tick, const ST_QhHq& quote, const ST_CodeRec& rec);
  bool MakeTick(ST_TickRec* tick, const ST_ZqHq& quote, const ST_CodeRec& rec);
  int SetContract(const ST_ContractKey* key, CBasePageView* view) override;
  int NeedsServerHistory() override { return -1; }
  // The value box's tick rows for the tick under the cursor.
  void UpdateDataBox(CBasePageView* view) override;
  void DrawTimeAxis(CDC* pDC) override;
  // Below the panes: the first visible tick's date, then the day at each change of day.
  void DrawTickAxis(CDC* pDC);
  // The tick after from where the day of month changes; -1 none up to last.
  int NextTickDay(int from, int last) const;

  const std::vector<ST_TickRec>& Ticks() const { return m_ticks; }

 private:
  template <typename Hq>
  bool MakeTickOf(ST_TickRec* tick, const Hq& quote, const ST_CodeRec& rec, bool futures);
  // The volume unit of a stock's ticks.
  int32_t StockUnit() const;
  // The chart's bar pointers follow the tick array.
  void SyncTicks();
  // Appends a tick, dropping the oldest at the bound; the index of the new tick.
  int AppendTick(const ST_TickRec& tick);

  std::vector<ST_TickRec> m_ticks;
};
