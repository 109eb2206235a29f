/*
 * Runs the start of the terminal as one sequence in InitInstance, with helpers for the working
 * directory, a file test and the damaged-profile message. The page kinds are registered and the
 * resources loaded first, then the paths are formed, since the profile, configuration and data
 * folder names are read from the globals after that. The folder is claimed before leftovers are
 * removed, because holding it decides how old a temporary must be to go. The frame opens last; a
 * refusal on the way returns FALSE and ends the start.
 */
#include "app/client_app.h"

#include "app/startup_probe.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <QCoreApplication>
#include <QThread>

#include "chart/kline_page_view.h"
#include "frame/main_frame.h"
#include "frame/page_doc.h"
#include "market/index_pages.h"
#include "market/news_page_view.h"
#include "market/report_page_view.h"
#include "market/deal_pages.h"
#include "market/ranking_pages.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/path.h"
#include "platform/afx/profile.h"
#include "platform/ui/answerer.h"
#include "platform/ui/win_app.h"
#include "res/resource_table.h"
#include "core/app_paths.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"

const char kAppTitle[] = "青砾朔禾";

namespace {

constexpr int kStaleTemporarySeconds = 600;  // older than any write in flight
constexpr int kAppFolderDepth = 3;           // the trade, formula and layout folders below it
constexpr int kDataFolderDepth = 2;          // market folders and their day files

// The result ends in a slash because file names are appended to it directly, as CSingleInstance
// does with its lock name: "/opt/app" becomes "/opt/app/", while "/" stays as it is. If the
// directory cannot be read, "./" still names it relatively.
std::string CurrentDirectory() {
  char buf[4096];
  if (getcwd(buf, sizeof buf) == nullptr) return "./";
  std::string dir = buf;
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// Opens the file for reading, so one that exists but may not be read counts as missing too.
bool FileExists(const char* path) {
  FILE* f = std::fopen(ResolvePath(path).c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// A profile too large to be one is told as a damaged file, on the main thread.
void TellRefusedProfile(const char* path, uint64_t size) {
  CString text;
  text.Format("配置文件 %s 已损坏(%llu 字节, 超过 4 MB), 未读取", path, static_cast<unsigned long long>(size));
  // Without an application object there is no event loop to queue to, so the box is shown
  // directly. From another thread the lambda carries its own copy of the text, because path need
  // not outlive this call.
  if (qApp == nullptr || QThread::currentThread() == qApp->thread())
    AfxMessageBox(text);
  else
    QMetaObject::invokeMethod(qApp, [text] { AfxMessageBox(text); }, Qt::QueuedConnection);
}

}  // namespace

BEGIN_MESSAGE_MAP(CClientApp, CWinApp)
  ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
END_MESSAGE_MAP()

CClientApp::CClientApp() : CWinApp(kAppTitle), m_strProfileName(std::string(program_invocation_short_name) + ".INI") {}

BOOL CClientApp::InitInstance() {
  // Set before the first profile read below, so that a refusal there is already reported.
  SetProfileRefusedHandler(TellRefusedProfile);
  InstallStartupProbe();
  RegisterReportPage();
  RegisterNewsPage();
  RegisterRankingPages();
  RegisterDealPages();
  RegisterMarketPages();
  RegisterChartPages();
  LoadResources();
  std::string dir = CurrentDirectory();
  BuildAppPaths(dir.c_str(), m_strProfileName.c_str());
  if (!InstallQtTranslations("zh_CN")) WriteLog("Qt's Chinese translations are not installed");

  // A missing key reads as 0, which is not the guard number, so the folder is locked by default.
  // With the guard set, m_instance stays null, and that later selects the age limit for
  // temporaries.
  if (static_cast<int>(GetPrivateProfileInt("System", "VqMultiRun", 0, g_strProfile)) != MULTI_RUN_GUARD) {
    m_instance = std::make_unique<CSingleInstance>(dir);
    CSingleInstance::Result held = m_instance->Acquire();
    if (held == CSingleInstance::Result::kFolderFailed) AfxMessageBox(m_instance->FolderError().c_str());
    // kRunning ends without a message, since the other terminal has been asked to come forward;
    // kFolderFailed has shown its reason by now.
    if (held != CSingleInstance::Result::kAcquired) return FALSE;
  }
  // Writes cut short by a kill or a power loss left their temporaries; with the folder held no other
  // terminal is writing, else only old ones go.
  const int tempAge = m_instance ? 0 : kStaleTemporarySeconds;
  RemoveStaleTemporaries(dir, kAppFolderDepth, tempAge);
  for (const CString& data : {g_strDataDir, g_strQhDataDir})
    if (!data.IsEmpty()) RemoveStaleTemporaries(ResolvePath(static_cast<const char*>(data)), kDataFolderDepth, tempAge);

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
  // The frame has to exist once this succeeds: m_pMainWnd is used below without a test.
  if (!ProcessShellCommand(cmdInfo)) return FALSE;

  char appName[128] = {};
  // AppName follows the title with no separator and is cut to fit 128 bytes with its terminator;
  // when absent, the title stands alone.
  GetPrivateProfileString("System", "AppName", "", appName, sizeof appName, g_strProfile);
  g_strAppTitle = CString(kAppTitle) + appName;
  m_pMainWnd->SetWindowText(g_strAppTitle);
  m_pMainWnd->ShowWindow(m_nCmdShow);
  return TRUE;
}
