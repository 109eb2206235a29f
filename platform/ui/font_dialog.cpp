/*
 * Shows Qt's font chooser for a Windows LOGFONT and turns the answer back into one. The
 * constructor fills m_lf, DoModal works on a copy of it through the answerer or QFontDialog, and
 * only an accepted copy is written back. The getters read m_lf, so before DoModal they describe
 * the initial font.
 */
#include "platform/ui/font_dialog.h"

#include "platform/ui/dc_p.h"
#include "platform/ui/gbk_p.h"
#include "platform/ui/wnd_p.h"

#include <QFontDialog>

#include <cstring>

namespace {

LOGFONT DialogLogFont() {
  LOGFONT lf{};
  lf.lfHeight = -12;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = GB2312_CHARSET;
  std::strcpy(lf.lfFaceName, "宋体");
  return lf;
}

// The LOGFONT of a chosen Qt font; the families the program's own faces map to get those names
// back, so that a font survives a round trip through the dialog unchanged.
LOGFONT FromQFont(const QFont& font, const LOGFONT& before) {
  LOGFONT lf = before;
  // A QFont sized in points reports pixelSize() as -1, so the pixels come from the points at 96
  // per inch: 9 points give 12 pixels and lfHeight -12.
  int pixels = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96.0 / 72.0);
  lf.lfHeight = -pixels;
  lf.lfWidth = 0;
  lf.lfWeight = font.bold() ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = font.italic() ? 1 : 0;
  lf.lfUnderline = font.underline() ? 1 : 0;
  lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
  QString family = font.family();
  CString face = family == QLatin1String("WenQuanYi Micro Hei") ? CString("宋体")
                 : family == QLatin1String("AR PL UKai CN")     ? CString("楷体")
                                                                 : QStringToGbk(family);
  // Zeroed first, so that a shorter name leaves no tail of the previous face.
  std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
  size_t n = GbkSafeLength(face, LF_FACESIZE - 1);
  std::memcpy(lf.lfFaceName, static_cast<LPCSTR>(face), n);
  return lf;
}

}  // namespace

IMPLEMENT_DYNAMIC(CFontDialog, CDialog)

CFontDialog::CFontDialog(const LOGFONT* lplfInitial, DWORD dwFlags, CDC*, CWnd* pParentWnd) : CDialog(0, pParentWnd) {
  m_lf = lplfInitial ? *lplfInitial : DialogLogFont();
  m_cf = CHOOSEFONT{sizeof(CHOOSEFONT), 0, &m_lf, 0, dwFlags | (lplfInitial ? CF_INITTOLOGFONTSTRUCT : 0), 0};
}

INT_PTR CFontDialog::DoModal() {
  LOGFONT chosen = m_lf;
  int result = IDCANCEL;
  if (HasAnswerer()) {
    AnswerRequest request{AnswerKind::kFont, CString(), CString(), 0, this, nullptr, nullptr};
    request.logFont = &chosen;
    result = Ask(request) == IDOK ? IDOK : IDCANCEL;
  } else {
    bool ok = false;
    QFont font = QFontDialog::getFont(&ok, ToQFont(m_lf), WidgetOf(m_pParentWnd));
    if (ok) {
      chosen = FromQFont(font, m_lf);
      // Without CF_EFFECTS the dialog offers no effects: the font keeps the ones it had.
      if (!(m_cf.Flags & CF_EFFECTS)) {
        chosen.lfUnderline = m_lf.lfUnderline;
        chosen.lfStrikeOut = m_lf.lfStrikeOut;
      }
      result = IDOK;
    }
  }
  if (result == IDOK) {
    m_lf = chosen;
    // Set after m_lf, because GetSize reads it.
    m_cf.iPointSize = GetSize();
  }
  return result;
}

void CFontDialog::GetCurrentFont(LPLOGFONT lplf) const {
  if (lplf) *lplf = m_lf;
}

CString CFontDialog::GetFaceName() const {
  // One byte longer than lfFaceName, so that a name filling the whole field still ends in a zero.
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, m_lf.lfFaceName, LF_FACESIZE);
  return CString(face);
}

int CFontDialog::GetSize() const {
  int pixels = m_lf.lfHeight < 0 ? -m_lf.lfHeight : m_lf.lfHeight;
  // Height -12 gives 12 * 720 / 96 = 90, that is 9 points; the division drops fractions, so -13
  // gives 97.
  return pixels * 720 / 96;
}
