/*
 * Runs a composite of stacked minute panes that share one series, one time axis and one
 * cross-hair. The derived constructor lays out and empties the panes, because the base constructor
 * cannot reach the derived virtual methods. Replies are checked by ReplyRecords; live quotes enter
 * through FollowQuote, which has the derived class fill its own values and then feed the panes.
 * Mouse and keys end in SetCursor. m_nCursor and m_bLineShown must match what is on the screen,
 * since the line is erased by drawing it a second time.
 */
#include "market/index_trend_obj.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "core/code_tables.h"
#include "core/quote_session.h"
#include "core/sys_control.h"
#include "market/index_panes.h"
#include "pages/base_page_view.h"
#include "pages/cursor_info_table.h"
#include "pages/dc_scope.h"
#include "pages/header_tables.h"
#include "pages/page_commands.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dc.h"
#include "platform/ui/wm.h"

IMPLEMENT_DYNAMIC(CIndexTrendObj, CDrawObj)

ST_IndexTrendHooks g_indexTrendHooks;

namespace {

constexpr uint32_t kLabelColour = 21;
constexpr uint32_t kLabelFont = 21;
constexpr uint32_t kCursorColour = 39;
constexpr int kLabelStrip = 20;
constexpr int kHitDoubleClick = 0x80;
constexpr int kHitLeftOfPlot = 0x20;
// The left and right margins equal those of the volume pane, 64 and 45, so both plots span the
// same columns and one x serves the whole cross-hair.
const CRect kPriceMargins(64, 20, 45, 10);

// A client DC of the view in its logical mapping.
struct ViewDC {
  explicit ViewDC(CBasePageView* view) : dc(view) { view->OnPrepareDC(&dc); }
  CClientDC dc;
};

}  // namespace

// The request starts zeroed, and exactly six code bytes are copied without a terminator, because
// the packed layout has a fixed length.
ST_IndexTrendRequest MakeIndexTrendRequest(uint16_t type, int16_t tag, const ST_ContractKey& key) {
  ST_IndexTrendRequest r{};
  r.head.type = type;
  r.head.tag = tag;
  r.head.count = 1;
  r.market = key.market;
  std::memcpy(r.code, key.code, sizeof r.code);
  return r;
}

CIndexTrendObj::CIndexTrendObj(const RECT& position, const ST_ContractKey* key) : CDrawObj(position) {
  m_wStyle |= DOS_RESIZABLE;
  if (key != nullptr) m_key = *key;
  m_pPrice = new CIndexPriceGraph(CRect(), kPriceMargins, TRUE);
  m_pVolume = new CVolumeGraph(CRect(), CRect(64, 0, 45, 0));
  m_pCursorBox = new CCursorInfoTable(CRect(0, 40, 0, 40));
  m_pQuoteStrip = new CQuoteStripTable(CRect(64, 0, 600, 16), STRIP_MODE_NAMED);
}

// Deletes the panes only while no view has taken them; after AddToView a delete here would free
// them twice.
CIndexTrendObj::~CIndexTrendObj() {
  if (!m_bOwnsPanes) return;
  delete m_pPrice;
  delete m_pVolume;
  delete m_pThird;
  delete m_pCursorBox;
  delete m_pQuoteStrip;
}

// Clearing m_bOwnsPanes also gives up the cursor box and the quote strip, which are not added
// here, so the page has to add both to have them freed.
void CIndexTrendObj::AddToView(CBasePageView* view) {
  view->AddPane(m_pPrice);
  view->AddPane(m_pVolume);
  if (m_pThird != nullptr) view->AddPane(m_pThird);
  view->AddPane(this);
  m_bOwnsPanes = 0;
}

HCURSOR CIndexTrendObj::GetHandleCursor(int) { return LoadCursor(nullptr, IDC_HAND); }

// Resets m_nLastGen so the next quote counts as new even when its stamp equals that of the old
// contract. With a null key or an unknown code it returns false and leaves the previous close and
// the pane scales as they were.
bool CIndexTrendObj::TakeContract(const ST_ContractKey* key, CBasePageView* view) {
  if (key != nullptr) m_key = *key;
  m_nLastGen = 0;
  ST_ContractKey k = m_key;
  const ST_CodeRec* rec = key != nullptr ? FindCodeRec(&k, true) : nullptr;
  if (rec == nullptr) return false;
  m_key.index = k.index;
  m_nPrevClose = rec->priceBase;
  m_pQuoteStrip->SetContract(&m_key, view);
  m_pCursorBox->SetContracts(&m_key, 1, view);
  m_pCursorBox->SetContract(&m_key);
  // At least 1, so the pane cannot get a zero divisor.
  m_pPrice->m_nDivisor = std::max(GetZqPriceUnit(m_key.market), 1);
  m_pPrice->m_nDecimals = static_cast<int>(GetZqDecimals(&m_key));
  m_pVolume->m_nDivisor = 1;
  m_pVolume->m_nDecimals = 0;
  return true;
}

