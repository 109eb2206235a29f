// ST_PvInfo: the page history of one leaf pane, so that Esc returns to the list page the user came
// from with its rows, sort order and position.
#pragma once

#include <cstdint>

#include "pages/list_page_state.h"
#include "pages/page_desc.h"

class CBasePageView;

// The most pages a pane remembers; once full, each new page replaces the newest.
constexpr int MAX_CNT_PV_INFO = 10;

struct ST_PvInfo {
  ST_PageDesc history[MAX_CNT_PV_INFO] = {};  // a stack, [m_nCntPvInfo - 1] the newest
  int32_t m_nCntPvInfo = 0;
  ST_ListRows saved;       // the rows of the list page left for a contract page
  int32_t curRow = 0;      // the row whose contract is shown; PgUp and PgDn step it
  int32_t topRow = 0;      // first visible row of the list page
  int16_t selectedRow = 0; // selected row of the list page's table

  // The rows and the key list go; the sort byte stays for the page that takes them back.
  void FreeSavedRows() {
    saved.rows.clear();
    saved.rows.shrink_to_fit();
    saved.secondList.clear();
    saved.secondList.shrink_to_fit();
  }
};

// Pushes the view's page on its pane's history: only reports (114), news (144) and rankings (272).
void SetPvInfo(CBasePageView* view);
