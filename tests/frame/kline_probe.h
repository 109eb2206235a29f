// What the frame tests read of a K-line page's chart, from a unit of their own: the chart's
// period constants and the frame's command constants cannot meet in one unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/afx/geometry.h"
#include "platform/ui/gdi.h"

class CTechAnalisysPageView;

struct KLineProbe {
  int period;
  int panes;
  int bars;
  int cursor;
  int32_t lastClose;
  int32_t lastTime;
  // Trend charts: days asked for, the first bar of the shown day and the slots of a day.
  int days;
  int firstShown;
  int slotsPerDay;
  // What the volumes are shown divided by.
  int volumeDivisor;
};
KLineProbe ProbeKLine(CTechAnalisysPageView* page);
// The indicators of each pane, top to bottom, their names joined by spaces.
std::vector<std::string> PaneIndicators(CTechAnalisysPageView* page);
int SelectedPane(CTechAnalisysPageView* page);
// The place of the pane on the page.
CRect PaneRect(CTechAnalisysPageView* page, int pane);
// A point inside the plot of the pane.
POINT PointInPane(CTechAnalisysPageView* page, int pane);
// A point of the pane left of its first bar.
POINT PointOffBars(CTechAnalisysPageView* page, int pane);
// The first line of the pane's first indicator, and its first parameter value.
std::vector<float> FirstLine(CTechAnalisysPageView* page, int pane);
float FirstParam(CTechAnalisysPageView* page, int pane);
// The line of a pane's indicators that holds every bar's open interest, its colour and the pane's
// plot; no values when no line does.
struct OpenInterestLine {
  std::vector<float> values;
  COLORREF colour;
  CRect plot;
};
OpenInterestLine FindOpenInterestLine(CTechAnalisysPageView* page, int pane);
// Puts the chart's cursor on bar 0.
void CursorToFirstBar(CTechAnalisysPageView* page);
