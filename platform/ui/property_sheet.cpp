/*
 * Runs a modal dialog with tabs whose pages are child dialogs on their own templates. DoModal
 * measures those templates, builds the sheet's template in memory and starts the dialog;
 * OnInitDialog then adds the tabs, creates the pages hidden and shows one through SetActivePage.
 * Switching pages and pressing OK both ask the front page's OnKillActive, which can refuse.
 * m_nActive is the index of the front page, or -1 before there is one.
 */
#include "platform/ui/property_sheet.h"

#include <algorithm>

namespace {

// Dialog units of the sheet around its pages.
constexpr short kMargin = 4;
constexpr short kTabHeight = 14;
constexpr short kButtonWidth = 50;
constexpr short kButtonHeight = 14;

}  // namespace

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

BOOL CPropertyPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Enter and Escape inside the page come as the page's own OK and Cancel; they belong to the sheet.
  const UINT id = LOWORD(wParam);
  // lParam is 0 when no control sent the command, so a page's own button with one of these ids
  // still reaches CDialog.
  if (lParam == 0 && (id == static_cast<UINT>(IDOK) || id == static_cast<UINT>(IDCANCEL))) {
    if (CWnd* sheet = GetParent()) sheet->SendMessage(WM_COMMAND, wParam, 0);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

IMPLEMENT_DYNAMIC(CPropertySheet, CDialog)

BEGIN_MESSAGE_MAP(CPropertySheet, CDialog)
ON_NOTIFY(TCN_SELCHANGE, IDC_PROPSHEET_TAB, OnTabChange)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CDialog(0, pParentWnd), m_strCaption(pszCaption), m_nStartPage(iSelectPage) {}

// Only the pointer is kept, so the page has to outlive the sheet's use of it. Layout and tabs are
// made in DoModal, so pages are added before it.
void CPropertySheet::AddPage(CPropertyPage* pPage) {
  if (pPage != nullptr) m_pages.push_back(pPage);
}

// Answers nullptr for -1, which GetActivePage relies on before a page is shown.
CPropertyPage* CPropertySheet::GetPage(int nPage) const {
  return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<size_t>(nPage)] : nullptr;
}

INT_PTR CPropertySheet::DoModal() {
  short pageCx = 0;
  short pageCy = 0;
  for (CPropertyPage* page : m_pages) {
    if (const DialogTemplate* t = FindDialogTemplate(page->m_nIDTemplate)) {
      pageCx = std::max(pageCx, t->cx);
      pageCy = std::max(pageCy, t->cy);
    }
  }
  // The widest and the tallest page set the size. For a page of 200 by 100 units the width is 216,
  // the buttons start at y 130, OK lies at x 108 and Cancel at x 162.
  const short width = static_cast<short>(pageCx + 4 * kMargin);
  const short buttonsY = static_cast<short>(kMargin + kTabHeight + kMargin + pageCy + 2 * kMargin);
  m_items = {
      {IDC_PROPSHEET_TAB, DlgClass::kTabCtrl, "", WS_TABSTOP, kMargin, kMargin, static_cast<short>(width - 2 * kMargin), kTabHeight},
      {static_cast<UINT>(IDOK), DlgClass::kButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP,
       static_cast<short>(width - 2 * kMargin - 2 * kButtonWidth), buttonsY, kButtonWidth, kButtonHeight},
      {static_cast<UINT>(IDCANCEL), DlgClass::kButton, "取消", WS_TABSTOP, static_cast<short>(width - kMargin - kButtonWidth),
       buttonsY, kButtonWidth, kButtonHeight},
  };
  // The template points into m_items, so that vector may not change while the dialog is built from
  // it.
  m_sheetTemplate = {0, m_strCaption, WS_POPUP | WS_CAPTION | WS_SYSMENU, width,
                     static_cast<short>(buttonsY + kButtonHeight + kMargin), m_items.data(), static_cast<int>(m_items.size())};
  m_rcPage = CRect(2 * kMargin, kMargin + kTabHeight + kMargin, 2 * kMargin + pageCx, kMargin + kTabHeight + kMargin + pageCy);
  MapDialogRect(&m_rcPage);
  m_pTemplate = &m_sheetTemplate;
  // Until a page is shown, -1 makes OnTabChange ignore notifications from tabs being added.
  m_nActive = -1;
  const INT_PTR result = CDialog::DoModal();
  for (CPropertyPage* page : m_pages)
    if (page->GetSafeHwnd() != 0) page->DestroyWindow();
  return result;
}

BOOL CPropertySheet::OnInitDialog() {
  CDialog::OnInitDialog();
  auto* tab = static_cast<CTabCtrl*>(GetDlgItem(static_cast<int>(IDC_PROPSHEET_TAB)));
  for (size_t i = 0; i < m_pages.size(); ++i) {
    const DialogTemplate* t = FindDialogTemplate(m_pages[i]->m_nIDTemplate);
    // A page without a template still gets a tab, with no caption, so that tab and page indexes
    // stay equal.
    if (tab != nullptr) tab->InsertItem(static_cast<int>(i), t != nullptr ? t->caption : "");
  }
  for (CPropertyPage* page : m_pages) {
    if (!page->Create(page->m_nIDTemplate, this)) continue;
    page->MoveWindow(&m_rcPage);
    page->ShowWindow(SW_HIDE);
  }
  const int start = static_cast<int>(m_nStartPage) < GetPageCount() ? static_cast<int>(m_nStartPage) : 0;
  SetActivePage(start);
  return TRUE;
}

BOOL CPropertySheet::SetActivePage(int nPage) {
  CPropertyPage* next = GetPage(nPage);
  if (next == nullptr || next->GetSafeHwnd() == 0) return FALSE;
  auto* tab = static_cast<CTabCtrl*>(GetDlgItem(static_cast<int>(IDC_PROPSHEET_TAB)));
  if (nPage == m_nActive) return TRUE;
  if (CPropertyPage* now = GetActivePage()) {
    if (!now->OnKillActive()) {
      // The tab control has already moved its selection when the user clicked, so it is put back
      // on the page that refused.
      if (tab != nullptr) tab->SetCurSel(m_nActive);
      return FALSE;
    }
    now->ShowWindow(SW_HIDE);
  }
  // Set before SetCurSel, so a change notification from it finds the index already equal and does
  // not switch again.
  m_nActive = nPage;
  if (tab != nullptr && tab->GetCurSel() != nPage) tab->SetCurSel(nPage);
  next->OnSetActive();
  next->ShowWindow(SW_SHOW);
  return TRUE;
}

void CPropertySheet::OnTabChange(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  if (m_nActive < 0) return;  // the tabs are still being added
  auto* tab = static_cast<CTabCtrl*>(GetDlgItem(static_cast<int>(IDC_PROPSHEET_TAB)));
  if (tab != nullptr && tab->GetCurSel() != m_nActive) SetActivePage(tab->GetCurSel());
}

// Only the front page is asked; the others gave up their data when they were left, or were never
// shown.
void CPropertySheet::OnOK() {
  if (CPropertyPage* now = GetActivePage()) {
    if (!now->OnKillActive()) return;
  }
  for (CPropertyPage* page : m_pages)
    if (page->GetSafeHwnd() != 0) page->OnOK();
  EndDialog(IDOK);
}

// OnKillActive is not asked, so the front page's controls are not read. Pages left earlier have
// already taken their data, so the caller should use page data only after IDOK.
void CPropertySheet::OnCancel() {
  for (CPropertyPage* page : m_pages)
    if (page->GetSafeHwnd() != 0) page->OnCancel();
  EndDialog(IDCANCEL);
}
