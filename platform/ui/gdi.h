// Drawing objects selected into a CDC: pens, brushes, fonts, bitmaps and rectangular regions.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/geometry.h"

#include <memory>

class CDC;
struct DrawSurface;

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;  // drawn solid: a 1-pixel frame lies inside its rectangle anyway

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;

constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// Stock objects for CDC::SelectStockObject.
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE GB2312_CHARSET = 134;
constexpr int LF_FACESIZE = 32;

struct LOGFONT {
  LONG lfHeight;  // negative: character height in pixels; positive: cell height, taken as pixels
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];  // GBK
};
using LPLOGFONT = LOGFONT*;

struct TEXTMETRIC {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
};
using LPTEXTMETRIC = TEXTMETRIC*;

class CGdiObject {
 public:
  virtual ~CGdiObject() = default;
  // FALSE once the object holds nothing (as after DeleteObject).
  BOOL IsCreated() const { return m_bCreated; }
  BOOL DeleteObject();

 protected:
  BOOL m_bCreated = FALSE;
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
  BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);

  int m_nStyle = PS_SOLID;
  int m_nWidth = 1;  // 0 draws one pixel wide, as 1 does
  COLORREF m_crColor = 0;
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
  CBrush(int nIndex, COLORREF crColor) { CreateHatchBrush(nIndex, crColor); }
  BOOL CreateSolidBrush(COLORREF crColor);
  BOOL CreateHatchBrush(int nIndex, COLORREF crColor);

  UINT m_nStyle = BS_SOLID;
  int m_nHatch = 0;
  COLORREF m_crColor = 0xFFFFFF;
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
  BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                  BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                  BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename);
  // nPointSize in tenths of a point, at 96 pixels per inch.
  BOOL CreatePointFont(int nPointSize, LPCSTR lpszFaceName);
  int GetLogFont(LOGFONT* pLogFont) const;

  LOGFONT m_logFont{};
};

// An RGB32 picture for memory DCs; its pixels start black.
class CBitmap : public CGdiObject {
 public:
  CBitmap();
  ~CBitmap() override;
  BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
  CSize GetBitmapDimension() const;
  // Writes the picture as a PNG file; FALSE when there is none or the file cannot be written.
  BOOL SaveAsPng(LPCSTR lpszPath) const;

  std::shared_ptr<DrawSurface> m_surface;
};

// A clipping region; only rectangles are needed.
class CRgn : public CGdiObject {
 public:
  BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
  BOOL CreateRectRgnIndirect(LPCRECT lpRect);

  CRect m_rect;
};
