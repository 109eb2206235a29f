/*
 * Runs the exit dialog with scripted button presses and checks its result and visible controls,
 * then draws a blank page view into a recording device context and checks the one fill it makes.
 * For each table row the answerer reads the controls while DoModal runs and returns the button to
 * press; the comparisons follow once the dialog has closed.
 */
#include "frame/exit_dlg.h"

#include "frame/page_doc.h"
#include "platform/ui/recording_dc.h"
#include "core/sys_control.h"
#include "terminal_fixture.h"

namespace {

struct ExitCase {
  bool download, noSave;
  int press;
  bool warningShown, saveShown;
  int result;
};

}  // namespace

TEST(ExitDlg, ButtonsGiveTheResultAndTheFlagsShowOrHideTheirControls) {
  const ExitCase cases[] = {
      {false, false, IDOK, false, true, EXIT_QUIT},
      {true, false, IDCANCEL, true, true, EXIT_CANCEL},
      {false, false, static_cast<int>(IDC_EXIT_SAVE), false, true, EXIT_SAVE_SCREEN},
      {false, true, IDOK, false, false, EXIT_QUIT},
  };
  for (const ExitCase& c : cases) {
    bool warningShown = false, saveShown = false;
    CString question;
    // The answerer captures this iteration's locals by reference, so it is removed right after
    // DoModal, before they go out of scope.
    SetAnswerer([&](const AnswerRequest& r) {
      // A child shows only inside a shown dialog; the answerer gets it unshown.
      r.dialog->ShowWindow(SW_SHOW);
      warningShown = r.dialog->GetDlgItem(IDC_EXIT_DOWNLOAD_WARNING)->IsWindowVisible();
      saveShown = r.dialog->GetDlgItem(IDC_EXIT_SAVE)->IsWindowVisible();
      // The text is taken only from a visible question; a hidden one leaves the string empty and
      // the last check fails.
      if (r.dialog->GetDlgItem(IDC_EXIT_QUESTION)->IsWindowVisible()) r.dialog->GetDlgItemText(IDC_EXIT_QUESTION, question);
      return c.press;
    });
    CExitDlg dlg(c.download, c.noSave, nullptr);
    dlg.DoModal();
    SetAnswerer(nullptr);
    EXPECT_EQ(dlg.m_nResult, c.result) << c.press;
    EXPECT_EQ(warningShown, c.warningShown) << c.download;
    EXPECT_EQ(saveShown, c.saveShown) << c.noSave;
    EXPECT_EQ(question, "您确定要退出系统吗?") << "the buttons come with their question";
  }
}

TEST(BlankView, FillsItselfWithTheBackgroundColour) {
  g_sysControl.SetColor(1, RGB(1, 2, 3), TRUE);
  // Frames and views delete themselves when destroyed.
  auto* parent = new CFrameWnd;
  ASSERT_TRUE(parent->CreateEx(0, nullptr, "p", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
  auto* view = new CBlankView;
  ASSERT_TRUE(view->Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 120, 80), parent, AFX_IDW_PANE_FIRST));
  CRecordingDC dc;
  view->OnDraw(&dc);
  std::vector<DrawRecord> fills = dc.Find(DrawOp::kFillRect);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].color, RGB(1, 2, 3));
  EXPECT_EQ(fills[0].rect, CRect(0, 0, 120, 80));
  EXPECT_EQ(+view->m_pageDesc.type, PAGE_BLANK);
  // The view is a child window and goes with its parent.
  parent->DestroyWindow();
}
