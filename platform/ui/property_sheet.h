// CPropertySheet and CPropertyPage: a modal dialog with a tab per page template above OK and Cancel.
#pragma once

#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/resource.h"

// A page is a child dialog on its own template (WS_CHILD); its tab shows the template's caption.
// Enter and Escape in a page press the sheet's OK and Cancel.
class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)

 public:
  explicit CPropertyPage(UINT nIDTemplate) : CDialog(nIDTemplate) {}
  // Before the page is shown.
  virtual BOOL OnSetActive() { return TRUE; }
  // Before another page is shown or the sheet takes OK: the page's data are taken from its controls;
  // FALSE (a range message was shown) keeps the page in front.
  virtual BOOL OnKillActive() { return UpdateData(TRUE); }
  // The sheet closed with OK or Cancel: every page that was made hears it.
  void OnOK() override {}
  void OnCancel() override {}

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

constexpr UINT IDC_PROPSHEET_TAB = 0x3020;

class CPropertySheet : public CDialog {
  DECLARE_DYNAMIC(CPropertySheet)

 public:
  CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  void AddPage(CPropertyPage* pPage);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage* GetPage(int nPage) const;
  int GetActiveIndex() const { return m_nActive; }
  CPropertyPage* GetActivePage() const { return GetPage(m_nActive); }
  // Shows page nPage once the page in front gave up its data; FALSE when it kept them.
  BOOL SetActivePage(int nPage);
  INT_PTR DoModal() override;

  CString m_strCaption;

 protected:
  BOOL OnInitDialog() override;
  // The page in front gives up its data, then every page hears OnOK and the sheet ends with IDOK.
  void OnOK() override;
  void OnCancel() override;
  void OnTabChange(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  std::vector<CPropertyPage*> m_pages;
  std::vector<DlgItemTemplate> m_items;
  DialogTemplate m_sheetTemplate{};
  UINT m_nStartPage;
  int m_nActive = -1;
  CRect m_rcPage;  // where the pages lie, in the sheet's client coordinates
};
