// The main frame's quote session: a message window of its own that hands every question, close and
// deferred action to the frame.
#pragma once

#include "core/quote_session.h"

class CMainFrame;

class CFrameSession : public CQuoteSession {
 public:
  explicit CFrameSession(CMainFrame* frame) : m_pFrame(frame) {}

  void OnClose();

 protected:
  void ShowMessageBox(const char* text, const char* title) override;
  bool AskYesNo(const char* text, const char* title) override;
  CWnd* GetPageView(int index) const override;
  CWnd* GetActivePageView() const override;
  void CloseFrame() override;
  void PostAction(int action) override;
  void FatalError(const char* text) override;

 private:
  CMainFrame* m_pFrame;

  DECLARE_MESSAGE_MAP()
};
