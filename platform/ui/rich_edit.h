// CRichEditCtrl: a multi-line text whose selection can take a text colour, kept while disabled.
#pragma once

#include "platform/ui/controls.h"

constexpr DWORD CFM_COLOR = 0x40000000;
constexpr DWORD CFE_AUTOCOLOR = 0x40000000;
constexpr DWORD ENM_MOUSEEVENTS = 0x00020000;

struct CHARFORMAT {
  UINT cbSize;
  DWORD dwMask;     // CFM_COLOR: crTextColor applies
  DWORD dwEffects;  // CFE_AUTOCOLOR: the control's own text colour instead
  LONG yHeight;
  LONG yOffset;
  COLORREF crTextColor;
  BYTE bCharSet;
  BYTE bPitchAndFamily;
  char szFaceName[32];
};

class CRichEditCtrl : public CWnd {
 public:
  using CWnd::Create;
  // The window text is always plain text (CR LF between lines), never markup.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // Byte positions of the GBK text; (0, -1) selects all.
  void SetSel(long nStartChar, long nEndChar);
  void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE);
  // The selection's byte positions.
  void GetSel(long& nStartChar, long& nEndChar) const;
  // Whether the text was changed since the flag was last cleared (typing and ReplaceSel set it).
  BOOL GetModify() const;
  void SetModify(BOOL bModified = TRUE);
  void Cut();
  void Copy();
  void Paste();
  void Undo();
  // The selection's colour, which text typed or replaced into it then takes.
  BOOL SetSelectionCharFormat(CHARFORMAT& cf);
  // The colour of the character at byte position nChar; CLR_INVALID past the end.
  COLORREF GetCharColor(long nChar) const;
  COLORREF SetBackgroundColor(BOOL bSysColor, COLORREF cr);
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
  // ENM_MOUSEEVENTS: a right click reaches the control's own WM_RBUTTONUP in place of the standard
  // edit menu. Returns the mask before.
  DWORD SetEventMask(DWORD dwEventMask);
  // Line breaking: a line width of 0 wraps at the window's width, any other breaks lines only at
  // their ends (the device is not used).
  BOOL SetTargetDevice(CDC* pDC, long lLineWidth);
  // Whether lines wrap at the window's width.
  BOOL WrapsAtWidth() const;

 private:
  DWORD m_dwEventMask = 0;
};
