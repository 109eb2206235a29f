// CQhTechCompTu: the comparison chart, contract C built bar by bar from legs A and B as their
// price ratio or spread; each leg is asked for on its own and C grows as both legs answer.
#pragma once

#include <cstdint>
#include <vector>

#include "chart/comp_bars.h"
#include "chart/tech_tu.h"
#include "pages/multi_contracts.h"

// One leg as the chart keeps it.
struct ST_CompLeg {
  ST_ContractKey key{};    // resolved: the contract the selector stands for
  uint8_t selector = 0;    // relative choice of the analysis; 0 none
  bool futures = false;
  std::vector<ST_KLine> bars;  // oldest first
  int used = 0;                // newest bars C is made of
  int32_t dayVol = 0, dayAmount = 0;
  ST_CompLegUnit unit;
  int32_t exchOffset = 0;
  int16_t stamp = 0;
  int32_t reqCount = 0;        // negative: bars wanted
  int32_t state = REQ_STATE_FIRST;
  int16_t seq = 0;             // of the leg's request out
  CString name;
  ST_LongHistory longHis;      // the leg's local day history, day and longer periods
  bool HasLongHis(int period) const { return (longHis.flags & HIST_LOADED) && !IsIntradayPeriod(period); }
  int Unused() const { return static_cast<int>(bars.size()) - used; }
};

class CQhTechCompTu : public CTechTu {
  DECLARE_DYNAMIC(CQhTechCompTu)

 public:
  // The chart of the view's analysis on the contracts its legs stand for; the analysis's layout, else
  // the comparison default, gives the panes.
  CQhTechCompTu(CBasePageView* view, ST_MultiContracts* block, const ST_ContractKey legs[2]);

  int SetContract(const ST_ContractKey* key, CBasePageView* view) override;
  void OnCommData(const ST_CommEvent* event, CBasePageView* view) override;
  void Refresh(CBasePageView* view) override;
  void GetDrawingKey(ST_DrawingKey* out) const override;
  void UpdateDataBox(CBasePageView* view) override;
  int NeedsServerHistory() override;
  // Day and longer periods with both legs' local histories: the legs from them and C made again.
  void ApplyLongHis(CBasePageView* view, BOOL notify) override;
  // What the leg's local day history answers before a request: bars still to ask for, -1 (ask
  // normally) or HIST_ALREADY_LOADED; a history found gives the leg its bars at once.
  int32_t LoadLegHistory(int leg, CBasePageView* view);
  ~CQhTechCompTu() override;

  // A leg reply's body: checked, merged into the leg; false when refused.
  bool TakeLegReply(int leg, uint16_t type, const BYTE* body, size_t size, int n);
  // C extended back from the legs' unused bars; true when it grew.
  bool BuildVirtual(CBasePageView* view);
  // F5: ratio and spread change places and every C bar is made again.
  void ToggleRatioSpread(CBasePageView* view);
  // The layout of the panes into the analysis block and the stored analyses.
  void RememberCurrentLayout(CBasePageView* view) override;

  ST_CompLeg m_legs[2];
  ST_CompScale m_scale;
  std::vector<ST_KLine> m_alignedA, m_alignedB;  // the leg bars of each C bar
  int m_nWanted = 0;
  int m_nBuilt = 0;
  int32_t m_nCombinedState = 0;
  ST_MultiContracts* m_pBlock;

 private:
  void InstallScale();
  void SetTitle();
  void PointLegBars();
  // The leg's last bar follows its live quote; false when nothing changed.
  bool UpdateLegLive(ST_CompLeg& leg, bool* opened);
  // The leg's bars again from its history (weeks and months folded); C is made afresh.
  void RebuildLegFromHistory(ST_CompLeg& leg);
  void RebuildC(CBasePageView* view);
};
