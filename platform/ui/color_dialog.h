// CColorDialog: the colour chooser, on QColorDialog; tests answer it through the answerer, which
// sees it as a dialog and may set m_cc.rgbResult before answering IDOK.
#pragma once

#include "platform/ui/dialog.h"

constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;

struct CHOOSECOLOR {
  DWORD lStructSize;
  HWND hwndOwner;
  COLORREF rgbResult;
  DWORD Flags;
};

class CColorDialog : public CDialog {
  DECLARE_DYNAMIC(CColorDialog)

 public:
  explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;
  COLORREF GetColor() const { return m_cc.rgbResult; }

  CHOOSECOLOR m_cc{};
};