void CIndexTrendObj::SetTimeAxis(const ST_TrendAxis& axis) {
  if (!m_series.SetTimeAxis(axis)) return;
  const int points = std::max(m_series.m_axis.points, 1);
  ResizeSeries(static_cast<size_t>(m_series.m_axis.points));
  m_pPrice->SetPointCount(points);
  m_pVolume->SetPointCount(points);
  if (m_pThird != nullptr) m_pThird->SetPointCount(points);
}

void CIndexTrendObj::EmptyFeeds(CBasePageView* view) {
  // The cursor is cleared directly instead of through SetCursor, so nothing erases the line by
  // XOR; the Invalidate at the end has to repaint it away.
  m_nCursor = -1;
  m_bLineShown = 0;
  m_pCursorBox->SetVisible(FALSE, view);
  m_series.Clear();
  m_series.m_nPrevClose = m_nPrevClose;
  FeedPanes(0, 0, 0, view);
  Invalidate(view);
}

// Accepts only a complete reply that holds the whole head and carries the view's current request
// tag, so an answer to an earlier request is dropped. n is passed on as the packet states it, so
// the caller must bound it.
bool CIndexTrendObj::ReplyRecords(const ST_CommEvent* e, CBasePageView* view, uint16_t* type, const BYTE** records,
                                  int* n, int32_t* high, int32_t* low) const {
  if (e == nullptr || e->nKind != COMM_DATA || e->nState != COMM_STATE_COMPLETE || e->pData == nullptr) return false;
  const size_t size = e->nTotal > 0 ? static_cast<size_t>(e->nTotal) : 0;
  if (size < INDEX_TREND_REPLY_HEAD || view == nullptr || ReplyTag(e->pData) != view->m_nReqTag) return false;
  *type = LoadLE<uint16_t>(e->pData);
  *high = LoadLE<int32_t>(e->pData + 10);
  *low = LoadLE<int32_t>(e->pData + 14);
  *n = LoadLE<int16_t>(e->pData + 18);
  *records = e->pData + INDEX_TREND_REPLY_HEAD;
  return true;
}

bool CIndexTrendObj::FollowQuote(CBasePageView* view) {
  if (IsQhMarket(m_key.market) || m_series.m_nCount <= 0) return false;
  ST_ContractKey k = m_key;
  if (FindCodeRec(&k, true) == nullptr || k.index < 0 || g_pZqHq == nullptr || k.index >= g_nZqCodes) return false;
  const ST_ZqHq& q = g_pZqHq[k.index];
  if (m_nLastGen != 0 && m_nLastGen == q.stamp) return false;
  m_nLastGen = q.stamp;
  if (!(q.marks & HQ_MARK_CHANGED)) return false;
  const int m = q.Word(HQ_WORD_TIME);
  // A minute at or past the axis has no point to go to.
  if (m < 0 || m >= m_series.m_axis.points) return false;
  // Taken before PlaceQuote, which can lengthen the series: it tells PlaceOwnSeries where the new
  // points begin. The panes are fed from the last old point, which may have changed too; with 50
  // points filled that is 49.
  const int oldCount = m_series.m_nCount;
  if (m_series.PlaceQuote(m, q.Word(HQ_WORD_LAST), q.Word(HQ_WORD_VOLUME), 0) < 0) return false;
  PlaceOwnSeries(oldCount, m, q);
  FeedPanes(std::max(oldCount - 1, 0), q.Word(HQ_WORD_HIGH), q.Word(HQ_WORD_LOW), view);
  if (m == m_nCursor && view != nullptr && view->GetSafeHwnd() != 0) {
    ViewDC dc(view);
    FillCursorBox(view, &dc.dc);
  }
  return true;
}

int CIndexTrendObj::CursorLineBottom() const {
  const CDrawGraph* lowest = m_pThird != nullptr ? m_pThird : static_cast<const CDrawGraph*>(m_pVolume);
  return lowest->m_rcPlot.bottom;
}

