#include "kline_probe.h"

#include "chart/kline_page_view.h"
#include "chart/tech_tu.h"

KLineProbe ProbeKLine(CTechAnalisysPageView* page) {
  KLineProbe p{};
  const CTechTu* c = page->m_pChart;
  if (c == nullptr) return p;
  p.period = c->m_nPeriod;
  p.panes = static_cast<int>(c->m_panes.size());
  p.bars = c->m_nBarCount;
  p.cursor = c->m_nCursor;
  if (c->m_nBarCount > 0) {
    p.lastClose = c->m_pBars[c->m_nBarCount - 1].close;
    p.lastTime = c->m_pBars[c->m_nBarCount - 1].time;
  }
  return p;
}

void CursorToFirstBar(CTechAnalisysPageView* page) {
  if (page->m_pChart != nullptr) page->m_pChart->SetCursor(0, page, -1);
}
