// The frame's own window commands: maximized, minimized and restored, each offered only when the
// frame is not already so.
#include "frame/main_frame.h"

void CMainFrame::OnSize(UINT nType, int cx, int cy) {
  CFrameWnd::OnSize(nType, cx, cy);
  m_nSizeType = static_cast<int>(nType);
}

void CMainFrame::OnWindowMaximize() { ShowWindow(SW_SHOWMAXIMIZED); }
void CMainFrame::OnWindowMinimize() { ShowWindow(SW_SHOWMINIMIZED); }
void CMainFrame::OnWindowRestore() { ShowWindow(SW_RESTORE); }

void CMainFrame::OnUpdateWindowMaximize(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nSizeType != SIZE_MAXIMIZED); }
void CMainFrame::OnUpdateWindowMinimize(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nSizeType != SIZE_MINIMIZED); }
void CMainFrame::OnUpdateWindowRestore(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nSizeType == SIZE_MAXIMIZED); }