// XOR makes a second call with the same point and plots take the line away again. Code that
// changes either must erase the line first or repaint the area, or a stale line stays.
void CIndexTrendObj::DrawCursorLine(CDC* pDC) {
  if (!m_bLineShown || m_nCursor < 0 || m_nCursor >= static_cast<int>(m_pPrice->m_x.size())) return;
  DCScope scope(pDC);
  CPen pen(PS_SOLID, 1, GetSchemeColor(kCursorColour));
  pDC->SelectObject(&pen);
  pDC->SetROP2(R2_XORPEN);
  const int x = m_pPrice->GetPointX(m_nCursor);
  pDC->MoveTo(x, m_pPrice->m_rcPlot.top + 1);
  pDC->LineTo(x, CursorLineBottom());
}

void CIndexTrendObj::SetCursor(int point, CBasePageView* view) {
  if (point == m_nCursor) return;
  const bool onScreen = view != nullptr && view->GetSafeHwnd() != 0;
  std::optional<ViewDC> dc;
  if (onScreen) dc.emplace(view);
  CDC* pDC = dc ? &dc->dc : nullptr;
  // Must run before m_nCursor changes, because it erases the line at the old point. The new line
  // is drawn after OnCursorMoved, so it goes over whatever a derived class paints there.
  if (m_bLineShown && pDC != nullptr) DrawCursorLine(pDC);
  if (point < 0) {
    m_nCursor = -1;
    m_bLineShown = 0;
    m_pCursorBox->SetVisible(FALSE, view);
    return;
  }
  if (!m_pCursorBox->IsVisible()) m_pCursorBox->SetVisible(TRUE, view);
  m_nCursor = point;
  m_bLineShown = 1;
  OnCursorMoved(point, pDC, view);
  if (pDC != nullptr) DrawCursorLine(pDC);
  FillCursorBox(view, pDC);
}

void CIndexTrendObj::FillCursorBox(CBasePageView* view, CDC* pDC) {
  const int p = m_nCursor;
  if (p < 0 || p >= m_series.m_nCount) return;
  const time_t t = TrendPointTime(m_series.m_axis, p);
  struct tm local {};
  localtime_r(&t, &local);
  ST_CursorBar bar{};
  // Packs month, day, hour and minute into one number: 5 March 14:05 gives 3051405.
  bar.v[0] = (local.tm_mon + 1) * 1000000 + local.tm_mday * 10000 + local.tm_hour * 100 + local.tm_min;
  bar.v[1] = m_series.m_price[static_cast<size_t>(p)];
  bar.v[6] = m_series.m_volume[static_cast<size_t>(p)];
  FillCursorBar(p, &bar);
  m_pCursorBox->FillFromBar(bar, view, pDC);
}

void CIndexTrendObj::DrawTimeLabels(CDC* pDC, const RECT* clip) {
  (void)clip;
  DCScope scope(pDC);
  if (CFont* font = GetSchemeFont(kLabelFont)) pDC->SelectObject(font);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(GetSchemeColor(kLabelColour));
  const ST_TrendAxis& a = m_series.m_axis;
  const int top = m_position.bottom - kLabelStrip + 2;
  for (int g = 0; g < static_cast<int>(m_pVolume->m_xGrid.size()); g += 2) {
    const int x = m_pVolume->GetGridX(g);
    if (x < 0) break;
    const int p = 30 * g;
    // Grid lines stand 30 points apart. With 121 morning points, g = 4 is point 120 and gives
    // 11:30; g = 6 counts 6 - 121 / 30 = 2 half hours from 13:01 and gives 14:01.
    const time_t t = p < a.morningPoints ? a.tMorning + 30 * g * 60 : a.tAfternoon + 30 * (g - a.morningPoints / 30) * 60;
    struct tm local {};
    localtime_r(&t, &local);
    // Rounds down to the half hour, so that 14:01 is labelled 14:00.
    const int minute = (local.tm_hour * 60 + local.tm_min) / 30 * 30;
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", (minute / 60) % 100, minute % 60);
    const int n = static_cast<int>(std::strlen(text));
    pDC->TextOut(x - pDC->GetTextExtent(text, n).cx / 2, top, text, n);
  }
}

void CIndexTrendObj::Draw(CDC* pDC, const RECT* clip) {
  DrawCursorLine(pDC);
  const CRect strip(m_position.left, m_position.bottom - 19, m_position.right, m_position.bottom);
  CRect meet;
  if (clip == nullptr || meet.IntersectRect(&strip, clip)) DrawTimeLabels(pDC, clip);
  DrawOwn(pDC, clip);
}

