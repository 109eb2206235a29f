// CHoverButton: an owner-drawn push button, flat until the mouse is over it, raised while
// hovered, sunken while pressed, optionally lying transparently on its parent's background.
#pragma once

#include <cstdint>

#include "platform/ui/controls.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/icon.h"
#include "platform/ui/owner_draw.h"

constexpr int HOVER_STATE_HOVER = 0;
constexpr int HOVER_STATE_NORMAL = 1;
constexpr int HOVER_STATE_RELEASED = 2;
constexpr int HOVER_STATE_PRESSED = 3;
constexpr int HOVER_ALIGN_ICON_LEFT = 0;
constexpr int HOVER_ALIGN_ICON_TOP = 1;
constexpr int HOVER_ALIGN_ICON_FIXED = 2;
constexpr UINT HOVER_TIMER = 1;
constexpr UINT HOVER_TIMER_MS = 10;

class CHoverButton : public CButton {
 public:
  CHoverButton();

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  // Background, frame, icon and caption of the current state into dc, over the client area.
  void Paint(CDC* dc);

  COLORREF m_clrFace;
  CDC m_dcBackground;
  CBitmap m_bmpBackground;
  bool m_bBackgroundCaptured = false;
  bool m_bHovering = false;
  bool m_bEnabled = true;
  HCURSOR m_hCursor = nullptr;
  bool m_bFocused = false;
  bool m_bFlat = true;
  bool m_bTransparent = true;
  COLORREF m_clrText;
  COLORREF m_clrTextDisabled;
  COLORREF m_clrTextHover;
  COLORREF m_clrTextNormal;
  bool m_bIconBesideText = false;
  int m_nTopMargin = 5;
  int m_nLeftMargin = 5;
  int m_nState = HOVER_STATE_NORMAL;
  int m_nAlign = HOVER_ALIGN_ICON_LEFT;
  HICON m_hIconHover = nullptr;
  HICON m_hIconNormal = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Redraw();
  void CaptureBackground();
  bool CursorInside() const;
};
