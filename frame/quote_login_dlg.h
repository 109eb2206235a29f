// CQuoteLoginDlg: user id, password and quote server before the connect, with the speed test that
// preselects the best server.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/progress_wnd.h"
#include "frame/speed_test.h"
#include "platform/comm/udp_test_speed.h"
#include "platform/ui/dialog.h"

class CQuoteLoginDlg : public CDialog {
 public:
  // profileFile: the application profile holding [行情主站].
  CQuoteLoginDlg(const char* user, const char* password, const std::string& profileFile, CWnd* pParent);
  ~CQuoteLoginDlg() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // 1 when a speed test started; 0 while one runs anywhere in the program.
  int StartSpeedTest();
  bool SpeedTestRunning() const { return m_thread.joinable(); }

  CString m_strUser;
  CString m_strPassword;
  int m_bCommSettingsChanged = 0;
  std::vector<ST_SpeedTestTarget> m_servers;
  int m_nRememberedServer = -1;
  std::vector<ST_TestSpeedResult> m_results;
  ST_TestSpeedResult* m_pResults = nullptr;  // the speed-test object fills through this
  uint8_t m_nThreadResult = 0;
  std::unique_ptr<CProgressWnd> m_pProgress;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  void OnDestroy();
  void OnCommSettings();
  void OnDeclare();
  // 代理服务器: the proxy settings dialog.
  void OnProxy();
  void OnFindFastest() { StartSpeedTest(); }
  void OnServerDblClk() { OnOK(); }
  LRESULT OnSpeedTestDone(WPARAM wParam, LPARAM lParam);
  LRESULT OnSpeedTestResult(WPARAM wParam, LPARAM lParam);
  LRESULT OnSpeedTestProgress(WPARAM wParam, LPARAM lParam);

 private:
  void LoadServerList();
  // The list's selection becomes g_nCurServer, and 当前站 when it differs from the remembered one.
  void TakeSelection();
  // Asks a running test to end; true when one runs.
  bool RequestSpeedTestEnd();
  // Ends the worker and waits for it: the dialog never goes before its thread.
  void JoinSpeedTest();
  void CloseProgress();

  std::string m_strProfile;
  std::unique_ptr<CUdpTestSpeed> m_pSpeedTest;
  std::thread m_thread;
  bool m_bCancelRequested = false;  // OK or Cancel ended the running test
  HWND m_hUserEdit = 0;
  HWND m_hPasswordEdit = 0;

  DECLARE_MESSAGE_MAP()
};
