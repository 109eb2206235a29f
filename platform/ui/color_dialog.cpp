/*
 * Chooses a colour through the answerer when one is set, and otherwise through Qt's colour dialog;
 * the result is left in m_cc.rgbResult.
 */
#include "platform/ui/color_dialog.h"

#include <QColorDialog>

#include "platform/ui/answerer.h"
#include "platform/ui/wnd_p.h"

IMPLEMENT_DYNAMIC(CColorDialog, CDialog)

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : CDialog(0u, pParentWnd) {
  m_cc.lStructSize = sizeof m_cc;
  // Only the three colour bytes are kept.
  m_cc.rgbResult = clrInit & 0xFFFFFF;
  m_cc.Flags = dwFlags | CC_RGBINIT;
}

INT_PTR CColorDialog::DoModal() {
  const COLORREF initial = m_cc.rgbResult;
  if (HasAnswerer()) {
    AnswerRequest request{AnswerKind::kDialog, CString(), CString("颜色"), 0, this, nullptr, nullptr};
    if (Ask(request) == IDOK) return IDOK;
    // The answerer may have changed the colour before refusing, so the old one is put back.
    m_cc.rgbResult = initial;
    return IDCANCEL;
  }
  // A COLORREF holds red in its lowest byte, then green, then blue: 0x0000FF is pure red.
  const QColor start(static_cast<int>(initial & 0xFF), static_cast<int>((initial >> 8) & 0xFF),
                     static_cast<int>((initial >> 16) & 0xFF));
  const QColor chosen = QColorDialog::getColor(start, WidgetOf(m_pParentWnd));
  if (!chosen.isValid()) return IDCANCEL;
  m_cc.rgbResult = static_cast<COLORREF>(chosen.red()) | (static_cast<COLORREF>(chosen.green()) << 8) |
                   (static_cast<COLORREF>(chosen.blue()) << 16);
  return IDOK;
}
