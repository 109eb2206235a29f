// Printing a view: CPrintInfo, the state of one print job or preview, on Qt PrintSupport.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/geometry.h"

#include <functional>
#include <memory>

struct PrintTarget;

class CPrintInfo {
 public:
  CPrintInfo();
  ~CPrintInfo();
  CPrintInfo(const CPrintInfo&) = delete;
  CPrintInfo& operator=(const CPrintInfo&) = delete;

  // Pages run from the minimum to the maximum unless the print dialog narrowed them; a maximum of
  // 0xFFFF means the length is unknown and the view ends the job (m_bContinuePrinting).
  void SetMinPage(UINT nMinPage);
  void SetMaxPage(UINT nMaxPage);
  UINT GetMinPage() const { return m_nMinPage; }
  UINT GetMaxPage() const { return m_nMaxPage; }
  UINT GetFromPage() const { return m_nFromPage; }
  UINT GetToPage() const { return m_nToPage; }
  // The pages the print dialog narrowed the job to.
  void SetPageRange(UINT from, UINT to) {
    m_nFromPage = from;
    m_nToPage = to;
  }

  BOOL m_bPreview = FALSE;
  BOOL m_bDirect = FALSE;  // print without the print dialog
  BOOL m_bContinuePrinting = TRUE;
  UINT m_nCurPage = 1;
  UINT m_nNumPreviewPages = 1;
  CString m_strPageDesc;
  LPVOID m_lpUserData = nullptr;
  CRect m_rectDraw;  // the page's printable area in logical units, set before each OnPrint

  // The printer the job draws on; made by DoPreparePrinting.
  std::unique_ptr<PrintTarget> m_pTarget;

 private:
  friend class CView;
  UINT m_nMinPage = 1;
  UINT m_nMaxPage = 0xFFFF;
  UINT m_nFromPage = 1;
  UINT m_nToPage = 0xFFFF;
};

class CDC;
class CWnd;

// A print job of a window that is not a view: the print dialog (the answerer in tests), then
// drawPage for pages 1, 2, ... on a printer DC, given the printable area in device units, while it
// answers TRUE for a page to follow. FALSE when the job was cancelled.
BOOL PrintDocument(CWnd* owner, const std::function<BOOL(CDC* dc, const CRect& area, int page)>& drawPage);
