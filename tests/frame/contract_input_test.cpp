// The contract-input dialogs' borrowing of the frame's keyboard wizard: where they open, what the
// wizard lists while lent, the keys they keep, OK under the keep-open setting, and giving it back.
#include <cstring>
#include <vector>

#include "core/code_tables.h"
#include "core/messages.h"
#include "frame/main_frame.h"
#include "pages/code_search_dlg.h"
#include "pages/contract_input_dlg.h"
#include "platform/ui/message_pump.h"
#include "res/resource.h"
#include "res/search_ids.h"
#include "terminal_fixture.h"
#include "trade/ui/ta_base_cfg.h"

namespace {

// Hears the dialogs' UM_ACTION in place of the frame.
class CActionSink : public CWnd {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> actions;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == UM_ACTION) actions.emplace_back(wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// An order dialog's base on the followed-varieties template, which has the four contract entries.
class COrderLikeDlg : public CContractInputDlg {
 public:
  COrderLikeDlg(CWnd* owner, uint16_t slot) : CContractInputDlg(static_cast<int>(ACT_ORDER_DLG), IDD_CARE_PZ, owner) {
    m_wPosSlot = slot;
    m_byFlags = CONTRACT_DLG_KEEP_OPEN;
  }
};

class ContractInput : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    WriteWorkingFolder();
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    // The command rows join the wizard with the futures tables, after the stock tables.
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0 && g_nQhCodes > 0; }, kWaitMs));
    frame_->ShowCodeWizard(TRUE);  // fills its rows
    frame_->ShowCodeWizard(FALSE);
    ASSERT_TRUE(sink_.CreateMessageOnly());
  }
  void TearDown() override {
    sink_.DestroyWindow();
    g_abTaBaseCfg[TA_BASE_CFG_KEEP_ORDER_DLG] = 0;
    CloseMainFrame();
    TerminalFixture::TearDown();
  }
  std::unique_ptr<COrderLikeDlg> Open(uint16_t slot) {
    auto dlg = std::make_unique<COrderLikeDlg>(&sink_, slot);
    EXPECT_TRUE(dlg->Create(IDD_CARE_PZ, frame_));
    dlg->ShowWindow(SW_SHOW);
    return dlg;
  }
  static CPoint Corner(CWnd* w) {
    CRect r;
    w->GetWindowRect(&r);
    return r.TopLeft();
  }
  // Rows the wizard shows whose keys are commands or formulas.
  int ShownCommandRows() {
    CGridCtrl& grid = frame_->m_codeWizard.m_grid;
    int n = 0;
    for (int r = 0; r < grid.GetRowCount(); ++r)
      if (grid.IsRowShown(r) && grid.GetRowKey(r) >= static_cast<uint32_t>(WIZKEY_COMMAND_BASE)) ++n;
    return n;
  }
  CMainFrame* frame_ = nullptr;
  CActionSink sink_;
};

}  // namespace

TEST_F(ContractInput, ADialogOpensFirstAt300By60AndLaterWhereItWasReleased) {
  CCodeSearchDlg& wizard = frame_->m_codeWizard;
  auto dlg = Open(1);
  EXPECT_EQ(Corner(dlg.get()), CPoint(300, 60));
  CRect popup;
  wizard.GetWindowRect(&popup);
  EXPECT_EQ(popup.right, 300);
  EXPECT_EQ(popup.top, 60);
  CRect r;
  dlg->GetWindowRect(&r);
  dlg->MoveWindow(420, 130, r.Width(), r.Height(), FALSE);
  dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
  dlg.reset();
  EXPECT_EQ(Corner(Open(1).get()), CPoint(420, 130)) << "the slot's place";
  EXPECT_EQ(Corner(Open(2).get()), CPoint(300, 60)) << "another slot";
  g_contractDlgPos[1].templateId = 999;
  EXPECT_EQ(Corner(Open(1).get()), CPoint(300, 60)) << "a slot another template left";
}

