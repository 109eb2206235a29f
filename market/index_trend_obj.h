// The machinery the index trend composites share: the panes laid one above the other over the
// trading-day axis, the time labels, the XOR cross-hair with its cursor box, keys and mouse, and
// the 19-byte page request they are asked by.
#pragma once

#include <cstdint>

#include "core/market_records.h"
#include "core/quote_session.h"
#include "market/trend_series.h"
#include "pages/draw_obj.h"

class CCursorInfoTable;
class CDrawGraph;
class CIndexPriceGraph;
class CQuoteStripTable;
class CVolumeGraph;
struct ST_CursorBar;

// What the frame answers the index trends.
struct ST_IndexTrendHooks {
  // A code being typed into the keyboard wizard: Enter is its own then.
  bool (*codeBeingTyped)() = nullptr;
};
extern ST_IndexTrendHooks g_indexTrendHooks;

#pragma pack(push, 1)
// The page request of an index trend (0x0600-0x0603, 0x0700): count 1 and the page's key.
struct ST_IndexTrendRequest {
  ST_ReqHead head;  // count 1
  uint8_t market;
  char code[6];
};
static_assert(sizeof(ST_IndexTrendRequest) == 19);
#pragma pack(pop)

constexpr size_t INDEX_TREND_REPLY_HEAD = 20;  // echoed head, day high and low, n
constexpr int INDEX_TREND_MAX_RECORDS = 32767;

ST_IndexTrendRequest MakeIndexTrendRequest(uint16_t type, int16_t tag, const ST_ContractKey& key);

class CIndexTrendObj : public CDrawObj {
  DECLARE_DYNAMIC(CIndexTrendObj)

 public:
  CIndexTrendObj(const RECT& position, const ST_ContractKey* key);
  ~CIndexTrendObj() override;

  // The sub-panes, then the composite itself; the view owns them then. The cursor box and the
  // quote strip are the page's to add where its layout wants them.
  void AddToView(CBasePageView* view);

  HCURSOR GetHandleCursor(int handle) override;
  void Draw(CDC* pDC, const RECT* clip) override;
  BOOL MoveTo(const RECT* rect, CBasePageView* view) override;
  int HitTest(int x, int y, CBasePageView* view, int flags) override;
  void MoveHandleTo(int handle, int x, int y, CBasePageView* view) override;
  BOOL OnKeyDown(int vk, int repeat, int flags, CBasePageView* view) override;

  void SetTimeAxis(const ST_TrendAxis& axis);
  // -1 hides the cross-hair and the cursor box; the line moves by XOR on a client DC.
  void SetCursor(int point, CBasePageView* view);
  void DrawCursorLine(CDC* pDC);
  void FillCursorBox(CBasePageView* view, CDC* pDC);
  void DrawTimeLabels(CDC* pDC, const RECT* clip);

  CIndexPriceGraph* m_pPrice = nullptr;
  CVolumeGraph* m_pVolume = nullptr;
  CDrawGraph* m_pThird = nullptr;  // the lowest pane, null when there is none
  CCursorInfoTable* m_pCursorBox = nullptr;
  CQuoteStripTable* m_pQuoteStrip = nullptr;
  CTrendSeries m_series;
  ST_ContractKey m_key{};
  int m_nCursor = -1;
  int16_t m_nLastGen = 0;
  CDrawGraph* m_pDragPane = nullptr;
  CRect m_rcPrice, m_rcVolume, m_rcThird;

 protected:
  // The sub-pane rectangles for the position.
  virtual void LayoutPanes(CBasePageView* view) = 0;
  // Every series of the composite as long as the axis.
  virtual void ResizeSeries(size_t points) = 0;
  // The pushed quote's point is placed in the series: the composite's own values of minute m.
  virtual void PlaceOwnSeries(int from, int m, const ST_ZqHq& quote) = 0;
  virtual void FeedPanes(int first, int32_t high, int32_t low, CBasePageView* view) = 0;
  // The cross-hair moved to a shown point.
  virtual void OnCursorMoved(int, CDC*, CBasePageView*) {}
  // The composite's own values of the cursor box at point p.
  virtual void FillCursorBar(int, ST_CursorBar*) {}
  // What the composite draws over its panes after the time labels.
  virtual void DrawOwn(CDC*, const RECT*) {}
  // The reply's minute records: high byte of the type checked by the caller.
  bool ReplyRecords(const ST_CommEvent* e, CBasePageView* view, uint16_t* type, const BYTE** records, int* n,
                    int32_t* high, int32_t* low) const;
  // Follows the contract's live quote; false when nothing changed.
  bool FollowQuote(CBasePageView* view);
  // The code record's price base, the axis of its market head; false without a code record.
  bool TakeContract(const ST_ContractKey* key, CBasePageView* view);
  void EmptyFeeds(CBasePageView* view);
  int CursorLineBottom() const;

  int32_t m_nPrevClose = 0;
  BYTE m_bOwnsPanes = 1;
  BYTE m_bLineShown = 0;
};
