// What the frame tests read of a K-line page's chart, from a unit of their own: the chart's
// period constants and the frame's command constants cannot meet in one unit.
#pragma once

#include <cstdint>

class CTechAnalisysPageView;

struct KLineProbe {
  int period;
  int panes;
  int bars;
  int cursor;
  int32_t lastClose;
  int32_t lastTime;
};
KLineProbe ProbeKLine(CTechAnalisysPageView* page);
// Puts the chart's cursor on bar 0.
void CursorToFirstBar(CTechAnalisysPageView* page);
