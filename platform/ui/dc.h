// CDC: drawing on a window's persistent back store or a memory bitmap, with the GDI state rules.
#pragma once

#include "platform/ui/gdi.h"
#include "platform/ui/icon.h"

#include <memory>
#include <vector>

class CWnd;

// Raster operations of SetROP2; they apply to lines and to the insides of Rectangle, Ellipse and
// Polygon, never to text, FillRect, FillSolidRect, FrameRect or SetPixel.
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;  // with DT_SINGLELINE
constexpr UINT DT_BOTTOM = 0x0008;   // with DT_SINGLELINE
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;  // '&' is never a prefix here

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// DrawEdge: the outer and inner borders, the sides drawn and what else is done.
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_MIDDLE = 0x0800;  // fills the inside with the button face
constexpr UINT BF_ADJUST = 0x2000;  // leaves the inside in the rectangle

// DrawFrameControl: the kind of control and its state.
constexpr UINT DFC_BUTTON = 4;
constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_BUTTONPUSH = 0x0010;
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;
constexpr UINT DFCS_CHECKED = 0x0400;

// Mapping modes: MM_TEXT maps one logical unit to one pixel; MM_ANISOTROPIC scales by the
// viewport extent over the window extent on each axis.
constexpr int MM_TEXT = 1;
constexpr int MM_ANISOTROPIC = 8;

constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int ERROR = 0;

// The drawing state every DC keeps; SaveDC pushes a copy.
struct DCState {
  CPen pen;
  CBrush brush;
  CFont font;
  CPen* pPenObj = nullptr;
  CBrush* pBrushObj = nullptr;
  CFont* pFontObj = nullptr;
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  CPoint pos;
  bool hasClip = false;
  CRect clip;  // device coordinates, valid when hasClip
  int mapMode = MM_TEXT;
  CPoint windowOrg;
  CPoint viewportOrg;
  CSize windowExt{1, 1};
  CSize viewportExt{1, 1};
  CPoint brushOrg;  // device coordinates
};

// Every drawing call is virtual, so drawing code written for CDC* runs on the recording DC too.
// A plain CDC is a memory DC once CreateCompatibleDC is called; CPaintDC and CClientDC draw on a
// window's back store, which the window copies to the screen.
constexpr int HORZSIZE = 4;  // millimetres
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

class CDC {
 public:
  CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  virtual ~CDC();

  // A memory DC on a 1 x 1 bitmap until a CBitmap is selected.
  virtual BOOL CreateCompatibleDC(CDC* pDC);
  virtual BOOL DeleteDC();

  // Each returns the object selected before (a stock object when none was selected by the caller).
  CPen* SelectObject(CPen* pPen);
  CBrush* SelectObject(CBrush* pBrush);
  CFont* SelectObject(CFont* pFont);
  virtual CBitmap* SelectObject(CBitmap* pBitmap);
  CGdiObject* SelectStockObject(int nIndex);
  CFont* GetCurrentFont() const { return m_state.pFontObj; }

