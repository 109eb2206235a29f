// The trade settings in the real frame: the panel's 设置 opens "下单设置", OK keeps the options in
// TaBaseCfg.dat and DiDerav.ini, and the next start reads them; the keypad command panel.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "core/frame_settings.h"
#include "core/messages.h"
#include "frame/main_frame.h"
#include "platform/afx/profile.h"
#include "platform/ui/message_pump.h"
#include "res/trade_bar_ids.h"
#include "res/trade_ids.h"
#include "res/trade_settings_ids.h"
#include "res/trade_small_ids.h"
#include "terminal_fixture.h"
#include "trade/ui/keypad_order_dlg.h"
#include "trade/ui/ta_base_cfg.h"
#include "trade/ui/trade_config_sheet.h"

namespace {

const char kTradeIni[] =
    "[System]\r\nOnekeyHot=123479\r\n"
    "[TradeBroke]\r\n模拟期货=21 0001 ignored 0\r\n"
    "[TradeServers]\r\n模拟网关=1 127.0.0.1 7701 HELLO1 HELLO2\r\n";

class TradeSettingsFrame : public TerminalFixture {
 protected:
  void TearDown() override {
    CloseMainFrame();
    std::memset(g_abTaBaseCfg, 0, sizeof g_abTaBaseCfg);
    TerminalFixture::TearDown();
  }
  // The frame on the simulator with the panel the trading entry makes, shown as a login shows it.
  CTradeBar* OpenPanel() {
    CMainFrame* frame = OpenDocument();
    if (frame == nullptr || !PumpMessagesUntil([frame] { return !frame->Session().m_init.m_bNoZqData; }, kWaitMs)) return nullptr;
    dialogAnswer_ = IDCANCEL;
    const size_t asked = asked_.size();
    frame->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
    CTradeBar& bar = frame->m_wndTradeBar;
    if (!IsWindow(bar.GetSafeHwnd()) || !PumpMessagesUntil([&] { return asked_.size() > asked; }, kWaitMs)) return nullptr;
    frame->SendMessage(UM_ACTION, ACT_TRADEBAR, 1);
    PumpMessages();
    return &bar;
  }
  void WriteTradeFolder() {
    WriteWorkingFolder();
    WriteFile("DiDerav.ini", kTradeIni);
    std::filesystem::create_directories(dir_ + "DiDerav2");
  }
  // Presses 设置 with answer filling the sheet; the sheet's caption and button come back.
  int PressSettings(CTradeBar* bar, const std::function<int(CTradeConfigSheet&)>& answer) {
    int sheets = 0;
    SetAnswerer([&](const AnswerRequest& r) {
      auto* sheet = r.kind == AnswerKind::kDialog ? dynamic_cast<CTradeConfigSheet*>(r.dialog) : nullptr;
      if (sheet == nullptr) return Record(r);
      ++sheets;
      CString caption;
      sheet->GetWindowText(caption);
      caption_ = caption;
      return answer(*sheet);
    });
    bar->SendMessage(WM_COMMAND, IDC_TB_SETTINGS, 0);
    SetAnswerer([this](const AnswerRequest& r) { return Record(r); });
    return sheets;
  }
  // As the fixture's answerer: the question kept, dialogs answered with dialogAnswer_.
  int Record(const AnswerRequest& r) {
    asked_.push_back({r.kind, static_cast<const char*>(r.text), static_cast<const char*>(r.caption),
                      r.dialog != nullptr ? r.dialog->m_nIDTemplate : 0u, CRect()});
    return r.kind == AnswerKind::kDialog ? dialogAnswer_ : IDOK;
  }
  std::string caption_;
};

TEST_F(TradeSettingsFrame, SettingsOpensTheSheetAndItsOptionsComeBackAtTheNextStart) {
  WriteTradeFolder();
  CTradeBar* bar = OpenPanel();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(PressSettings(bar, [](CTradeConfigSheet& s) {
              CTradeCfgBasePage& p = s.m_pageBase;
              p.CheckDlgButton(static_cast<int>(TradeOptionControl(2)), 1);
              p.CheckDlgButton(static_cast<int>(TradeOptionControl(13)), 1);
              p.CheckDlgButton(static_cast<int>(IDC_CFG_RISK_FIRST), 0);
              p.CheckDlgButton(static_cast<int>(IDC_CFG_RISK_SECOND), 1);
              p.SetDlgItemText(static_cast<int>(IDC_CFG_GUAJIA_DOTS), "4");
              return IDOK;
            }),
            1);
  EXPECT_EQ(caption_, "下单设置");
  std::string expected(27, '\0');
  expected[2] = expected[13] = expected[TRADE_OPTION_RISK] = 1;
  EXPECT_EQ(ReadFile("TaBaseCfg.dat"), expected);
  char dots[8] = {};
  GetPrivateProfileString("System", "GuajiaMoreDots", "", dots, sizeof dots, (dir_ + "DiDerav.ini").c_str());
  EXPECT_STREQ(dots, "4");

  // Cancel keeps everything as it was.
  EXPECT_EQ(PressSettings(bar, [](CTradeConfigSheet& s) {
              s.m_pageBase.CheckDlgButton(static_cast<int>(TradeOptionControl(2)), 0);
              return IDCANCEL;
            }),
            1);
  EXPECT_EQ(g_abTaBaseCfg[2], 1);

  CloseMainFrame();
  std::memset(g_abTaBaseCfg, 0, sizeof g_abTaBaseCfg);
  g_nGuajiaMoreDots = 0;
  bar = OpenPanel();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(g_abTaBaseCfg[2], 1) << "the next start reads TaBaseCfg.dat";
  EXPECT_EQ(g_nGuajiaMoreDots, 4);
  PressSettings(bar, [](CTradeConfigSheet& s) {
    CTradeCfgBasePage& p = s.m_pageBase;
    EXPECT_TRUE(p.IsDlgButtonChecked(static_cast<int>(TradeOptionControl(2))));
    EXPECT_TRUE(p.IsDlgButtonChecked(static_cast<int>(TradeOptionControl(13))));
    EXPECT_TRUE(p.IsDlgButtonChecked(static_cast<int>(IDC_CFG_RISK_SECOND)));
    EXPECT_EQ(p.GetDlgItemInt(static_cast<int>(IDC_CFG_GUAJIA_DOTS)), 4u);
    return IDCANCEL;
  });
}

// The keypad panel's keys and buttons become the panel's commands; the keypad's + does nothing.
TEST_F(TradeSettingsFrame, TheKeypadPanelTurnsKeysAndButtonsIntoPanelCommands) {
  WriteTradeFolder();
  CTradeBar* bar = OpenPanel();
  ASSERT_NE(bar, nullptr);
  bar->m_bKeypadMode = 1;
  CDlgKeypadOrder keypad(bar, bar);
  ASSERT_TRUE(keypad.Create());
  EXPECT_EQ(keypad.GetParent(), bar);
  auto key = [&](UINT vk, HWND at) {
    for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
      MSG msg{};
      msg.hwnd = at;
      msg.message = message;
      msg.wParam = vk;
      EXPECT_TRUE(keypad.PreTranslateMessage(&msg)) << vk;
    }
    PumpMessages();
  };
  struct Case {
    std::function<void()> press;
    int tab;
    int cancelPick;
  } cases[] = {
      {[&] { keypad.SendMessage(WM_COMMAND, IDC_KEYPAD_TRADES, 0); PumpMessages(); }, TRADE_TAB_TRADES, -1},
      {[&] { key('5', keypad.GetSafeHwnd()); }, TRADE_TAB_POSITIONS, -1},
      {[&] { key(VK_NUMPAD0 + 8, keypad.GetSafeHwnd()); }, TRADE_TAB_FUNDS, -1},
      {[&] { key(VK_ADD, keypad.GetSafeHwnd()); }, TRADE_TAB_FUNDS, -1},
      {[&] { keypad.SendMessage(WM_COMMAND, IDC_KEYPAD_CANCEL, 0); PumpMessages(); }, TRADE_TAB_ORDERS, 1},
      // Enter runs the focused button: 6 委托查询.
      {[&] { key(VK_RETURN, keypad.GetDlgItem(static_cast<int>(IDC_KEYPAD_ORDERS))->GetSafeHwnd()); }, TRADE_TAB_ORDERS, 0},
  };
  for (const Case& c : cases) {
    keypad.GetDlgItem(static_cast<int>(IDC_KEYPAD_ORDERS))->SetFocus();
    c.press();
    EXPECT_EQ(g_nTradeTab, c.tab);
    if (c.cancelPick >= 0) {
      EXPECT_EQ(g_bCancelPick, c.cancelPick);
    }
  }
  // A click on the panel makes it the entry; 多帐户登录 asks for a login.
  bar->m_nEntryMode = 1;
  keypad.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  EXPECT_EQ(bar->m_nEntryMode, 2);
  const size_t asked = asked_.size();
  keypad.SendMessage(WM_COMMAND, IDC_KEYPAD_LOGIN, 0);
  EXPECT_GT(asked_.size(), asked);
  EXPECT_EQ(asked_.back().dialogId, IDD_TRADE_LOGIN);
  keypad.DestroyWindow();
}

}  // namespace
