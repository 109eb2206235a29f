/*
 * Lets tests look inside a chart page without drawing it. The functions start from page->m_pChart
 * and return copies, so a result stays usable after the chart changes. Those that report on the
 * whole chart or on indicators answer a neutral value when the page has no chart. PaneRect,
 * PointInPane and PointOffBars index straight into the pane list and need a chart and a valid pane
 * number. CursorToFirstBar is the one function that changes the chart.
 */
#include "kline_probe.h"

#include "chart/kline_page_view.h"
#include "chart/tech_analysis_obj.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "formula/tech_obj_former.h"

KLineProbe ProbeKLine(CTechAnalisysPageView* page) {
  KLineProbe p{};
  const CTechTu* c = page->m_pChart;
  if (c == nullptr) return p;
  p.period = c->m_nPeriod;
  p.panes = static_cast<int>(c->m_panes.size());
  p.bars = c->m_nBarCount;
  p.cursor = c->m_nCursor;
  p.days = c->m_nDaysWanted;
  p.firstShown = c->m_nFirstShownBar;
  p.slotsPerDay = c->SlotsPerDay();
  p.volumeDivisor = c->m_nVolDivisor;
  // Without this check a chart with no bars would be read at index -1; lastClose and lastTime then
  // keep their zeros.
  if (c->m_nBarCount > 0) {
    p.lastClose = c->m_pBars[c->m_nBarCount - 1].close;
    p.lastTime = c->m_pBars[c->m_nBarCount - 1].time;
  }
  return p;
}

void CursorToFirstBar(CTechAnalisysPageView* page) {
  if (page->m_pChart != nullptr) page->m_pChart->SetCursor(0, page, -1);
}

std::vector<std::string> PaneIndicators(CTechAnalisysPageView* page) {
  std::vector<std::string> out;
  if (page->m_pChart == nullptr) return out;
  for (const CTechGraph* pane : page->m_pChart->m_panes) {
    std::string names;
    POSITION pos = pane->m_indicators.GetHeadPosition();
    while (pos != nullptr) {
      const auto* ind = static_cast<const CTechAnalysisObj*>(pane->m_indicators.GetNext(pos));
      names += (names.empty() ? "" : " ") + std::string(ind->m_szName);
    }
    // A pane without indicators adds an empty string, so an index in the result is always the pane
    // number.
    out.push_back(names);
  }
  return out;
}

int SelectedPane(CTechAnalisysPageView* page) { return page->m_pChart != nullptr ? page->m_pChart->m_nSelectedPane : -1; }

CRect PaneRect(CTechAnalisysPageView* page, int pane) { return page->m_pChart->m_panes[static_cast<size_t>(pane)]->m_position; }

POINT PointInPane(CTechAnalisysPageView* page, int pane) {
  const CRect& r = page->m_pChart->m_panes[static_cast<size_t>(pane)]->m_rcPlot;
  // The centre of the plot: left 10 and right 110 give x 60.
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

POINT PointOffBars(CTechAnalisysPageView* page, int pane) {
  const CRect& r = page->m_pChart->m_panes[static_cast<size_t>(pane)]->m_rcPlot;
  return POINT{r.left + 1, (r.top + r.bottom) / 2};
}

namespace {

const CTechAnalysisObj* FirstOf(CTechAnalisysPageView* page, int pane) {
  const CTechTu* c = page->m_pChart;
  // The sign is checked before the cast to size_t, which would turn -1 into a huge index.
  if (c == nullptr || pane < 0 || pane >= static_cast<int>(c->m_panes.size())) return nullptr;
  const CTechGraph* graph = c->m_panes[static_cast<size_t>(pane)];
  return graph->m_indicators.IsEmpty() ? nullptr : static_cast<const CTechAnalysisObj*>(graph->m_indicators.GetHead());
}

}  // namespace

std::vector<float> FirstLine(CTechAnalisysPageView* page, int pane) {
  const CTechAnalysisObj* ind = FirstOf(page, pane);
  if (ind == nullptr || ind->m_lines.empty()) return {};
  return {ind->m_lines[0].begin(), ind->m_lines[0].end()};
}

float FirstParam(CTechAnalisysPageView* page, int pane) {
  const CTechAnalysisObj* ind = FirstOf(page, pane);
  return ind != nullptr ? ind->m_fParams[0] : 0;
}

// Recognises the line by its values, not by a name: the first one that has a value for each bar
// and equals the bars' extra field throughout. The plot is filled in before the search, so empty
// values, not an empty plot, mean that nothing matched.
OpenInterestLine FindOpenInterestLine(CTechAnalisysPageView* page, int pane) {
  OpenInterestLine found{};
  const CTechTu* c = page->m_pChart;
  if (c == nullptr || pane < 0 || pane >= static_cast<int>(c->m_panes.size()) || c->m_nBarCount <= 0) return found;
  const CTechGraph* graph = c->m_panes[static_cast<size_t>(pane)];
  found.plot = graph->m_rcPlot;
  POSITION pos = graph->m_indicators.GetHeadPosition();
  while (pos != nullptr) {
    const auto* ind = static_cast<const CTechAnalysisObj*>(graph->m_indicators.GetNext(pos));
    for (size_t l = 0; l < ind->m_lines.size(); ++l) {
      const auto& line = ind->m_lines[l];
      bool same = static_cast<int>(line.size()) == c->m_nBarCount;
      // A NaN never compares equal, so one gap in a line rules it out.
      for (int i = 0; same && i < c->m_nBarCount; ++i) same = line[static_cast<size_t>(i)] == static_cast<float>(c->m_pBars[i].extra);
      if (!same) continue;
      found.values.assign(line.begin(), line.end());
      const auto* former = dynamic_cast<const CTechObjFormer*>(ind);
      // A formula indicator is asked for its colour; for others at() throws if the line has no
      // colour entry.
      found.colour = former != nullptr ? former->GetLineColour(static_cast<int>(l)) : ind->m_colors.at(l);
      return found;
    }
  }
  return found;
}
