// The frame's screen files: the whole pane tree saved and loaded, the start screen, and the screen
// commands of the menu.
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/display_names.h"
#include "core/input_log.h"
#include "core/app_paths.h"
#include "core/sys_control.h"
#include "frame/main_frame.h"
#include "frame/screen_file.h"
#include "pages/blank_view.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/path.h"
#include "platform/afx/profile.h"
#include "platform/ui/answerer.h"
#include "platform/ui/file_dialog.h"

namespace {

constexpr char kMaximizedRefusal[] = "窗口最大化状态下不允许保存或调入屏幕!";
constexpr char kScreenFilter[] = "屏幕文件 (*.scr)|*.scr||";
constexpr char kOpenFailed[] = "打开屏幕文件失败!";
constexpr int kLogLevel = 200;
constexpr int kLogPosition = 2000;
constexpr int kLogOfSave = 100;
constexpr int kLogOfLoad = 105;

bool Exists(const CString& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(ResolvePath(static_cast<LPCSTR>(path)), ec);
}

CString StartScreenName() {
  char name[260] = {};
  GetPrivateProfileString("System", "启动屏幕", "", name, sizeof name, g_strProfile);
  return name;
}

// A name that does not exist as written is taken in the application directory.
CString InAppDirUnlessExists(const CString& name) { return Exists(name) ? name : g_strAppDir + name; }

}  // namespace

BOOL CMainFrame::SaveScreenFile(const CString& path) {
  if (g_bPaneMaximized || m_pRootSplit == nullptr) return FALSE;
  CRect area;
  m_pRootSplit->GetClientRect(&area);
  // A file without a size could never be loaded again.
  if (area.Width() <= 0 || area.Height() <= 0) return FALSE;
  std::vector<uint8_t> bytes;
  AppendScrHeader(&bytes, area.Width(), area.Height());
  m_pRootSplit->SaveTree(&bytes);
  const std::string file = ResolvePath(static_cast<LPCSTR>(path));
  if (!WriteFileAtomic(file, bytes.data(), bytes.size())) {
    const std::string text = WriteFailureText(file, errno);
    WriteErrorLog(kLogLevel, kLogPosition, kLogOfSave, text.c_str());
    MessageBox(text.c_str(), nullptr, MB_OK);
    return FALSE;
  }
  return TRUE;
}

// The whole file is checked before the tree goes, so a damaged file leaves the screen as it was.
BOOL CMainFrame::LoadScreenFile(const CString& path) {
  if (g_bPaneMaximized || m_pRootSplit == nullptr) return FALSE;
  const std::string file = ResolvePath(static_cast<LPCSTR>(path));
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return FALSE;
  if (size > SCR_MAX_FILE) {
    LogBadInput(path, "larger than any screen", static_cast<size_t>(size));
    return FALSE;
  }
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) {
    WriteErrorLog(kLogLevel, kLogPosition, kLogOfLoad, kOpenFailed);
    return FALSE;
  }
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (const char* why = CheckScreenFile(data, bytes.size())) {
    LogBadInput(path, why, bytes.size());
    return FALSE;
  }

  CDocument* doc = GetActiveDocument();
  if (doc == nullptr) doc = g_createCtx.m_pCurrentDoc;
  const BOOL autoDelete = doc != nullptr ? doc->m_bAutoDelete : FALSE;
  if (doc != nullptr) doc->m_bAutoDelete = FALSE;
  m_pRootSplit->DestroyChildren();
  if (doc != nullptr) doc->m_bAutoDelete = autoDelete;
  SendReleaseAllPanes();
  g_nNextPaneId = FIRST_PANE_ID;
  g_sysControl.RemovePaneFonts();

  CRect area;
  m_pRootSplit->GetClientRect(&area);
  const ST_ScrHeader head = ReadScrHeader(data);
  const double yScale = static_cast<double>(area.Height()) / head.height;
  const double xScale = static_cast<double>(area.Width()) / head.width;
  // A new splitter is made at its parent's size, its view with it: the tree is built in a pane area
  // of one pixel and laid out once at its real size, so no back store of a whole area is made and
  // copied for every pane.
  CRect place;
  m_pRootSplit->GetWindowRect(&place);
  ScreenToClient(&place);
  m_pRootSplit->MoveWindow(CRect(place.left, place.top, place.left + 1, place.top + 1), FALSE);
  g_bLoadingScreen = true;
  const BYTE* cursor = data + sizeof(ST_ScrHeader);
  m_pRootSplit->LoadTree(yScale, xScale, &cursor, 0, 0, nullptr);
  m_pRootSplit->MoveWindow(&place, TRUE);
  m_pRootSplit->RecalcLayout();
  RecalcLayout();
  g_bLoadingScreen = false;
  if (doc != nullptr) InitRestoredViews(doc);
  return TRUE;
}

