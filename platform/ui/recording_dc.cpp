/*
 * Turns drawing calls into DrawRecord entries instead of pixels, so a caller can examine what was
 * drawn. Drawing methods map coordinates with ToDevice, let Make stamp the current font and
 * background state on a record, and append it to m_records. Text is measured and broken by the
 * helpers below with fixed widths, so measuring and drawing agree whatever font is selected.
 * Records pile up in drawing order until Clear.
 */
#include "platform/ui/recording_dc.h"

#include <cstring>

#include "platform/ui/icon_p.h"

namespace {

constexpr int kNarrow = 6;
constexpr int kWide = 12;
constexpr int kLine = 12;

// A negative count means the text ends at its null byte; a null pointer counts as empty whatever n
// says.
int Count(LPCSTR s, int n) { return s == nullptr ? 0 : n < 0 ? static_cast<int>(std::strlen(s)) : n; }

// Byte length of the character at s[i].
int CharLen(LPCSTR s, int i, int n) {
  // Both bytes have to lie within n and in the GBK ranges. A lead byte cut off at the end counts
  // as one narrow character, and nothing past n is read.
  return i + 1 < n && IsGbkLeadByte(static_cast<BYTE>(s[i])) && IsGbkTrailByte(static_cast<BYTE>(s[i + 1])) ? 2 : 1;
}

// Two letters and one double-byte character give 6 + 6 + 12 = 24.
int Width(LPCSTR s, int n) {
  int w = 0;
  for (int i = 0; i < n;) {
    int len = CharLen(s, i, n);
    w += len == 2 ? kWide : kNarrow;
    i += len;
  }
  return w;
}

// Splits text into lines at '\n' and, when maxWidth > 0, before what would pass maxWidth.
std::vector<CString> Lines(LPCSTR s, int n, bool singleLine, int maxWidth) {
  std::vector<CString> lines;
  // Line ends are dropped without a space in their place: "a\r\nb" becomes "ab".
  if (singleLine) {
    CString one;
    for (int i = 0; i < n; ++i) if (s[i] != '\r' && s[i] != '\n') one += s[i];
    lines.push_back(one);
    return lines;
  }
  CString line;
  int width = 0;
  int lastSpace = -1;  // byte index in line after which a break may go
  for (int i = 0; i < n;) {
    if (s[i] == '\r') { ++i; continue; }
    if (s[i] == '\n') {
      lines.push_back(line);
      line.Empty();
      width = 0;
      lastSpace = -1;
      ++i;
      continue;
    }
    int len = CharLen(s, i, n);
    int w = len == 2 ? kWide : kNarrow;
    // With maxWidth 30, "ab cde" reaches 30 at 'd'; 'e' would pass it, so "ab" is pushed and "cd"
    // starts the next line. The test for an empty line lets a character wider than maxWidth stand
    // alone, with no empty line before it.
    if (maxWidth > 0 && width + w > maxWidth && !line.IsEmpty()) {
      // A double-byte character may start a line anywhere, so no earlier space is looked for; a
      // word without a space before it is cut where it is.
      if (len == 2 || lastSpace < 0) {
        lines.push_back(line);
        line.Empty();
        width = 0;
      } else {
        lines.push_back(line.Left(lastSpace));
        line = line.Mid(lastSpace + 1);
        width = Width(line, line.GetLength());
      }
      lastSpace = -1;
      if (s[i] == ' ') { ++i; continue; }
    }
    if (s[i] == ' ') lastSpace = line.GetLength();
    line += CString(s + i, len);
    width += w;
    i += len;
  }
  // Pushed even when empty, so empty text makes one line and "a\n" makes two.
  lines.push_back(line);
  return lines;
}

}  // namespace

// The caller passes the colour that fits the shape, and fills in points, text and format
// afterwards where they apply.
DrawRecord CRecordingDC::Make(DrawOp op, const CRect& rect, COLORREF color) const {
  LOGFONT lf = m_state.font.m_logFont;
  // A face name that fills the whole array has no null byte, and making a CString from it would
  // read past the end.
  lf.lfFaceName[LF_FACESIZE - 1] = '\0';
  return DrawRecord{op, rect, {}, CString(), color, m_state.bkColor, m_state.bkMode, m_state.rop2, 0,
                    CString(lf.lfFaceName), lf.lfHeight, lf.lfWeight};
}

BOOL CRecordingDC::LineTo(int x, int y) {
  DrawRecord r = Make(DrawOp::kLine, CRect(), m_state.pen.m_crColor);
  r.points = {ToDevice(m_state.pos.x, m_state.pos.y), ToDevice(x, y)};
  m_records.push_back(r);
  // The position stays in logical units, so the next LineTo maps it with the mapping in force
  // then.
  m_state.pos = CPoint(x, y);
  return TRUE;
}

