#include "frame/frame_session.h"

#include "frame/download_dlg.h"

#include "core/frame_clock.h"
#include "core/frame_settings.h"
#include "frame/addr_redirector.h"
#include "frame/connection_settings.h"
#include "frame/main_frame.h"
#include "market/news_store.h"
#include "frame/page_doc.h"
#include "frame/quote_login_dlg.h"
#include "platform/afx/profile.h"
#include "platform/ui/answerer.h"
#include "res/message_ids.h"

BEGIN_MESSAGE_MAP(CFrameSession, CQuoteSession)
  ON_WM_CLOSE()
  ON_WM_TIMER()
END_MESSAGE_MAP()

// The session asks for WM_CLOSE when a close must be retried; it is the frame that closes.
void CFrameSession::OnClose() { m_pFrame->PostMessage(WM_CLOSE); }

void CFrameSession::ShowMessageBox(const char* text, const char* title) {
  m_pFrame->MessageBox(text, title, MB_OK);
}

bool CFrameSession::AskYesNo(const char* text, const char* title) {
  return m_pFrame->MessageBox(text, title, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The redirector asks while the user types: an answer after the dialog has closed is not taken.
bool CFrameSession::RunQuoteLogin(ST_QuoteLogin& login) {
  auto redirector = std::make_unique<CAddrRedirector>();
  char host[256] = {};
  GetPrivateProfileString(QUOTE_SECTION, "RedirectAddr", "", host, sizeof host, m_strProfile);
  redirector->m_strHost = host;
  redirector->m_nPort = static_cast<int>(GetPrivateProfileInt(QUOTE_SECTION, "RedirectPort", REDIRECT_DEFAULT_PORT, m_strProfile));
  redirector->m_strRequest = g_strSvrDynIP;
  redirector->m_strProfile = m_strProfile;
  redirector->Start();
  CQuoteLoginDlg dlg(login.user, login.password, static_cast<const char*>(m_strProfile), m_pFrame);
  const INT_PTR answer = dlg.DoModal();
  redirector.reset();
  if (answer != IDOK) return false;
  login.user = dlg.m_strUser;
  login.password = dlg.m_strPassword;
  login.commSettingsChanged = dlg.m_bCommSettingsChanged != 0;
  return true;
}

void CFrameSession::ProgressOpen(int32_t, const char* text, bool showBar) {
  if (m_pProgressDlg != nullptr) m_pProgressDlg->DestroyWindow();
  auto* dlg = new CConnectProgressDlg(&m_pProgressDlg, m_pFrame);
  if (!dlg->Open(text, showBar)) delete dlg;
}

void CFrameSession::ProgressSetText(const char* text) {
  if (m_pProgressDlg != nullptr) m_pProgressDlg->SetText(text);
}

void CFrameSession::ProgressSetFraction(double fraction) {
  if (m_pProgressDlg != nullptr) m_pProgressDlg->SetFraction(fraction);
}

void CFrameSession::ProgressClose() {
  if (m_pProgressDlg != nullptr) m_pProgressDlg->DestroyWindow();
}

void CFrameSession::DestroySessionWindows() {
  CloseConnectProgress();
  if (m_bNoticeTimer) KillTimer(TIMER_NOTICE);
  m_bNoticeTimer = m_bNoticeWaiting = false;
  if (m_pNoticeDlg != nullptr && IsWindow(m_pNoticeDlg->GetSafeHwnd())) m_pNoticeDlg->DestroyWindow();
  m_pNoticeDlg.reset();
  if (m_pDownloadDlg != nullptr) m_pDownloadDlg->DestroyWindow();
}

// A server may send notices faster than anyone reads them: the one window takes the newest text at
// once, then at most every TIMER_NOTICE_MS, so a flood never holds up the frame's own messages.
void CFrameSession::ShowServerNotice(const CString& text) {
  m_strNotice = text;
  if (m_bNoticeTimer) {
    m_bNoticeWaiting = true;
    return;
  }
  ApplyNotice();
  m_bNoticeTimer = SetTimer(TIMER_NOTICE, TIMER_NOTICE_MS) != 0;
}

void CFrameSession::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != TIMER_NOTICE) {
    CQuoteSession::OnTimer(nIDEvent);
    if (nIDEvent == TIMER_FRAME) m_pFrame->m_marginForms.Expire(g_tNow);
    return;
  }
  if (m_bNoticeWaiting) {
    m_bNoticeWaiting = false;
    ApplyNotice();
    return;
  }
  KillTimer(TIMER_NOTICE);
  m_bNoticeTimer = false;
}

// An open window (shown or hidden by its button) takes the text; else a new one opens.
void CFrameSession::ApplyNotice() {
  ++m_nNoticesShown;
  if (m_pNoticeDlg != nullptr && IsWindow(m_pNoticeDlg->GetSafeHwnd())) {
    m_pNoticeDlg->m_strText = m_strNotice;
    m_pNoticeDlg->SetDlgItemText(IDC_RICHMSG_TEXT, m_strNotice);
    if (!m_pNoticeDlg->IsWindowVisible()) m_pNoticeDlg->ShowWindow(SW_SHOW);
    return;
  }
  m_pNoticeDlg = std::make_unique<CRichMsgDlg>(m_strNotice, "主站消息", RICHMSG_SIZE_TEMPLATE, m_pFrame);
  if (m_pNoticeDlg->Create(IDD_RICHMSG, m_pFrame)) m_pNoticeDlg->ShowWindow(SW_SHOW);
}

CWnd* CFrameSession::GetPageView(int index) const { return m_pFrame->GetPageView(index); }

CWnd* CFrameSession::GetActivePageView() const { return m_pFrame->GetActiveView(); }

// This window belongs to the frame: the frame closes itself from its own message, not from here.
void CFrameSession::CloseFrame() {
  m_pFrame->m_bConnectionsClosed = true;
  m_pFrame->PostMessage(WM_CLOSE);
}

void CFrameSession::PostAction(int action) { m_pFrame->PostMessage(UM_ACTION, static_cast<WPARAM>(action), 0); }

void CFrameSession::LayoutCarePz(int stocks) { m_pFrame->LayoutCarePz(stocks != 0); }

void CFrameSession::SendPushSubscription(int mode) { m_pFrame->SendPushSubscription(mode); }

void CFrameSession::AddWizardCommandRows() { m_pFrame->AddWizardCommandRows(); }

void CFrameSession::StepNewsLine() { m_pFrame->StepTabNewsLine(); }

void CFrameSession::CloseNewsPushRange() {
  if (g_dwLastPushedNewsId > g_dwNewsNum) g_dwNewsNum = g_dwLastPushedNewsId;
  g_dwFirstPushedNewsId = g_dwLastPushedNewsId = 0;
}

void CFrameSession::OnNewsTitles(const ST_CommEvent* event) { m_pFrame->OnNewsTitles(event); }

void CFrameSession::OnNewsText(const ST_CommEvent* event) { m_pFrame->OnNewsText(event); }

HWND CFrameSession::GetInfoWindow() const {
  return m_pFrame->m_pInfoDlg != nullptr ? m_pFrame->m_pInfoDlg->GetSafeHwnd() : 0;
}

void CFrameSession::FatalError(const char* text) {
  ShowMessageBox(text, "");
  m_pFrame->m_bCloseNoAsk = true;
  m_pFrame->PostMessage(WM_CLOSE);
}
