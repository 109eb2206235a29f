// CDrawObj: a pane of a page, a rectangle that draws itself, answers hit tests and takes events.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/afx/archive.h"
#include "platform/afx/object.h"
#include "platform/ui/cursor.h"
#include "platform/afx/geometry.h"

class CBasePageView;
class CDC;
class CDocument;
struct ST_CommEvent;
struct ST_ContractKey;

// Style bits of m_wStyle; the table bits are read by the tables.
constexpr uint16_t DOS_RESIZABLE = 0x0001;
constexpr uint16_t DOS_MOVABLE = 0x0002;
constexpr uint16_t DOS_NO_INTERSECT = 0x0008;  // out of rubber bands and ObjectAt
constexpr uint16_t DOS_SEPARATORS = 0x0010;
constexpr uint16_t DOS_ROW_GROUPS = 0x0020;
constexpr uint16_t DOS_FILL_BACK = 0x0040;
constexpr uint16_t DOS_APPEND_ROWS = 0x0080;
constexpr uint16_t DOS_FRAME_LEFT = 0x0100;
constexpr uint16_t DOS_FRAME_RIGHT = 0x0200;
constexpr uint16_t DOS_FRAME_TOP = 0x0400;
constexpr uint16_t DOS_FRAME_BOTTOM = 0x0800;
constexpr uint16_t DOS_MULTI_ROW = 0x1000;
constexpr uint16_t DOS_CELL_CURSOR = 0x2000;
constexpr uint16_t DOS_HEADER_ROW = 0x4000;
constexpr uint16_t DOS_TITLE_COLUMN = 0x8000;  // skipped by UM_REFRESH_PANES with lParam 1

// m_byFlags: FormatValue writes two marks.
constexpr BYTE DOF_CHANGE_MARKS = 0x08;

// m_byKind.
constexpr BYTE PANE_KIND_DRAWINGS = 1;     // a chart pane that takes drawings
constexpr BYTE PANE_KIND_INDICATORS = 2;   // also any kind with bit 0x04
constexpr BYTE PANE_KIND_QUOTE_STRIP = '@';

constexpr int HANDLE_COUNT = 8;   // 1 top-left, clockwise to 8 left-middle
constexpr int HANDLE_PIXELS = 6;  // a handle's square, in device pixels

#pragma pack(push, 1)
// What Serialize stores: position, minimum size and style, little-endian.
struct ST_DrawObjRecord {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t minWidth;
  int32_t minHeight;
  uint16_t style;
};
static_assert(sizeof(ST_DrawObjRecord) == 26);
#pragma pack(pop)

class CDrawObj : public CObject {
  DECLARE_DYNCREATE(CDrawObj)

 public:
  CDrawObj();
  explicit CDrawObj(const RECT& position);
  ~CDrawObj() override = default;

  // The operations every pane answers, in slot order. A loaded record that is cut short changes
  // nothing.
  void Serialize(CArchive& ar) override;
  virtual int GetHandleCount();
  // The point of handle 1..8; other numbers give the top-left corner.
  virtual CPoint GetHandle(int n);
  virtual HCURSOR GetHandleCursor(int n);
  virtual void OnCommData(const ST_CommEvent* event, CBasePageView* view);
  virtual void Refresh(CBasePageView* view);
  virtual void SetContracts(const ST_ContractKey* keys, int count, CBasePageView* view);
  virtual void Draw(CDC* pDC, const RECT* clip);
  virtual void SetSize(const SIZE* size, CBasePageView* view);
  // FALSE, and nothing changes, for the same rectangle or one below the minimum size.
  virtual BOOL MoveTo(const RECT* rect, CBasePageView* view);
  // With a nonzero low byte of flags the handle under the point (0 none), else 1 inside.
  virtual int HitTest(int x, int y, CBasePageView* view, int flags);
  virtual BOOL OnToolMouse(int x, int y, CBasePageView* view, int flags);
  virtual BOOL Intersects(const RECT* rect);
  virtual void MoveHandleTo(int n, int x, int y, CBasePageView* view);
  virtual void OnDoubleClick(int hit, CBasePageView* view);
  // Deletes the pane.
  virtual void Remove();
  virtual BOOL OnKeyDown(int vk, int repeat, int flags, CBasePageView* view);
  virtual void OnHeaderDrag(int from, int to, CBasePageView* view);
  virtual void OnRowAction(int hit, CBasePageView* view);
  virtual void OnViewDestroy(CBasePageView* view);
  virtual BOOL IsVisible();

  // Repaints the position through the view.
  void Invalidate(CBasePageView* view);
  // Handle n's square of HANDLE_PIXELS device pixels, in logical units.
  CRect GetHandleRect(int n, CBasePageView* view);
  void UpdateDocument();
  // Two marks when m_byFlags has DOF_CHANGE_MARKS (FormatChangeMark), else FormatPriceMark.
  void FormatValue(int value, int reference, int divisor, short decimals, char* out, size_t size) const;

  CRect m_rcInvalid;
  CSize m_sizeMin;
  int m_nReserved = 0;
  CRect m_rcLayout;
  CRect m_position;
  uint16_t m_wStyle = 0;
  CDocument* m_pDocument = nullptr;
  BYTE m_bHoverHit = 0;
  BYTE m_byFlags = 0;
  BYTE m_byReserved = 0;
  BYTE m_byKind = 0;
  BYTE m_bListTable = 0;
};