  COLORREF SetTextColor(COLORREF crColor);
  COLORREF GetTextColor() const { return m_state.textColor; }
  COLORREF SetBkColor(COLORREF crColor);
  COLORREF GetBkColor() const { return m_state.bkColor; }
  int SetBkMode(int nBkMode);
  int GetBkMode() const { return m_state.bkMode; }
  int SetROP2(int nDrawMode);
  int GetROP2() const { return m_state.rop2; }

  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
  CPoint GetCurrentPosition() const { return m_state.pos; }
  // Draws from the current position up to, not including, (x, y), which becomes current.
  virtual BOOL LineTo(int x, int y);
  BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
  virtual BOOL Polyline(const POINT* lpPoints, int nCount);
  // Each run of counts[i] points is a polyline of its own in the current pen; FALSE, after the
  // runs before it, at a run of fewer than two points.
  virtual BOOL PolyPolyline(const POINT* lpPoints, const DWORD* lpCounts, int nRuns);
  virtual BOOL Polygon(const POINT* lpPoints, int nCount);
  // Pen outline on the outermost pixels, brush inside; right and bottom exclusive.
  virtual BOOL Rectangle(int x1, int y1, int x2, int y2);
  BOOL Rectangle(LPCRECT lpRect) { return Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
  virtual BOOL Ellipse(int x1, int y1, int x2, int y2);
  BOOL Ellipse(LPCRECT lpRect) { return Ellipse(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
  // Sets the background colour to clr, as MFC does.
  virtual void FillSolidRect(LPCRECT lpRect, COLORREF clr);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
  // Fills every rectangle in the colour with one painter set-up; the background colour becomes clr.
  virtual void FillSolidRects(const RECT* lpRects, int nCount, COLORREF clr);
  virtual void FillRect(LPCRECT lpRect, CBrush* pBrush);
  // A one-pixel border in the brush.
  virtual void FrameRect(LPCRECT lpRect, CBrush* pBrush);
  // Inverts a dotted border; drawing it twice removes it.
  virtual void DrawFocusRect(LPCRECT lpRect);
  virtual COLORREF SetPixel(int x, int y, COLORREF crColor);
  // Sets the pixel of every point in the colour, as SetPixel does for each, with one set-up.
  virtual void SetPixels(const POINT* lpPoints, int nCount, COLORREF crColor);
  virtual COLORREF GetPixel(int x, int y) const;
  // The icon's picture with its top-left corner at (x, y); its transparent pixels leave what is there.
  virtual BOOL DrawIcon(int x, int y, HICON hIcon);

  virtual BOOL TextOut(int x, int y, LPCSTR lpszString, int nCount);
  BOOL TextOut(int x, int y, const CString& str) { return TextOut(x, y, str, str.GetLength()); }
  virtual BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCSTR lpszString, UINT nCount,
                          const int* lpDxWidths);
  BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, const int* lpDxWidths) {
    return ExtTextOut(x, y, nOptions, lpRect, str, static_cast<UINT>(str.GetLength()), lpDxWidths);
  }
  // Returns the height of the text; DT_CALCRECT only measures, widening (single line) or
  // lengthening (several lines) lpRect.
  virtual int DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat);
  int DrawText(const CString& str, LPRECT lpRect, UINT nFormat) { return DrawText(str, str.GetLength(), lpRect, nFormat); }
  virtual CSize GetTextExtent(LPCSTR lpszString, int nCount) const;
  CSize GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }
  virtual BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const;
  // A DC draws for the primary screen: its logical dots per inch and its size in pixels and
  // millimetres; a printing DC answers for its printer's page.
  virtual int GetDeviceCaps(int nIndex) const;

  virtual BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
  // The selected brush (PATCOPY, PATINVERT), the inverse of what is there (DSTINVERT), black or white.
  virtual BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
  // A one-pixel frame: top and left in clrTopLeft, bottom and right in clrBottomRight.
  void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
  // Borders in the system colours of the classic look, one pixel per border; the background
  // colour is kept.
  BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags);
  // Push buttons and check boxes (DFC_BUTTON) in the whole rectangle; FALSE for other kinds.
  BOOL DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState);

  // Regions are rectangles here; SelectClipRgn(NULL) lifts the clip back to the window's own.
  int IntersectClipRect(int x1, int y1, int x2, int y2);
  int IntersectClipRect(LPCRECT lpRect) { return IntersectClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
  int SelectClipRgn(CRgn* pRgn);
  int GetClipBox(LPRECT lpRect) const;

  // Coordinates given to every drawing call are logical: device = (logical - window origin) x
  // viewport extent / window extent + viewport origin, rounded to the nearest pixel. Text heights
  // and pen widths above 0 scale with the extents; clip rectangles are kept in device units.
  int SetMapMode(int nMapMode);
  int GetMapMode() const { return m_state.mapMode; }
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
  CPoint GetWindowOrg() const { return m_state.windowOrg; }
  CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
  CPoint OffsetViewportOrg(int nWidth, int nHeight);
  CPoint GetViewportOrg() const { return m_state.viewportOrg; }
  // Extents count only in MM_ANISOTROPIC; a zero extent is refused (returns 0, 0).
  CSize SetWindowExt(int cx, int cy);
  CSize SetWindowExt(SIZE size) { return SetWindowExt(size.cx, size.cy); }
  CSize GetWindowExt() const { return m_state.windowExt; }
  CSize SetViewportExt(int cx, int cy);
  CSize SetViewportExt(SIZE size) { return SetViewportExt(size.cx, size.cy); }
  CSize GetViewportExt() const { return m_state.viewportExt; }
  void LPtoDP(LPPOINT lpPoints, int nCount = 1) const;
  void LPtoDP(LPRECT lpRect) const;
  void DPtoLP(LPPOINT lpPoints, int nCount = 1) const;
  void DPtoLP(LPRECT lpRect) const;
  // Where hatched brushes start their 8 x 8 pattern, in device units.
  CPoint SetBrushOrg(int x, int y);
  CPoint SetBrushOrg(POINT point) { return SetBrushOrg(point.x, point.y); }
  CPoint GetBrushOrg() const { return m_state.brushOrg; }

  // SaveDC returns the level; RestoreDC(-1) goes back one, RestoreDC(n) to the state saved as n.
  int SaveDC();
  BOOL RestoreDC(int nSavedDC);

  // TRUE for the DC of a print job or preview page.
  BOOL IsPrinting() const { return m_bPrinting; }

  // The picture drawn on, for BitBlt between DCs; null for the recording DC.
  DrawSurface* Surface() const { return m_surface.get(); }
  // The device pixels the DC's drawing calls may have changed so far, a little generously.
  CRect GetDrawnRect() const { return m_drawn; }

 protected:
  // Draws on surface (none for the recording DC); systemClip bounds every drawing, as BeginPaint's
  // update region does.
  void AttachSurface(std::shared_ptr<DrawSurface> surface, const CRect* systemClip);

  // The device point, the normalised device rectangle and the device font of logical values.
  CPoint ToDevice(int x, int y) const;
  CRect ToDevice(const RECT& r) const;
  // Scales a logical length on one axis to pixels, and back.
  int DeviceLength(int n, bool vertical) const;
  int LogicalLength(int n, bool vertical) const;
  LOGFONT DeviceFont() const;
  // The pen with its width in pixels: 0 stays one pixel, any other width scales.
  CPen DevicePen() const;
  bool IsScaled() const;
  // Adds a device rectangle a call draws in to the drawn rectangle, with room for pens and glyphs
  // that reach past it.
  void Drew(const CRect& device, int reach = 0);

  DCState m_state;
  std::vector<DCState> m_saved;
  std::shared_ptr<DrawSurface> m_surface;
  bool m_hasSystemClip = false;
  CRect m_systemClip;
  CBitmap* m_pBitmapObj = nullptr;
  std::unique_ptr<CBitmap> m_ownBitmap;
  unsigned long m_generation = 0;
  BOOL m_bPrinting = FALSE;
  CRect m_drawn;

 private:
  friend struct DCPainter;
};

struct PAINTSTRUCT {
  BOOL fErase;
  RECT rcPaint;
};

// WM_PAINT's DC: erases when asked, clips to the invalid rectangle and validates the window.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};

 protected:
  CWnd* m_pWnd;
};

// Draws on a window's back store at any time; the window shows it when the DC goes away.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 protected:
  CWnd* m_pWnd;
};