// Under a market range too: command and formula rows belong to no market.
TEST_F(ContractInput, WhileLentTheWizardListsCodesOnlyAndAfterwardsAllItHadBefore) {
  CCodeSearchDlg& wizard = frame_->m_codeWizard;
  const char* const texts[3] = {"OPEN", "", "打开画面"};
  wizard.AddCode(static_cast<uint32_t>(WIZKEY_COMMAND_BASE) + 33162, texts, 0, 0);
  for (UINT before : {ID_RANGE_ALL, ID_RANGE_FUTURES}) {
    SCOPED_TRACE(before);
    sink_.actions.clear();
    wizard.m_nRangeCmd = 0;
    wizard.OnRangeCommand(before);
    const int range = wizard.m_nRangeCmd;
    const int commands = ShownCommandRows();
    ASSERT_GE(commands, 1);
    {
      auto dlg = Open(CONTRACT_DLG_NO_SLOT);
      EXPECT_EQ(wizard.GetOwner(), dlg.get());
      EXPECT_EQ(ShownCommandRows(), 0);
      dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
      ASSERT_EQ(sink_.actions.size(), 0u) << "posted, not sent";
      ASSERT_TRUE(PumpMessagesUntil([&] { return sink_.actions.size() == 1; }, kWaitMs));
      EXPECT_EQ(sink_.actions[0].first, ACT_ORDER_DLG) << "Cancel carries no OK bit";
    }
    EXPECT_EQ(wizard.GetOwner(), frame_);
    EXPECT_EQ(wizard.m_bAutoHide, 1);
    EXPECT_FALSE(wizard.IsWindowVisible());
    EXPECT_EQ(wizard.m_nRangeCmd, range);
    EXPECT_EQ(ShownCommandRows(), commands);
  }
}

TEST_F(ContractInput, EnterAndEscNeverCloseTheDialogTabMovesOn) {
  auto dlg = Open(CONTRACT_DLG_NO_SLOT);
  const struct {
    UINT key;
    bool kept;
  } keys[] = {{VK_RETURN, true}, {VK_ESCAPE, true}, {VK_TAB, false}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    MSG msg{dlg->GetSafeHwnd(), WM_KEYDOWN, k.key, 1, 0, {}};
    EXPECT_EQ(dlg->PreTranslateMessage(&msg) != FALSE, k.kept);
  }
  PumpMessagesUntil([] { return false; }, 20);
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_TRUE(sink_.actions.empty());
}

TEST_F(ContractInput, OkOfAnOrderDialogKeepsItOpenOnlyUnderTheKeepOpenSetting) {
  CCodeSearchDlg& wizard = frame_->m_codeWizard;
  g_abTaBaseCfg[TA_BASE_CFG_KEEP_ORDER_DLG] = 1;
  auto dlg = Open(0);
  dlg->SendMessage(WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return sink_.actions.size() == 1; }, kWaitMs));
  EXPECT_EQ(sink_.actions[0].first, ACT_ORDER_DLG | ACT_FLAG_OK);
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_EQ(wizard.GetOwner(), dlg.get()) << "still borrowed";
  EXPECT_EQ(wizard.m_grid.m_bCodesOnly, 1);

  g_abTaBaseCfg[TA_BASE_CFG_KEEP_ORDER_DLG] = 0;
  dlg->SendMessage(WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return sink_.actions.size() == 2; }, kWaitMs));
  EXPECT_FALSE(dlg->IsWindowVisible());
  EXPECT_EQ(wizard.m_grid.m_bCodesOnly, 0);
}

// Two dialogs hold the popup in turn: the first closing hands it to the second, still open, and
// the second gives it home to the frame, never to the first one gone.
TEST_F(ContractInput, ThePopupGoesToTheNewestDialogStillOpenAndHomeLast) {
  CCodeSearchDlg& wizard = frame_->m_codeWizard;
  auto first = Open(CONTRACT_DLG_NO_SLOT);
  auto second = Open(CONTRACT_DLG_NO_SLOT);
  EXPECT_EQ(wizard.GetOwner(), second.get());
  first->SendMessage(WM_COMMAND, IDCANCEL, 0);
  first.reset();
  EXPECT_EQ(wizard.GetOwner(), second.get());
  EXPECT_EQ(wizard.m_grid.m_bCodesOnly, 1) << "still lent";
  EXPECT_EQ(wizard.m_bAutoHide, 0);
  second->SendMessage(WM_COMMAND, IDCANCEL, 0);
  second.reset();
  EXPECT_EQ(wizard.GetOwner(), frame_);
  EXPECT_EQ(wizard.m_grid.m_bCodesOnly, 0);
  EXPECT_EQ(wizard.m_bAutoHide, 1);
  EXPECT_FALSE(wizard.IsWindowVisible());
}
