/*
 * Shows a fraction as a blue bar, drawn by OnPaint over the place of a control in the dialog
 * template.
 */
#include "frame/progress_wnd.h"

#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "res/login_ids.h"

BEGIN_MESSAGE_MAP(CProgressWnd, CDialog)
  ON_WM_PAINT()
  ON_BN_CLICKED(IDC_PROGRESS_WND_HIDE, OnHide)
END_MESSAGE_MAP()

CProgressWnd::CProgressWnd(const char* text, CWnd* pParent) : CDialog(IDD_PROGRESS_WND, pParent), m_strText(text) {
  // Create runs OnInitDialog, which reads m_strText, so the text is set in the initializer list
  // first.
  if (Create(IDD_PROGRESS_WND, pParent)) ShowWindow(SW_SHOW);
}

BOOL CProgressWnd::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_strText);
  return TRUE;
}

void CProgressWnd::SetFraction(float fraction) {
  m_fFraction = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
  CRect bar = BarRect();
  InvalidateRect(&bar, FALSE);
  // Paints at once, without waiting for the caller to return to the message loop.
  UpdateWindow();
}

CRect CProgressWnd::BarRect() const {
  CRect r;
  if (CWnd* bar = GetDlgItem(IDC_PROGRESS_WND_BAR)) {
    bar->GetWindowRect(&r);
    ScreenToClient(&r);
  }
  return r;
}

void CProgressWnd::OnPaint() {
  CPaintDC dc(this);
  CRect r = BarRect();
  if (r.IsRectEmpty()) return;
  dc.Rectangle(&r);
  CRect filled = r;
  // A fraction of 0.25 on a bar 200 wide fills 50 pixels.
  filled.right = r.left + static_cast<int>(m_fFraction * static_cast<float>(r.Width()));
  CBrush blue(RGB(0, 0, 255));
  if (filled.right > filled.left) dc.FillRect(&filled, &blue);
}
