/*
 * The dialog borrows the frame's category popup, takes a category from its menu commands and a
 * span from the date and hour fields, and leaves the span as two yymmddHH numbers. Lending in
 * OnInitDialog is paired with taking back on OK, on Cancel and in the destructor. The check of the
 * span stands apart as a free function on such numbers.
 */
#include "market/news_supply_dlg.h"

#include <cstdlib>

#include "market/news_store.h"
#include "pages/lent_popup.h"
#include "platform/ui/date_time_ctrl.h"
#include "platform/ui/menu.h"
#include "res/info_ids.h"

namespace {

constexpr unsigned kFirstCategory = NEWS_ALL_COMMAND + 1;
constexpr unsigned kLastCategory = NEWS_ALL_COMMAND + 100;

// atoi reads the digits as decimal, leading zeros included: "05030709" becomes 5030709.
int NumberOf(const CTime& t, const char* format) { return std::atoi(t.Format(format)); }

}  // namespace

BEGIN_MESSAGE_MAP(CNewsSupplyDlg, CDialog)
  ON_COMMAND_RANGE(kFirstCategory, kLastCategory, OnCategory)
END_MESSAGE_MAP()

CNewsSupplyDlg::CNewsSupplyDlg(CMenu* newsMenu, CWnd* pParent) : CDialog(IDD_NEWS_SUPPLY, pParent), m_pNewsMenu(newsMenu) {}

// Also covers a dialog destroyed without passing through OnOK or OnCancel.
CNewsSupplyDlg::~CNewsSupplyDlg() { TakeBackPopup(this, m_pNewsMenu); }

BOOL CNewsSupplyDlg::OnInitDialog() {
  LendPopup(this, m_pNewsMenu, 0, kLentMenuText);
  if (m_pNewsMenu != nullptr)
    for (unsigned id : {NEWS_ALL_COMMAND, kFirstCategory, kFirstCategory + 1, NEWS_SUPPLEMENT_COMMAND})
      m_pNewsMenu->EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED);
  const CTime now = CTime::GetCurrentTime();
  m_nNow = NumberOf(now, "%y%m%d%H");
  // The span starts as the whole of yesterday, hours 0 to 23. These members must be set before
  // CDialog::OnInitDialog, which copies them into the controls.
  m_timeStart = m_timeEnd = now - CTimeSpan(86400);
  m_nStartHour = 0;
  m_nEndHour = 23;
  return CDialog::OnInitDialog();
}

void CNewsSupplyDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_NEWS_CATEGORY, m_strCategory);
  DDX_DateTimeCtrl(pDX, IDC_NEWS_SUPPLY_START_DATE, m_timeStart);
  DDX_Text(pDX, IDC_NEWS_SUPPLY_START_HOUR, m_nStartHour);
  DDV_MinMaxInt(pDX, m_nStartHour, 0, 23);
  DDX_DateTimeCtrl(pDX, IDC_NEWS_SUPPLY_END_DATE, m_timeEnd);
  DDX_Text(pDX, IDC_NEWS_SUPPLY_END_HOUR, m_nEndHour);
  DDV_MinMaxInt(pDX, m_nEndHour, 0, 23);
}

void CNewsSupplyDlg::OnCategory(UINT id) {
  // What was typed stays; a bad hour is told now and again at OK.
  UpdateData(TRUE);
  // Command 34002 gives category 3. The range in the message map keeps the result within 1 to 100.
  m_nCategory = static_cast<int>(id - NEWS_ALL_COMMAND);
  m_strCategory.Empty();
  if (m_pNewsMenu != nullptr) m_pNewsMenu->GetMenuString(id, m_strCategory, MF_BYCOMMAND);
  UpdateData(FALSE);
}

void CNewsSupplyDlg::OnOK() {
  if (m_nCategory < 0) {
    MessageBox("您未先选择待补充的财经信息分类!", nullptr, MB_OK);
    return;
  }
  // An hour outside 0 to 23 fails the exchange, and the dialog stays open with the popup still
  // lent.
  if (!UpdateData(TRUE)) return;
  // 5 March 2024 at hour 9 gives 240305 * 100 + 9 = 24030509.
  m_nStart = NumberOf(m_timeStart, "%y%m%d") * 100 + m_nStartHour;
  m_nEnd = NumberOf(m_timeEnd, "%y%m%d") * 100 + m_nEndHour;
  TakeBackPopup(this, m_pNewsMenu);
  EndDialog(IDOK);
}

void CNewsSupplyDlg::OnCancel() {
  TakeBackPopup(this, m_pNewsMenu);
  CDialog::OnCancel();
}

bool IsNewsSupplySpanValid(int now, int start, int end) {
  const int fromStart = now - start;
  const int fromEnd = now - end;
  // The limits ahead of now are 2 for the start and 23 for the end. With now 24030510, an end of
  // 24030523 differs by -13 and passes, while 24030600 differs by -90 and fails.
  return fromStart <= 600000 && fromStart >= -2 && fromEnd <= 600000 && fromEnd >= -23;
}
