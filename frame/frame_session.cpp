#include "frame/frame_session.h"

#include "frame/main_frame.h"
#include "frame/page_doc.h"
#include "platform/ui/answerer.h"

BEGIN_MESSAGE_MAP(CFrameSession, CQuoteSession)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

// The session asks for WM_CLOSE when a close must be retried; it is the frame that closes.
void CFrameSession::OnClose() { m_pFrame->PostMessage(WM_CLOSE); }

void CFrameSession::ShowMessageBox(const char* text, const char* title) {
  m_pFrame->MessageBox(text, title, MB_OK);
}

bool CFrameSession::AskYesNo(const char* text, const char* title) {
  return m_pFrame->MessageBox(text, title, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

CWnd* CFrameSession::GetPageView(int index) const { return m_pFrame->GetPageView(index); }

CWnd* CFrameSession::GetActivePageView() const { return m_pFrame->GetActiveView(); }

// This window belongs to the frame: the frame closes itself from its own message, not from here.
void CFrameSession::CloseFrame() {
  m_pFrame->m_bConnectionsClosed = true;
  m_pFrame->PostMessage(WM_CLOSE);
}

void CFrameSession::PostAction(int action) { m_pFrame->PostMessage(UM_ACTION, static_cast<WPARAM>(action), 0); }

void CFrameSession::FatalError(const char* text) {
  ShowMessageBox(text, "");
  m_pFrame->m_bCloseNoAsk = true;
  m_pFrame->PostMessage(WM_CLOSE);
}