BOOL CRecordingDC::Polyline(const POINT* lpPoints, int nCount) {
  if (lpPoints == nullptr || nCount < 2) return FALSE;
  DrawRecord r = Make(DrawOp::kPolyline, CRect(), m_state.pen.m_crColor);
  for (int i = 0; i < nCount; ++i) r.points.push_back(ToDevice(lpPoints[i].x, lpPoints[i].y));
  m_records.push_back(r);
  return TRUE;
}

// Recorded in the brush colour, unlike Rectangle and Ellipse, which record the pen's. The closing
// edge is not added as a point.
BOOL CRecordingDC::Polygon(const POINT* lpPoints, int nCount) {
  if (lpPoints == nullptr || nCount < 2) return FALSE;
  DrawRecord r = Make(DrawOp::kPolygon, CRect(), m_state.brush.m_crColor);
  for (int i = 0; i < nCount; ++i) r.points.push_back(ToDevice(lpPoints[i].x, lpPoints[i].y));
  m_records.push_back(r);
  return TRUE;
}

BOOL CRecordingDC::Rectangle(int x1, int y1, int x2, int y2) {
  m_records.push_back(Make(DrawOp::kRectangle, ToDevice(CRect(x1, y1, x2, y2)), m_state.pen.m_crColor));
  return TRUE;
}

BOOL CRecordingDC::Ellipse(int x1, int y1, int x2, int y2) {
  m_records.push_back(Make(DrawOp::kEllipse, ToDevice(CRect(x1, y1, x2, y2)), m_state.pen.m_crColor));
  return TRUE;
}

void CRecordingDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  // The background colour stays changed for later calls, even when the rectangle is null, and
  // comes first so that the record carries it too.
  SetBkColor(clr);
  if (lpRect) m_records.push_back(Make(DrawOp::kFillRect, ToDevice(*lpRect), clr));
}

void CRecordingDC::FillSolidRects(const RECT* lpRects, int nCount, COLORREF clr) {
  SetBkColor(clr);
  for (int i = 0; lpRects != nullptr && i < nCount; ++i) m_records.push_back(Make(DrawOp::kFillRect, ToDevice(lpRects[i]), clr));
}

void CRecordingDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
  if (lpRect && pBrush) m_records.push_back(Make(DrawOp::kFillRect, ToDevice(*lpRect), pBrush->m_crColor));
}

void CRecordingDC::FrameRect(LPCRECT lpRect, CBrush* pBrush) {
  if (lpRect && pBrush) m_records.push_back(Make(DrawOp::kFrameRect, ToDevice(*lpRect), pBrush->m_crColor));
}

void CRecordingDC::DrawFocusRect(LPCRECT lpRect) {
  if (lpRect) m_records.push_back(Make(DrawOp::kFocusRect, ToDevice(*lpRect), 0));
}

COLORREF CRecordingDC::SetPixel(int x, int y, COLORREF crColor) {
  CPoint d = ToDevice(x, y);
  // One device unit wide and high, however the mapping scales.
  m_records.push_back(Make(DrawOp::kPixel, CRect(d.x, d.y, d.x + 1, d.y + 1), crColor));
  return crColor;
}

void CRecordingDC::SetPixels(const POINT* lpPoints, int nCount, COLORREF crColor) {
  for (int i = 0; lpPoints != nullptr && i < nCount; ++i) SetPixel(lpPoints[i].x, lpPoints[i].y, crColor);
}

COLORREF CRecordingDC::GetPixel(int, int) const { return CLR_INVALID; }

BOOL CRecordingDC::TextOut(int x, int y, LPCSTR lpszString, int nCount) {
  // The count is resolved here, so a negative one becomes the real length before the cast to UINT.
  return ExtTextOut(x, y, 0, nullptr, lpszString, static_cast<UINT>(Count(lpszString, nCount)), nullptr);
}

BOOL CRecordingDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCSTR lpszString, UINT nCount, const int*) {
  int n = Count(lpszString, static_cast<int>(nCount));
  // The background is recorded before the text and also when there is no text, so an opaque call
  // with an empty string is a plain fill. The text box that follows is not clipped to lpRect.
  if ((nOptions & ETO_OPAQUE) && lpRect) m_records.push_back(Make(DrawOp::kFillRect, ToDevice(*lpRect), m_state.bkColor));
  if (n == 0) return TRUE;
  DrawRecord r = Make(DrawOp::kText, ToDevice(CRect(x, y, x + Width(lpszString, n), y + kLine)), m_state.textColor);
  r.text = CString(lpszString, n);
  r.format = nOptions;
  m_records.push_back(r);
  return TRUE;
}

