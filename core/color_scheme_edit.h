// What the colour settings show and how their choices go into the table and the scheme file.
#pragma once

#include "core/sys_control.h"

// One line of InitColor.cfg as the settings show it.
struct ST_ColorRow {
  uint32_t key;
  CString label;
  COLORREF base;   // the colour of InitColor.cfg
  COLORREF shown;  // as the user sees it; the cursor colour is shown over the background
};

struct ST_SchemeSettings {
  BYTE reportPlain;
  BYTE oddEvenBack;
  int refreshWay;
  int gridStyle;
};

// The rows in InitColor.cfg order, each in its current scheme colour.
void GetColorSchemeRows(CArray<ST_ColorRow>* rows);
ST_SchemeSettings GetSchemeSettings();

// Applies the user's choices against what was shown at opening: changed colours go into the table
// and the scheme file's [颜色] is rewritten with every colour that differs from InitColor.cfg;
// changed settings go into their globals and [Setup]. Nothing is written into a missing file.
// Returns 1 when anything changed.
int ApplyColorSchemeEdit(const char* schemeFile, const CArray<ST_ColorRow>& opened, const CArray<ST_ColorRow>& chosen,
                         const ST_SchemeSettings& openedSettings, const ST_SchemeSettings& chosenSettings);