// Handles first: a page's first update may replace views.
void CMainFrame::InitRestoredViews(CDocument* doc) {
  g_bRestoringScreen = 1;
  std::vector<HWND> views;
  for (POSITION pos = doc->GetFirstViewPosition(); pos != nullptr;) {
    auto* page = dynamic_cast<CBasePageView*>(doc->GetNextView(pos));
    if (page == nullptr) break;
    views.push_back(page->GetSafeHwnd());
  }
  for (HWND handle : views) {
    auto* view = dynamic_cast<CBasePageView*>(CWnd::FromHandle(handle));
    if (view == nullptr) continue;
    view->OnInitialUpdate();
    view = dynamic_cast<CBasePageView*>(CWnd::FromHandle(handle));
    if (view == nullptr || !view->m_bPageFailed || view->m_pSplitPane == nullptr) continue;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CBlankView);
    context.m_pCurrentDoc = view->GetDocument();
    context.m_pCurrentFrame = this;
    CNestSplitWnd* pane = view->m_pSplitPane;
    auto* blank = dynamic_cast<CBasePageView*>(pane->ReplaceView(view, 0, 0, &context));
    if (blank == nullptr) continue;
    blank->m_pSplitPane = pane;
    ST_PageDesc page = FreshPageDesc();
    page.type = PAGE_BLANK;
    blank->SetPageDesc(&page);
    blank->OnInitialUpdate();
  }
  g_bRestoringScreen = 0;
  POSITION pos = doc->GetFirstViewPosition();
  auto* first = dynamic_cast<CBasePageView*>(doc->GetNextView(pos));
  if (first == nullptr) return;
  if (first->m_pSplitPane != nullptr) {
    first->m_pSplitPane->SetActivePane(0, 0);
  } else {
    SetActiveView(first);
  }
}

void CMainFrame::ActionStartScreen() {
  const CString name = StartScreenName();
  if (name.IsEmpty()) return;
  const CString path = InAppDirUnlessExists(name);
  if (!Exists(path)) return;
  g_strStartScreen = path;
  LoadScreenFile(path);
}

// The user asked for this screen at the next start: without a start screen named, the screen is
// saved under the one a new working folder has, and the profile names it.
void CMainFrame::SaveStartScreen() {
  CString name = StartScreenName();
  if (name.IsEmpty()) name = SCR_START_SCREEN;
  if (!SaveScreenFile(InAppDirUnlessExists(name))) return;
  WritePrivateProfileString("System", "启动屏幕", name, g_strProfile);
}

void CMainFrame::OnSaveScreen() {
  if (g_bPaneMaximized) {
    MessageBox(kMaximizedRefusal, nullptr, MB_OK);
    return;
  }
  const CString title = CString("启动屏幕为:") + StartScreenName() + " 保存为:";
  CFileDialog dlg(FALSE, "scr", g_strStartScreen, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kScreenFilter, this);
  dlg.m_ofn.lpstrTitle = title;
  dlg.m_ofn.lpstrInitialDir = g_strAppDir;
  if (dlg.DoModal() != IDOK) return;
  SaveScreenFile(dlg.GetPathName());
}

void CMainFrame::OnLoadScreen() {
  if (g_bPaneMaximized) {
    MessageBox(kMaximizedRefusal, nullptr, MB_OK);
    return;
  }
  CFileDialog dlg(TRUE, "scr", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kScreenFilter, this);
  dlg.m_ofn.lpstrInitialDir = g_strAppDir;
  if (dlg.DoModal() != IDOK) return;
  g_strStartScreen = dlg.GetPathName();
  LoadScreenFile(g_strStartScreen);
}

// The list comes from a configuration file: a name that would leave the application directory is
// not opened.
void CMainFrame::OnPresetScreen(UINT nID) {
  const int index = static_cast<int>(nID - ID_SCREEN_PRESET_FIRST);
  if (index < 0 || index >= m_arrPredefScreens.GetSize()) return;
  if (g_bPaneMaximized) {
    MessageBox(kMaximizedRefusal, nullptr, MB_OK);
    return;
  }
  const CString& name = m_arrPredefScreens[index];
  if (!IsSafeFileName(static_cast<LPCSTR>(name))) {
    LogBadInput("BlkAttr.cfg [Scr]", "a screen that is no file name of the application directory",
                static_cast<size_t>(name.GetLength()));
    return;
  }
  const CString path = g_strAppDir + name;
  if (path == g_strStartScreen) return;
  g_strStartScreen = path;
  LoadScreenFile(path);
}