int CRecordingDC::DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
  if (lpRect == nullptr) return 0;
  int n = Count(lpszString, nCount);
  CRect box(*lpRect);
  bool single = (nFormat & DT_SINGLELINE) != 0;
  // Lines takes 0 as no wrapping, so a box without width passes 1 and still wraps.
  int maxWidth = !single && (nFormat & DT_WORDBREAK) ? std::max(box.Width(), 1) : 0;
  std::vector<CString> lines = Lines(lpszString, n, single, maxWidth);
  int height = static_cast<int>(lines.size()) * kLine;
  // Measures only: nothing is recorded, and left and top stay. Lines "ab" and "cde" at left 10,
  // top 5 set right to 28 and bottom to 29.
  if (nFormat & DT_CALCRECT) {
    int widest = 0;
    for (const CString& l : lines) widest = std::max(widest, Width(l, l.GetLength()));
    lpRect->right = lpRect->left + widest;
    lpRect->bottom = lpRect->top + height;
    return height;
  }
  int top = box.top;
  // Vertical placement applies to single-line text only: in a box 20 high the line starts 4 below
  // the top.
  if (single && (nFormat & DT_VCENTER)) top = box.top + (box.Height() - kLine) / 2;
  else if (single && (nFormat & DT_BOTTOM)) top = box.bottom - kLine;
  for (const CString& l : lines) {
    int w = Width(l, l.GetLength());
    // DT_CENTER wins over DT_RIGHT when both are set. Text wider than the box starts left of it in
    // either case.
    int left = (nFormat & DT_CENTER) ? box.left + (box.Width() - w) / 2 : (nFormat & DT_RIGHT) ? box.right - w : box.left;
    // An empty line leaves no record but still moves the next line down.
    if (!l.IsEmpty()) {
      DrawRecord r = Make(DrawOp::kText, ToDevice(CRect(left, top, left + w, top + kLine)), m_state.textColor);
      r.text = l;
      r.format = nFormat;
      m_records.push_back(r);
    }
    top += kLine;
  }
  return height;
}

CSize CRecordingDC::GetTextExtent(LPCSTR lpszString, int nCount) const {
  return CSize(Width(lpszString, Count(lpszString, nCount)), kLine);
}

BOOL CRecordingDC::GetTextMetrics(LPTEXTMETRIC lpMetrics) const {
  if (lpMetrics == nullptr) return FALSE;
  *lpMetrics = TEXTMETRIC{kLine, 10, 2, 0, 0, kNarrow, kWide, m_state.font.m_logFont.lfWeight};
  return TRUE;
}

// The source DC and its offset are ignored, so the record shows where a copy went and with which
// operation, not what was copied.
BOOL CRecordingDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC*, int, int, DWORD dwRop) {
  DrawRecord r = Make(DrawOp::kBitBlt, ToDevice(CRect(x, y, x + nWidth, y + nHeight)), 0);
  r.format = dwRop;
  m_records.push_back(r);
  return TRUE;
}

BOOL CRecordingDC::DrawIcon(int x, int y, HICON hIcon) {
  if (hIcon == nullptr) return FALSE;
  const QSize size = hIcon->pixmap.size();
  DrawRecord r = Make(DrawOp::kIcon, ToDevice(CRect(x, y, x + size.width(), y + size.height())), 0);
  r.format = hIcon->id;
  m_records.push_back(r);
  return TRUE;
}

BOOL CRecordingDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) {
  DrawRecord r = Make(DrawOp::kPatBlt, ToDevice(CRect(x, y, x + nWidth, y + nHeight)), m_state.brush.m_crColor);
  r.format = dwRop;
  m_records.push_back(r);
  return TRUE;
}

// No bitmap is selected, so there is no previous one to hand back, and callers have to cope with
// null.
CBitmap* CRecordingDC::SelectObject(CBitmap*) { return nullptr; }

std::vector<DrawRecord> CRecordingDC::Find(DrawOp op) const {
  std::vector<DrawRecord> out;
  for (const DrawRecord& r : m_records) if (r.op == op) out.push_back(r);
  return out;
}

// A DrawText that wrapped gives one entry per line, so "ab cde" broken at its space appears as
// "ab" and "cde".
std::vector<CString> CRecordingDC::Texts() const {
  std::vector<CString> out;
  for (const DrawRecord& r : m_records) if (r.op == DrawOp::kText) out.push_back(r.text);
  return out;
}
