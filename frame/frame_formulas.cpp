// The frame's formula commands: the formula editor over the frame's store and categories.
#include "formula/former_edit_dlg.h"
#include "frame/main_frame.h"

void CMainFrame::OnFormerManage() {
  if (!m_pFormerStore) return;
  CFormerEditDlg dlg(m_pFormerStore.get(), &m_formerCategories, 0, -1, this);
  dlg.DoModal();
}
