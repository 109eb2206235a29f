// CColorButton: an owner-drawn push button with its own text and face colours.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/owner_draw.h"

constexpr UINT COLOR_BUTTON_KEEP_TEXT = 0x1;
constexpr UINT COLOR_BUTTON_KEEP_FACE = 0x2;
constexpr int COLOR_BUTTON_CAPTION_MAX = 511;

class CColorButton : public CButton {
 public:
  CColorButton();

  // flags: COLOR_BUTTON_KEEP_TEXT, COLOR_BUTTON_KEEP_FACE. The disabled face goes back to the
  // system face.
  void SetColors(COLORREF text, COLORREF face, UINT flags = 0);
  // Fills, edges, caption and focus rectangle by the item state (ODS_ bits).
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  COLORREF m_clrText;
  COLORREF m_clrFace;
  COLORREF m_clrFaceDisabled;
  COLORREF m_clrLight;
  COLORREF m_clrHighlight;
  COLORREF m_clrShadow;
  COLORREF m_clrDarkShadow;
};
