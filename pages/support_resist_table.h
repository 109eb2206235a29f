// CSupportResistTable: the small table of support and resistance levels a MIKE pane shows.
#pragma once

#include "pages/draw_obj.h"
#include "platform/afx/cstring.h"

class CSupportResistTable : public CDrawObj {
  DECLARE_DYNAMIC(CSupportResistTable)

 public:
  explicit CSupportResistTable(const RECT& position);
  // Levels: three resistances (初级, 中级, 强力) then three supports; shown only with show set.
  void SetValues(const int levels[6], int close, BOOL show, int divisor, int decimals, CDC* pDC);
  void Draw(CDC* pDC, const RECT* clip) override;

  CString m_texts[6];
  int m_nClose = 0;
  BOOL m_bShow = FALSE;
};
