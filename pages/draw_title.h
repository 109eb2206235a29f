// Title panes: a text in a rectangle (CDrawTitle) and a framed strip that may be hidden (CTitleStrip).
#pragma once

#include "pages/draw_obj.h"
#include "platform/afx/cstring.h"

class CFont;

// Text in scheme colour 33 on the page's background. Titles outside the clip rectangle draw
// nothing, unless their text may pass their rectangle (DT_NOCLIP).
class CDrawTitle : public CDrawObj {
  DECLARE_DYNAMIC(CDrawTitle)

 public:
  // font NULL draws in the DC's font; the caller keeps the font alive.
  CDrawTitle(const RECT& position, const char* text, CFont* font, int format);
  void SetText(const char* text, CBasePageView* view);
  void Draw(CDC* pDC, const RECT* clip) override;

  CString m_strText;
  int m_nFormat;
  CFont* m_hFont;

 protected:
  // Laying text out is the dear part of a paint: a title the paint does not reach skips it.
  bool OutsideClip(const RECT* clip) const;
};

// Scheme colour 1 framed in colour 36, the text one pixel inside; drawn only while visible.
class CTitleStrip : public CDrawTitle {
  DECLARE_DYNAMIC(CTitleStrip)

 public:
  CTitleStrip(const RECT& position, const char* text, CFont* font, int format);
  void SetVisible(int visible, CBasePageView* view);
  void Draw(CDC* pDC, const RECT* clip) override;
  BOOL IsVisible() override { return m_bVisible; }

  int m_bVisible = 0;
};