BOOL CIndexTrendObj::MoveTo(const RECT* rect, CBasePageView* view) {
  const CPoint from = m_position.TopLeft();
  const BOOL moved = CDrawObj::MoveTo(rect, view);
  // Comes before the quote strip is moved, which takes its columns from the new m_rcPrice. The
  // cursor box shifts by the same distance as the composite and so keeps its place relative to it.
  LayoutPanes(view);
  const CPoint by(m_position.left - from.x, m_position.top - from.y);
  const CRect box = m_pCursorBox->m_position;
  CRect to(box.left + by.x, box.top + by.y, box.left + by.x + 1, box.top + by.y + 1);
  m_pCursorBox->MoveTo(&to, view);
  const CRect strip = m_pQuoteStrip->m_position;
  CRect stripTo(m_rcPrice.left + 64, strip.top, m_rcPrice.right - 45, strip.bottom);
  m_pQuoteStrip->MoveTo(&stripTo, view);
  return moved;
}

// Returns the point counted from 1, so that 0 can mean no point; the cursor index is one less.
int CIndexTrendObj::HitTest(int x, int y, CBasePageView* view, int flags) {
  if ((flags & 0xFF) == 0) return 0;
  const bool shown = m_nCursor >= 0;
  if (flags & kHitDoubleClick) {
    if (x < m_pPrice->m_rcPlot.left) {
      if (view != nullptr) view->PostMessage(WM_KEYDOWN, VK_RETURN, PAGE_KEY_MARK);
    } else if (shown) {
      SetCursor(-1, view);
    }
    return 0;
  }
  if ((flags & kHitLeftOfPlot) && x < m_pPrice->m_rcPlot.left && shown) {
    SetCursor(-1, view);
    return 0;
  }
  m_pDragPane = nullptr;
  // The price pane is asked first, which settles the rows where panes overlap. The pane found is
  // kept for MoveHandleTo.
  for (CDrawGraph* pane : {static_cast<CDrawGraph*>(m_pPrice), static_cast<CDrawGraph*>(m_pVolume), m_pThird})
    if (pane != nullptr && pane->m_position.PtInRect(CPoint(x, y))) {
      m_pDragPane = pane;
      break;
    }
  if (m_pDragPane == nullptr) return 0;
  const int hit = m_pDragPane->HitTest(x, y, view, flags);
  if (hit < 1 || hit > m_series.m_nCount) return 0;
  if (hit - 1 != m_nCursor) SetCursor(hit - 1, view);
  return hit;
}

void CIndexTrendObj::MoveHandleTo(int, int x, int y, CBasePageView* view) {
  if (m_pDragPane == nullptr) return;
  // The drag stays on its pane's row: only the column counts.
  const int row = std::clamp(y, m_pDragPane->m_rcPlot.top, std::max(m_pDragPane->m_rcPlot.bottom - 1, m_pDragPane->m_rcPlot.top));
  const int hit = m_pDragPane->HitTest(x, row, view, 1);
  if (hit >= 1 && hit <= m_series.m_nCount) SetCursor(hit - 1, view);
}

BOOL CIndexTrendObj::OnKeyDown(int vk, int, int, CBasePageView* view) {
  const int n = m_series.m_nCount;
  const bool shown = m_nCursor >= 0;
  switch (static_cast<UINT>(vk)) {
    case VK_RETURN:
      if (shown || (g_indexTrendHooks.codeBeingTyped != nullptr && g_indexTrendHooks.codeBeingTyped())) return TRUE;
      // g_nPageKeyCount flips between 0 and 1, so successive Enter keys post F5 and Escape in
      // turn.
      if (view != nullptr) view->PostMessage(WM_KEYDOWN, g_nPageKeyCount == 0 ? VK_F5 : VK_ESCAPE, PAGE_KEY_MARK);
      g_nPageKeyCount = g_nPageKeyCount == 0 ? 1 : 0;
      return TRUE;
    case VK_ESCAPE:
      if (!shown) return FALSE;
      SetCursor(-1, view);
      return TRUE;
    case VK_END:
    case VK_HOME:
      if (!shown) return FALSE;
      SetCursor(vk == VK_END ? n - 1 : 0, view);
      return TRUE;
    // Without a cross-hair, Left starts at the newest point and Right at the first. At either end
    // the clamped index equals the present one and SetCursor returns at once.
    case VK_LEFT:
      if (shown) {
        SetCursor(std::max(m_nCursor - 1, 0), view);
      } else if (n > 0) {
        SetCursor(n - 1, view);
      }
      return TRUE;
    case VK_RIGHT:
      if (shown) {
        SetCursor(std::min(m_nCursor + 1, n - 1), view);
      } else if (n > 0) {
        SetCursor(0, view);
      }
      return TRUE;
    default:
      return CDrawObj::OnKeyDown(vk, 0, 0, view);
  }
}
