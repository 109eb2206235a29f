/*
 * Runs the dialog on the frame's own category popup: OnInitDialog borrows it, OnCategory notes the
 * command picked and shows its text, and OnOK turns that command into the number kept in
 * g_nNewsHighlightItem. The menu belongs to the frame, so it has to go back before the dialog's
 * window does.
 */
#include "frame/news_care_dlg.h"

#include "market/news_store.h"
#include "pages/lent_popup.h"
#include "pages/grid_ctrl_news.h"
#include "platform/ui/menu.h"
#include "res/info_ids.h"
#include "res/settings_ids.h"

namespace {

constexpr unsigned kFirstCategory = NEWS_ALL_COMMAND + 1;
constexpr unsigned kLastCategory = NEWS_ALL_COMMAND + 100;

}  // namespace

BEGIN_MESSAGE_MAP(CNewsCareDlg, CDialog)
  ON_COMMAND_RANGE(kFirstCategory, kLastCategory, OnCategory)
END_MESSAGE_MAP()

CNewsCareDlg::CNewsCareDlg(CMenu* newsMenu, int categories, CWnd* pParent)
    : CDialog(IDD_NEWS_CARE, pParent), m_nCount(categories), m_pNewsMenu(newsMenu) {}

// Covers a dialog destroyed without passing through OnOK or OnCancel.
CNewsCareDlg::~CNewsCareDlg() { TakeBackPopup(this, m_pNewsMenu); }

BOOL CNewsCareDlg::OnInitDialog() {
  LendPopup(this, m_pNewsMenu, 0, kLentMenuText);
  if (m_pNewsMenu != nullptr)
    for (unsigned id : {NEWS_ALL_COMMAND, NEWS_SUPPLEMENT_COMMAND}) m_pNewsMenu->EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED);
  // Runs before the base call, which moves m_strCategory into the control. A stored number of 0 or
  // past the categories leaves the text empty.
  if (m_pNewsMenu != nullptr && g_nNewsHighlightItem >= 1 && g_nNewsHighlightItem < m_nCount)
    m_pNewsMenu->GetMenuString(NEWS_ALL_COMMAND + static_cast<UINT>(g_nNewsHighlightItem), m_strCategory, MF_BYCOMMAND);
  return CDialog::OnInitDialog();
}

void CNewsCareDlg::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, IDC_NEWS_CATEGORY, m_strCategory); }

void CNewsCareDlg::OnCategory(UINT id) {
  m_nCommand = id;
  m_strCategory.Empty();
  if (m_pNewsMenu != nullptr) m_pNewsMenu->GetMenuString(id, m_strCategory, MF_BYCOMMAND);
  UpdateData(FALSE);
}

void CNewsCareDlg::OnOK() {
  const int index = static_cast<int>(m_nCommand) - static_cast<int>(NEWS_ALL_COMMAND);
  // With no command picked the former highlight stays.
  if (m_nCommand != 0 && index < m_nCount) g_nNewsHighlightItem = static_cast<int16_t>(index);
  TakeBackPopup(this, m_pNewsMenu);
  EndDialog(IDOK);
}

void CNewsCareDlg::OnCancel() {
  TakeBackPopup(this, m_pNewsMenu);
  CDialog::OnCancel();
}
