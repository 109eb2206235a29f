// A CDC that records what is drawn, where, in which colour and font, with fixed text metrics.
#pragma once

#include "platform/ui/dc.h"

#include <vector>

enum class DrawOp { kLine, kPolyline, kPolygon, kRectangle, kEllipse, kFillRect, kFrameRect, kFocusRect, kPixel, kText, kBitBlt, kPatBlt, kIcon };

struct DrawRecord {
  DrawOp op;
  CRect rect;                  // the shape's rectangle; for text the box the text occupies
  std::vector<CPoint> points;  // lines and polygons
  CString text;
  COLORREF color;    // pen for lines and outlines, brush or fill colour, text colour for text
  COLORREF bkColor;  // background colour at the time of the call
  int bkMode;
  int rop2;
  UINT format;       // DT_ flags, ETO_ options, the raster operation of BitBlt and PatBlt, an icon's resource
  CString fontFace;
  LONG fontHeight;
  LONG fontWeight;
};

// Shapes and text boxes are recorded where the DC's mapping puts them, in device units; text
// metrics stay logical. Text metrics are fixed: a single-byte character is 6 pixels wide, a double-byte one 12, every
// line 12 high (ascent 10, descent 2). DrawText breaks lines at '\n' and, with DT_WORDBREAK, before
// a word or a double-byte character that would pass the right edge. GetPixel answers CLR_INVALID.
class CRecordingDC : public CDC {
 public:
  BOOL LineTo(int x, int y) override;
  BOOL Polyline(const POINT* lpPoints, int nCount) override;
  BOOL Polygon(const POINT* lpPoints, int nCount) override;
  BOOL Rectangle(int x1, int y1, int x2, int y2) override;
  BOOL Ellipse(int x1, int y1, int x2, int y2) override;
  void FillSolidRect(LPCRECT lpRect, COLORREF clr) override;
  // One fill record per rectangle.
  void FillSolidRects(const RECT* lpRects, int nCount, COLORREF clr) override;
  void FillRect(LPCRECT lpRect, CBrush* pBrush) override;
  void FrameRect(LPCRECT lpRect, CBrush* pBrush) override;
  void DrawFocusRect(LPCRECT lpRect) override;
  COLORREF SetPixel(int x, int y, COLORREF crColor) override;
  // One pixel record per point.
  void SetPixels(const POINT* lpPoints, int nCount, COLORREF crColor) override;
  COLORREF GetPixel(int x, int y) const override;
  BOOL TextOut(int x, int y, LPCSTR lpszString, int nCount) override;
  BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCSTR lpszString, UINT nCount,
                  const int* lpDxWidths) override;
  int DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) override;
  CSize GetTextExtent(LPCSTR lpszString, int nCount) const override;
  BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const override;
  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) override;
  BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) override;
  BOOL DrawIcon(int x, int y, HICON hIcon) override;
  CBitmap* SelectObject(CBitmap* pBitmap) override;
  using CDC::DrawText;
  using CDC::Ellipse;
  using CDC::ExtTextOut;
  using CDC::FillSolidRect;
  using CDC::GetTextExtent;
  using CDC::LineTo;
  using CDC::Rectangle;
  using CDC::SelectObject;
  using CDC::TextOut;

  // The records of one kind, in drawing order; the texts drawn, in order.
  std::vector<DrawRecord> Find(DrawOp op) const;
  std::vector<CString> Texts() const;
  void Clear() { m_records.clear(); }

  std::vector<DrawRecord> m_records;

 private:
  DrawRecord Make(DrawOp op, const CRect& rect, COLORREF color) const;
};
