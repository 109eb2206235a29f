// The main frame's quote session: a message window of its own that hands every question, close and
// deferred action to the frame, and shows the session's progress and the server's notices.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/message_windows.h"
#include "core/quote_session.h"
#include "frame/connect_progress.h"

class CDownloadDlg;
class CMainFrame;

class CFrameSession : public CQuoteSession {
 public:
  explicit CFrameSession(CMainFrame* frame) : m_pFrame(frame) {}

  void OnClose();
  // The frame's close takes the progress and notice windows with the other modeless windows.
  void DestroySessionWindows();

  // The open connect progress window, NULL when none; the server notices' window.
  CConnectProgressDlg* m_pProgressDlg = nullptr;
  std::unique_ptr<CRichMsgDlg> m_pNoticeDlg;
  // How often the notice window took a text: a flood of notices costs a few a second.
  int m_nNoticesShown = 0;

  // The after-market download (frame_download.cpp): its window, the folder its packages go to
  // (empty until the user asks for a download), how many package files and bytes it holds, and
  // whether their import runs.
  CDownloadDlg* m_pDownloadDlg = nullptr;
  CString m_strDownloadDir;
  int m_nPackageFiles = 0;
  int64_t m_nPackageBytes = 0;
  bool m_bImporting = false;
  // A close asked for while the import ran: the import stops after its block, then the close comes again.
  bool m_bCloseAfterImport = false;
  // Sends the request at once when connected, else keeps it for after the login and connects.
  void StartDataDownload(const std::vector<uint8_t>& request);
  // UM_DOWNLOAD_DONE: the packages into the history files, then the window goes.
  void OnDownloadDone();

 protected:
  void ShowMessageBox(const char* text, const char* title) override;
  bool AskYesNo(const char* text, const char* title) override;
  bool RunQuoteLogin(ST_QuoteLogin& login) override;
  void ProgressOpen(int32_t handle, const char* text, bool showBar) override;
  void ProgressSetText(const char* text) override;
  void ProgressSetFraction(double fraction) override;
  void ProgressClose() override;
  void ShowServerNotice(const CString& text) override;
  void StartUpgradeDownload() override;
  CWnd* GetPageView(int index) const override;
  CWnd* GetActivePageView() const override;
  // The number of the pane hosting a page view; 0 for any other window.
  int16_t GetPaneNumber(CWnd* view) const override;
  // TickTables on every page view.
  void TickPageViews(int64_t now) override;
  void CloseFrame() override;
  void PostAction(int action) override;
  void FatalError(const char* text) override;
  void LayoutCarePz(int stocks) override;
  void SendPushSubscription(int mode) override;
  void AddWizardCommandRows() override;
  // The news store is the frame's; a lost connection ends the range of titles pushed over it.
  void CloseNewsPushRange() override;
  void StepNewsLine() override;
  void OnNewsTitles(const ST_CommEvent* event) override;
  void OnNewsText(const ST_CommEvent* event) override;
  void OnDownloadPacket(const ST_CommEvent* event) override;
  HWND GetInfoWindow() const override;
  void OnTimer(UINT_PTR nIDEvent);

 private:
  void ApplyNotice();

  CMainFrame* m_pFrame;
  // The newest notice not shown yet, while the window waits out TIMER_NOTICE_MS since the last one.
  CString m_strNotice;
  bool m_bNoticeWaiting = false;
  bool m_bNoticeTimer = false;

  DECLARE_MESSAGE_MAP()
};
