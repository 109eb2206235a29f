// CFontDialog: the font chooser, on QFontDialog; tests answer it through the answerer.
#pragma once

#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"

constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_PRINTERFONTS = 0x00000002;
constexpr DWORD CF_BOTH = CF_SCREENFONTS | CF_PRINTERFONTS;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_EFFECTS = 0x00000100;

struct CHOOSEFONT {
  DWORD lStructSize;
  HWND hwndOwner;
  LOGFONT* lpLogFont;
  int iPointSize;  // tenths of a point
  DWORD Flags;
  COLORREF rgbColors;
};

// Starts from the LOGFONT given (or the dialog font); after IDOK m_lf holds the chosen font with
// a negative height in pixels, and the program's names for the faces it maps (宋体, 楷体).
class CFontDialog : public CDialog {
  DECLARE_DYNAMIC(CFontDialog)

 public:
  explicit CFontDialog(const LOGFONT* lplfInitial = nullptr, DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS,
                       CDC* pdcPrinter = nullptr, CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;

  void GetCurrentFont(LPLOGFONT lplf) const;
  CString GetFaceName() const;
  // Tenths of a point at 96 pixels per inch.
  int GetSize() const;
  int GetWeight() const { return m_lf.lfWeight; }
  BOOL IsBold() const { return m_lf.lfWeight >= FW_BOLD ? TRUE : FALSE; }
  BOOL IsItalic() const { return m_lf.lfItalic ? TRUE : FALSE; }
  BOOL IsUnderline() const { return m_lf.lfUnderline ? TRUE : FALSE; }
  BOOL IsStrikeOut() const { return m_lf.lfStrikeOut ? TRUE : FALSE; }

  CHOOSEFONT m_cf{};
  LOGFONT m_lf{};
};
