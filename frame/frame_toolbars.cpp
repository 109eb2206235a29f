// The frame's tool bars: their creation and the sides and visibility the profile keeps for them.
#include "core/ini_helpers.h"
#include "frame/main_frame.h"
#include "res/resource.h"

namespace {

// The profile section of the bars' state.
constexpr char kToolBarSection[] = "ToolBars";

}  // namespace

BOOL CMainFrame::CreateToolBars() {
  constexpr DWORD kBarStyle = WS_CHILD | CBRS_TOOLTIPS | CBRS_GRIPPER;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, kBarStyle | WS_VISIBLE | CBRS_ALIGN_LEFT, ID_MAIN_TOOLBAR) ||
      !m_wndToolBar.LoadToolBar(IDR_TOOLBAR_MAIN)) {
    return FALSE;
  }
  if (!m_wndDrawBar.CreateEx(this, TBSTYLE_FLAT, kBarStyle | CBRS_ALIGN_RIGHT, ID_DRAW_TOOLBAR) ||
      !m_wndDrawBar.LoadToolBar(IDR_TOOLBAR_DRAW)) {
    return FALSE;
  }
  m_wndDrawBar.SetWindowText("画线工具");
  m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
  m_wndDrawBar.EnableDocking(CBRS_ALIGN_ANY);
  CString file = MainSettingsFile();
  m_wndToolBar.LoadState(file, kToolBarSection);
  m_wndDrawBar.LoadState(file, kToolBarSection);
  return TRUE;
}

void CMainFrame::SaveToolBars() {
  CString file = MainSettingsFile();
  m_wndToolBar.SaveState(file, kToolBarSection);
  m_wndDrawBar.SaveState(file, kToolBarSection);
}
