// CSelfdrawButton: an owner-drawn push button drawn as a notebook tab of a group sharing one selected id.
#pragma once

#include "platform/afx/object.h"
#include "platform/ui/controls.h"
#include "platform/ui/owner_draw.h"

class CFont;

class CSelfdrawButton : public CButton {
  DECLARE_DYNCREATE(CSelfdrawButton)

 public:
  CSelfdrawButton();
  ~CSelfdrawButton() override;

  // Reads the window text as the caption; the group's selected id belongs to the dialog. A null
  // font leaves the DC's own.
  void SetGroup(int* pSelectedId, CFont* pFont);
  // The focused button takes the group's selection and the one it takes it from is redrawn.
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  CString m_strCaption;
  int m_bDrawnSelected;
  int* m_pSelectedId;
  CFont* m_pFont;

 private:
  bool m_bDrawn = false;
};

// The tab face in the item rectangle: frame, caption, bevels and, selected, the open lower edge.
void DrawTabFace(CDC* pDC, const CRect& rcItem, const CString& caption, bool selected, CFont* pFont);
