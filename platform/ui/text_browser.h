// CTextBrowser: a read-only page of HTML that runs no script and fetches nothing; a clicked http or
// https link opens in the user's browser, any other link does nothing.
#pragma once

#include "platform/ui/controls.h"

class CTextBrowser : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // GBK HTML; script and style elements are left out. Shown from its top.
  void SetHtml(LPCSTR html);
  // The text as shown (CR LF between lines), as the window text is.
  CString GetPlainText() const;
  // The address of the last link opened in the user's browser, empty before one.
  CString LastOpenedLink() const;
};

// The HTML without its script and style elements (tags matched without regard to case).
CString StripActiveHtml(const CString& html);
