// The frame's formula commands: the formula editor over the frame's store and categories.
#include "core/common_utils.h"
#include "formula/former_edit_dlg.h"
#include "frame/main_frame.h"
#include "platform/afx/path.h"

void CMainFrame::OnFormerManage() {
  if (!m_pFormerStore) return;
  CFormerEditDlg dlg(m_pFormerStore.get(), &m_formerCategories, 0, -1, this, &m_functionHelp,
                     ResolvePath(static_cast<const char*>(g_strAppDir + "FmFunExplain.Cfg")));
  dlg.DoModal();
}
