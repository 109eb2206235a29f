/*
 * Describes drawing objects as plain data: a Create call stores its arguments in public fields and
 * sets m_bCreated, and no Qt pen, brush or font is made here. Only CBitmap owns something heavier,
 * a shared DrawSurface whose image it measures and saves. The other font calls end in
 * CreateFontIndirect and the indirect region call in CreateRectRgn, so what those two enforce
 * holds for the rest. Refused arguments leave the object as it was.
 */
#include "platform/ui/gdi.h"

#include "platform/ui/dc.h"
#include "platform/ui/dc_p.h"
#include "platform/ui/gbk_p.h"

#include <cstring>

// Only the flag changes, so the fields keep their last values; a second call returns FALSE.
BOOL CGdiObject::DeleteObject() {
  BOOL was = m_bCreated;
  m_bCreated = FALSE;
  return was;
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
  m_nStyle = nPenStyle;
  m_nWidth = nWidth < 0 ? 0 : nWidth;
  m_crColor = crColor;
  m_bCreated = TRUE;
  return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
  m_nStyle = BS_SOLID;
  m_crColor = crColor;
  m_bCreated = TRUE;
  return TRUE;
}

BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF crColor) {
  if (nIndex < HS_HORIZONTAL || nIndex > HS_DIAGCROSS) return FALSE;
  m_nStyle = BS_HATCHED;
  m_nHatch = nIndex;
  m_crColor = crColor;
  m_bCreated = TRUE;
  return TRUE;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) {
  if (lpLogFont == nullptr) return FALSE;
  m_logFont = *lpLogFont;
  // The caller's array may be full with no terminator; cutting at byte 31 keeps the stored name a
  // C string.
  m_logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
  m_bCreated = TRUE;
  return TRUE;
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename) {
  LOGFONT lf{};
  lf.lfHeight = nHeight;
  lf.lfWidth = nWidth;
  lf.lfEscapement = nEscapement;
  lf.lfOrientation = nOrientation;
  lf.lfWeight = nWeight;
  lf.lfItalic = bItalic;
  lf.lfUnderline = bUnderline;
  lf.lfStrikeOut = cStrikeOut;
  lf.lfCharSet = nCharSet;
  lf.lfOutPrecision = nOutPrecision;
  lf.lfClipPrecision = nClipPrecision;
  lf.lfQuality = nQuality;
  lf.lfPitchAndFamily = nPitchAndFamily;
  // lf starts zeroed and at most 31 bytes are copied, so a longer name still ends in a NUL.
  if (lpszFacename) std::strncpy(lf.lfFaceName, lpszFacename, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName) {
  LOGFONT lf{};
  // Tenths of a point to pixels, rounded by adding half the divisor: 90 (9 points) gives 9000 /
  // 720 = 12, stored as -12.
  lf.lfHeight = -((nPointSize * 96 + 360) / 720);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  if (lpszFaceName) std::strncpy(lf.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* pLogFont) const {
  if (pLogFont == nullptr || !m_bCreated) return 0;
  *pLogFont = m_logFont;
  return static_cast<int>(sizeof(LOGFONT));
}

CBitmap::CBitmap() = default;
CBitmap::~CBitmap() = default;

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int nWidth, int nHeight) {
  if (nWidth <= 0 || nHeight <= 0 || nWidth > 16384 || nHeight > 16384) return FALSE;
  m_surface = std::make_shared<DrawSurface>(QSize(nWidth, nHeight));
  m_bCreated = TRUE;
  return TRUE;
}

CSize CBitmap::GetBitmapDimension() const {
  if (!m_surface) return CSize();
  return CSize(m_surface->image.width(), m_surface->image.height());
}

BOOL CBitmap::SaveAsPng(LPCSTR lpszPath) const {
  if (!m_surface || lpszPath == nullptr) return FALSE;
  m_surface->EndPainting();
  return m_surface->image.save(GbkToQString(lpszPath), "PNG") ? TRUE : FALSE;
}

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) {
  m_rect.SetRect(x1, y1, x2, y2);
  // Corners may come in any order: (10, 8, 2, 4) is stored as (2, 4, 10, 8).
  m_rect.NormalizeRect();
  m_bCreated = TRUE;
  return TRUE;
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect) {
  if (lpRect == nullptr) return FALSE;
  return CreateRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}
