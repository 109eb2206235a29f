// CIndexDetailTable: an index's day minute by minute (page 48) or every five minutes (page 49),
// from the 0x0202 reply and then the live index quote, with each row's own amount and volume.
#pragma once

#include <cstdint>

#include "market/deal_tables.h"

constexpr int FIELD_ROW_AMOUNT = 2000;
constexpr int FIELD_ROW_VOLUME = 2001;

class CIndexDetailTable : public CDrawTable {
  DECLARE_DYNAMIC(CIndexDetailTable)

 public:
  CIndexDetailTable(const RECT& position, bool fiveMinutes);
  void SetupColumns(CBasePageView* view);
  void OnCommData(const ST_CommEvent* event, CBasePageView* view) override;
  void Refresh(CBasePageView* view) override;
  void Fill(const ST_IndexMinuteRec* records, int n, CBasePageView* view);
  // The row of trading minute m.
  int RowOfMinute(int m) const { return m_bFiveMinutes && m > 0 ? (m - 1) / 5 + 1 : m; }

  bool m_bFiveMinutes = false;
  int16_t m_nMorningLen = 120;
  ST_SessionTimes m_session;
  int m_nLastRow = -1;
  int m_nLastAmount = 0;
  int m_nRowAmount = 0;
  int m_nLastVolume = 0;
  int m_nRowVolume = 0;

 private:
  int16_t m_nStamp = 0;
};
