// 多合约(套利)分析: the frame's modeless multi-contract analysis dialog.
#include <memory>

#include "frame/arbitrage_analysis_dlg.h"
#include "frame/main_frame.h"
#include "res/compare_ids.h"

void CMainFrame::OnMultiAnalysis() {
  CWnd*& slot = m_pModeless[MODELESS_MULTI];
  if (slot != nullptr) return;
  // Owned here until its window exists: a failed Create deletes the dialog and leaves the slot
  // null for another try.
  auto dlg = std::make_unique<CArbitrageAnalysisDlg>(this);
  if (!dlg->Create(IDD_ARBITRAGE_ANALYSIS, this)) return;
  dlg->ShowWindow(SW_SHOW);
  slot = dlg.release();
}
