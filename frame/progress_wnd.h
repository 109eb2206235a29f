// CProgressWnd: the small modeless window with a bar that the login dialog shows during a speed test.
#pragma once

#include "platform/ui/dialog.h"

class CProgressWnd : public CDialog {
 public:
  // Creates and shows the window with the text as its caption; the owner destroys and deletes it.
  CProgressWnd(const char* text, CWnd* pParent);
  BOOL OnInitDialog() override;
  // 0.0 to 1.0; repaints the bar.
  void SetFraction(float fraction);

  CString m_strText;
  float m_fFraction = 0;

 protected:
  void OnPaint();
  void OnHide() { ShowWindow(SW_HIDE); }
  // The bar control's rectangle in client coordinates.
  CRect BarRect() const;

  DECLARE_MESSAGE_MAP()
};
