#include "app/client_app.h"

#include "app/startup_probe.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "chart/kline_page_view.h"
#include "frame/main_frame.h"
#include "frame/page_doc.h"
#include "market/news_page_view.h"
#include "market/report_page_view.h"
#include "platform/afx/path.h"
#include "platform/afx/profile.h"
#include "platform/ui/answerer.h"
#include "res/resource_table.h"
#include "core/app_paths.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"

const char kAppTitle[] = "青砾朔禾";

namespace {

std::string CurrentDirectory() {
  char buf[4096];
  if (getcwd(buf, sizeof buf) == nullptr) return "./";
  std::string dir = buf;
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

bool FileExists(const char* path) {
  FILE* f = std::fopen(ResolvePath(path).c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CClientApp, CWinApp)
  ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
END_MESSAGE_MAP()

CClientApp::CClientApp() : CWinApp(kAppTitle), m_strProfileName(std::string(program_invocation_short_name) + ".INI") {}

BOOL CClientApp::InitInstance() {
  InstallStartupProbe();
  RegisterReportPage();
  RegisterNewsPage();
  RegisterChartPages();
  LoadResources();
  std::string dir = CurrentDirectory();
  BuildAppPaths(dir.c_str(), m_strProfileName.c_str());

  if (static_cast<int>(GetPrivateProfileInt("System", "VqMultiRun", 0, g_strProfile)) != MULTI_RUN_GUARD) {
    m_instance = std::make_unique<CSingleInstance>(dir);
    if (!m_instance->Acquire()) return FALSE;
  }

  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CPageDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CBlankView)));
  if (!FileExists(g_strCfgFile)) {
    CString text = g_strCfgFile + " 不存在!";
    AfxMessageBox(text);
    return FALSE;
  }
  ReadStartupSwitches();

  m_nCmdShow = SW_SHOWMAXIMIZED;
  CCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);
  if (!ProcessShellCommand(cmdInfo)) return FALSE;

  char appName[128] = {};
  GetPrivateProfileString("System", "AppName", "", appName, sizeof appName, g_strProfile);
  g_strAppTitle = CString(kAppTitle) + appName;
  m_pMainWnd->SetWindowText(g_strAppTitle);
  m_pMainWnd->ShowWindow(m_nCmdShow);
  return TRUE;
}
