/*
 * Paints owner-drawn buttons as notebook tabs whose selection is one int, shared by the group
 * through a pointer. The selection moves during painting: a focused button writes its own id to
 * the shared int and invalidates the former holder, which then repaints itself unselected. The
 * face goes to a memory bitmap first, or straight to the target when none can be made.
 */
#include "chart/selfdraw_button.h"

#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"

namespace {

constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(128, 128, 128);

}  // namespace

// The platform button has no run-time class of its own; the window class stands for it.
IMPLEMENT_DYNCREATE(CSelfdrawButton, CWnd)

CSelfdrawButton::CSelfdrawButton() : m_bDrawnSelected(0), m_pSelectedId(nullptr), m_pFont(nullptr) {}

CSelfdrawButton::~CSelfdrawButton() = default;

void CSelfdrawButton::SetGroup(int* pSelectedId, CFont* pFont) {
  // DrawItem paints this copy, so a window text changed later is not picked up until the next
  // call. Without a window the former caption stays.
  if (m_hWnd != 0) GetWindowText(m_strCaption);
  m_pSelectedId = pSelectedId;
  m_pFont = pFont;
}

void DrawTabFace(CDC* pDC, const CRect& rc, const CString& caption, bool selected, CFont* pFont) {
  const int w = rc.Width();
  const int h = rc.Height();
  pDC->FillSolidRect(&rc, kFace);
  CBrush black(kBlack);
  pDC->FrameRect(&rc, &black);

  CRect text = rc;
  CFont* oldFont = pFont != nullptr ? pDC->SelectObject(pFont) : nullptr;
  const int oldMode = pDC->SetBkMode(OPAQUE);
  const COLORREF oldBk = pDC->SetBkColor(kFace);
  const COLORREF oldText = pDC->SetTextColor(kBlack);
  pDC->DrawText(caption, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  pDC->SetTextColor(oldText);
  pDC->SetBkColor(oldBk);
  pDC->SetBkMode(oldMode);
  if (oldFont != nullptr) pDC->SelectObject(oldFont);

  const int x = rc.left;
  const int y = rc.top;
  // For w = 80 the top highlight covers columns 2 to 76 and the shadow 77 and 78, leaving column
  // 79 to the black frame.
  pDC->FillSolidRect(x + 2, y + 2, 2, h - 3, kWhite);
  pDC->FillSolidRect(x + 2, y + 2, w - 5, 2, kWhite);
  pDC->FillSolidRect(x + w - 3, y + 2, 1, h - 3, kShadow);
  pDC->FillSolidRect(x + w - 2, y + 2, 1, h - 3, kShadow);
  if (selected) {
    // The open lower edge joins the tab to the page below it.
    pDC->FillSolidRect(x + 1, y + h - 1, w - 2, 1, kFace);
    pDC->SetPixel(x, y + h - 1, kWhite);
    pDC->SetPixel(x + w - 1, y + h - 1, kWhite);
  } else {
    pDC->FillSolidRect(x, y + h - 3, w, 1, kBlack);
    pDC->FillSolidRect(x, y + h - 2, w, 2, kWhite);
  }
}

void CSelfdrawButton::DrawItem(LPDRAWITEMSTRUCT dis) {
  const int id = static_cast<int>(dis->CtlID);
  bool selected = m_pSelectedId != nullptr && *m_pSelectedId == id;
  if (dis->itemState & ODS_FOCUS) {
    if (!selected && m_pSelectedId != nullptr) {
      CWnd* parent = m_hWnd != 0 ? GetParent() : nullptr;
      // The former holder must be found before the shared id is overwritten.
      if (CWnd* previous = parent != nullptr ? parent->GetDlgItem(*m_pSelectedId) : nullptr) previous->Invalidate(FALSE);
      *m_pSelectedId = id;
    }
    selected = true;
  }
  // An unchanged look is not painted again, except for ODA_DRAWENTIRE, when the pixels themselves
  // may be gone.
  if (m_bDrawn && (m_bDrawnSelected != 0) == selected && dis->itemAction != ODA_DRAWENTIRE) return;
  m_bDrawn = true;
  m_bDrawnSelected = selected ? 1 : 0;

  const CRect item(dis->rcItem);
  CDC memory;
  CBitmap bitmap;
  if (!memory.CreateCompatibleDC(dis->pDC) || !bitmap.CreateCompatibleBitmap(dis->pDC, item.Width(), item.Height())) {
    DrawTabFace(dis->pDC, item, m_strCaption, selected, m_pFont);
    return;
  }
  CBitmap* old = memory.SelectObject(&bitmap);
  DrawTabFace(&memory, CRect(0, 0, item.Width(), item.Height()), m_strCaption, selected, m_pFont);
  dis->pDC->BitBlt(item.left, item.top, item.Width(), item.Height(), &memory, 0, 0, SRCCOPY);
  // The bitmap is destroyed before the DC, and GDI does not delete a bitmap that is still
  // selected.
  memory.SelectObject(old);
}
