// CDrawToolSetDlg: which drawing tools stay in use after a drawing; CDrawTextDlg: a text note's
// text, font size and colour.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

class CDrawToolSetDlg : public CDialog {
 public:
  explicit CDrawToolSetDlg(CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;
  // Box i sets bit 1 << i of the stay flags (g_bDrawToolBar).
  void OnOK() override;
};

constexpr int DRAW_TEXT_SIZE_MIN = 1;
constexpr int DRAW_TEXT_SIZE_MAX = 100;

class CDrawTextDlg : public CDialog {
 public:
  CDrawTextDlg(const char* text, int size, COLORREF colour, CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;
  // Refuses a font size outside 1..100 and stays open.
  void OnOK() override;

  CString m_strText;
  int m_nSize;
  COLORREF m_colour;

 protected:
  void OnColour();
  // A negative step of the spin raises the size, a positive one lowers it.
  void OnSpin(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};

// Opens the note dialog over the view: TRUE on OK, with the text, colour and size.
class CBasePageView;
BOOL EditDrawingText(CBasePageView* view, CString* text, COLORREF* colour, int* size);
void ShowDrawToolSettings(CBasePageView* view);
