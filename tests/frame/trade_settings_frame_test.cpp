// The trade settings in the real frame: the panel's 设置 opens "下单设置", OK keeps the options in
// TaBaseCfg.dat and DiDerav.ini, and the next start reads them; the keypad command panel; the stop
// settings of an order or a position become a protective conditional order.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "core/futures_varieties.h"
#include "core/messages.h"
#include "frame/main_frame.h"
#include "platform/afx/profile.h"
#include "platform/ui/message_pump.h"
#include "res/trade_bar_ids.h"
#include "res/trade_ids.h"
#include "res/trade_settings_ids.h"
#include "res/trade_small_ids.h"
#include "sim/variety_file.h"
#include "terminal_fixture.h"
#include "trade/session/trade_codes.h"
#include "trade/ui/keypad_order_dlg.h"
#include "trade/ui/stop_set_dlg.h"
#include "trade/ui/ta_base_cfg.h"
#include "trade/ui/trade_config_sheet.h"

namespace {

// Runs the trade dialogs inside a real main frame with no user: an answerer function receives each
// dialog, fills or reads its controls and returns the button to press. The first fixture opens the
// frame and its panel; the second adds an account, a variety and an order image and passes the
// image through SetOrderStops. Results are read from globals, files and the panel's arrays. Those
// globals outlive a frame, so the fixtures clear or restore them, and a restart is played by
// closing the frame, clearing the globals and opening a new one.
const char kTradeIni[] =
    "[System]\r\nOnekeyHot=123479\r\n"
    "[TradeBroke]\r\n模拟期货=21 0001 ignored 0\r\n"
    "[TradeServers]\r\n模拟网关=1 127.0.0.1 7701 HELLO1 HELLO2\r\n";

class TradeSettingsFrame : public TerminalFixture {
 protected:
  // The frame is closed before the options are zeroed, so the cleared bytes are not what a live
  // frame works with. The base class comes last, as it set up what the frame stands on.
  void TearDown() override {
    CloseMainFrame();
    std::memset(g_abTaBaseCfg, 0, sizeof g_abTaBaseCfg);
    TerminalFixture::TearDown();
  }
  // The frame on the simulator with the panel the trading entry makes, shown as a login shows it.
  CTradeBar* OpenPanel() {
    CMainFrame* frame = OpenDocument();
    if (!WaitForCodeTables(frame)) return nullptr;
    // The trading entry asks for a login; cancelling it leaves a panel without an account, which
    // is what these tests start from.
    dialogAnswer_ = IDCANCEL;
    // Earlier questions may already be in asked_, so the wait below looks for growth over this
    // count and not for a non-empty list.
    const size_t asked = asked_.size();
    frame->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
    CTradeBar& bar = frame->m_wndTradeBar;
    if (!IsWindow(bar.GetSafeHwnd()) || !PumpMessagesUntil([&] { return asked_.size() > asked; }, kWaitMs)) return nullptr;
    // With the login cancelled nothing has shown the panel, so the action is sent by hand.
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
    // The result counts the sheets that opened: 1 means the button opened the sheet once, 0 that
    // it never came. The caption goes to caption_.
    int sheets = 0;
    SetAnswerer([&](const AnswerRequest& r) {
      // The cast picks out the settings sheet; a message box or another dialog gives null and is
      // recorded in the usual way.
      auto* sheet = r.kind == AnswerKind::kDialog ? dynamic_cast<CTradeConfigSheet*>(r.dialog) : nullptr;
      if (sheet == nullptr) return Record(r);
      ++sheets;
      CString caption;
      sheet->GetWindowText(caption);
      caption_ = caption;
      return answer(*sheet);
    });
    // SendMessage returns after the handler has finished, sheet included, so the locals captured
    // by reference are alive for the whole dialog.
    bar->SendMessage(WM_COMMAND, IDC_TB_SETTINGS, 0);
    // The lambda above refers to sheets and answer, which end with this call, so it must not stay
    // installed.
    SetAnswerer([this](const AnswerRequest& r) { return Record(r); });
    return sheets;
  }
  // As the fixture's answerer: the question kept, dialogs answered with dialogAnswer_.
  int Record(const AnswerRequest& r) {
    // A question without a dialog is kept with template id 0.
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
              // The number given to TradeOptionControl is also the option's place in g_abTaBaseCfg
              // and in the file: option 2 is byte 2.
              p.CheckDlgButton(static_cast<int>(TradeOptionControl(2)), 1);
              p.CheckDlgButton(static_cast<int>(TradeOptionControl(13)), 1);
              // CheckDlgButton changes just the control it names, so the two risk choices are set
              // as a pair.
              p.CheckDlgButton(static_cast<int>(IDC_CFG_RISK_FIRST), 0);
              p.CheckDlgButton(static_cast<int>(IDC_CFG_RISK_SECOND), 1);
              p.SetDlgItemText(static_cast<int>(IDC_CFG_GUAJIA_DOTS), "4");
              return IDOK;
            }),
            1);
  EXPECT_EQ(caption_, "下单设置");
  // The file is raw bytes, one per option, holding the value 1 and not the character '1'. The
  // string is built with its length because it is mostly zero bytes; comparing it checks the
  // file's size of 27 as well.
  std::string expected(27, '\0');
  expected[2] = expected[13] = expected[TRADE_OPTION_RISK] = 1;
  EXPECT_EQ(ReadFile("TaBaseCfg.dat"), expected);
  char dots[8] = {};
  // The default is empty, so a missing entry reads as "" and fails against "4".
  GetPrivateProfileString("System", "GuajiaMoreDots", "", dots, sizeof dots, (dir_ + "DiDerav.ini").c_str());
  EXPECT_STREQ(dots, "4");

  // Cancel keeps everything as it was.
  EXPECT_EQ(PressSettings(bar, [](CTradeConfigSheet& s) {
              s.m_pageBase.CheckDlgButton(static_cast<int>(TradeOptionControl(2)), 0);
              return IDCANCEL;
            }),
            1);
  EXPECT_EQ(g_abTaBaseCfg[2], 1);

  // Closing and clearing in this order leaves the files as the one source of the values checked
  // after the reopening.
  CloseMainFrame();
  std::memset(g_abTaBaseCfg, 0, sizeof g_abTaBaseCfg);
  g_nGuajiaMoreDots = 0;
  bar = OpenPanel();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(g_abTaBaseCfg[2], 1) << "the next start reads TaBaseCfg.dat";
  EXPECT_EQ(g_nGuajiaMoreDots, 4);
  // Looks at the controls as the sheet opens and cancels, so that reading them changes nothing.
  PressSettings(bar, [](CTradeConfigSheet& s) {
    CTradeCfgBasePage& p = s.m_pageBase;
    EXPECT_TRUE(p.IsDlgButtonChecked(static_cast<int>(TradeOptionControl(2))));
    EXPECT_TRUE(p.IsDlgButtonChecked(static_cast<int>(TradeOptionControl(13))));
    EXPECT_TRUE(p.IsDlgButtonChecked(static_cast<int>(IDC_CFG_RISK_SECOND)));
    EXPECT_EQ(p.GetDlgItemInt(static_cast<int>(IDC_CFG_GUAJIA_DOTS)), 4u);
    return IDCANCEL;
  });
}

// The simulator's trading varieties: every plain futures contract links to its own, and
// 期货合约 lists them with their ticks and contract sizes.
TEST_F(TradeSettingsFrame, TheSimulatedVarietiesLinkTheirContractsAndFillTheContractsPage) {
  WriteTradeFolder();
  const CSimMarket market = service_->Market();
  // Written before the panel is opened, because the varieties are loaded during the start.
  const int written = WriteSimVarietyFile(market, dir_);
  ASSERT_GT(written, 0);
  EXPECT_EQ(WriteSimVarietyFile(market, dir_), 0) << "a file that exists stays";
  CTradeBar* bar = OpenPanel();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(static_cast<int>(g_futVarities.size()), written);
  int linked = 0;
  for (int i = 0; i < g_nQhCodes; ++i) {
    const ST_QhContract& c = g_pQhContracts[i];
    // Skips what need not have a variety: markets outside '0' to '5', option-like contracts and
    // those not flagged as listed.
    if (g_pQhCodes[i].market < '0' || g_pQhCodes[i].market > '5' || (c.kindFlags & QH_KIND_OPTION_LIKE) ||
        !(c.varietyFlags & QH_VF_LISTED))
      continue;
    // An assertion, not an expectation: an unlinked contract has a negative index, which the cast
    // below would turn into a huge subscript.
    ASSERT_GE(c.varity, 0) << i;
    const ST_FutVarity& v = g_futVarities[static_cast<size_t>(c.varity)];
    // A variety and a code entry begin with the same 4 bytes, so a link into the wrong market
    // shows here.
    EXPECT_EQ(std::memcmp(&v, &g_pQhCodes[i], 4), 0) << i;
    // Compares as many characters as the variety has letters, leaving out the month: "cu" fits
    // "cu2601".
    EXPECT_EQ(std::strncmp(v.letters, c.instrumentId, std::strlen(v.letters)), 0) << c.instrumentId;
    ++linked;
  }
  // More links than varieties means that at least one variety serves several contracts.
  EXPECT_GT(linked, written);
  PressSettings(bar, [&](CTradeConfigSheet& s) {
    CListCtrl& list = s.m_pagePz.m_list;
    EXPECT_EQ(list.GetItemCount(), written);
    CString tick;
    const double first = g_futVarities[0].priceTick;  // a packed field, read by value
    // The page shows three decimals, so a tick of 1 has to read "1.000".
    tick.Format("%.3f", first);
    EXPECT_EQ(list.GetItemText(0, 2), tick);
    EXPECT_GT(first, 0);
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
  // Hands the key straight to PreTranslateMessage, with at as the window that would have the
  // focus. Both the press and the release must be consumed. The pump afterwards lets posted
  // commands run before the tab is checked.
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
  // One press and the tab expected after it; cancelPick -1 means the flag is not checked. The rows
  // build on each other: + expects the funds tab that 8 left. Cancel and Enter both end on the
  // orders tab, so g_bCancelPick tells them apart, and the last row also shows that it goes back
  // from 1 to 0.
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
    // Puts the focus back on a known button, so a row does not inherit it from the one before.
    keypad.GetDlgItem(static_cast<int>(IDC_KEYPAD_ORDERS))->SetFocus();
    c.press();
    EXPECT_EQ(g_nTradeTab, c.tab);
    if (c.cancelPick >= 0) {
      EXPECT_EQ(g_bCancelPick, c.cancelPick);
    }
  }
  // A click on the panel makes it the entry; 多帐户登录 asks for a login.
  bar->m_nEntryMode = 1;
  // The mode was set to 1 just before, so the 2 can only come from this click.
  keypad.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  EXPECT_EQ(bar->m_nEntryMode, 2);
  const size_t asked = asked_.size();
  keypad.SendMessage(WM_COMMAND, IDC_KEYPAD_LOGIN, 0);
  EXPECT_GT(asked_.size(), asked);
  EXPECT_EQ(asked_.back().dialogId, IDD_TRADE_LOGIN);
  // The dialog is a local whose parent is the panel, so its window is destroyed here while both
  // still exist.
  keypad.DestroyWindow();
}

// A logged-in account of the panel and a futures contract of variety 0: tick 1, 10 stop points,
// no take-profit or trailing points. The image is an opening buy filled at 3500.
class StopSettings : public TradeSettingsFrame {
 protected:
  void SetUp() override {
    TradeSettingsFrame::SetUp();
    WriteTradeFolder();
    bar_ = OpenPanel();
    ASSERT_NE(bar_, nullptr);
    // The slot is known only after AddAccount returns; the image below takes it from this local
    // copy.
    ST_TradeAccount account;
    account.accountId = 7;
    std::strcpy(account.userId, "880001");
    std::strcpy(account.name, "张三");
    account.slot = static_cast<uint16_t>(bar_->AddAccount(account));
    // Finds the first contract that is in a market from '0' up and not an option. The bound is
    // tested first, so running off the end leaves i equal to g_nQhCodes, which the assertion
    // catches.
    int i = 0;
    while (i < g_nQhCodes && (g_pQhCodes[i].market < '0' || (g_pQhContracts[i].kindFlags & QH_KIND_OPTION))) ++i;
    ASSERT_LT(i, g_nQhCodes);
    // Zeroed, so the take-profit and trailing points stay 0 and the dialog has to fall back on its
    // 20 ticks.
    ST_FutVarity v{};
    v.market = g_pQhCodes[i].market;
    v.priceTick = 1;
    v.lotSize = 10;
    v.stopLossPoints = 10;
    savedVarities_ = g_futVarities;
    // The table now holds this single variety, so index 0 is the one valid link for the contract
    // below.
    g_futVarities = {v};
    savedVarity_ = g_pQhContracts[i].varity;
    g_pQhContracts[i].varity = 0;
    // Set after the old link is saved: TearDown takes an index of 0 or more as the sign that there
    // is a link to restore.
    index_ = i;
    // The leading 7 bytes of the key match those of a code entry; the index is not among them and
    // is set by itself.
    std::memcpy(&image_.key, &g_pQhCodes[i], 7);
    image_.key.index = static_cast<int16_t>(i);
    image_.slot = account.slot;
    image_.accountId = 7;
    std::strcpy(image_.instrument, "c2605");
    image_.qty = 3;
    image_.fillPrice = 3500;
    image_.filledQty = 3;
    image_.status = 'c';
    g_nStopSetFlags = 0;
  }
  // Restores the tables before the base class closes the frame, while the contract that SetUp
  // changed is still loaded.
  void TearDown() override {
    if (index_ >= 0) g_pQhContracts[index_].varity = savedVarity_;
    g_futVarities = savedVarities_;
    g_nStopSetFlags = 0;
    TradeSettingsFrame::TearDown();
  }
  // Runs the dialog through SetOrderStops with answer pressing its buttons.
  int SetStops(bool forPosition, const std::function<int(CDlgStopSet&)>& answer) {
    // While this answerer is installed any dialog is taken to be the stop dialog, so answer must
    // not open another kind.
    SetAnswerer([&](const AnswerRequest& r) {
      if (r.kind != AnswerKind::kDialog) return Record(r);
      auto* dlg = static_cast<CDlgStopSet*>(r.dialog);
      // IsWindowVisible is false for a control whose parent is hidden, so without this Shown would
      // report false for everything.
      dlg->ShowWindow(SW_SHOW);
      return answer(*dlg);
    });
    // The image goes in by pointer and is written to: later checks read followUp, origin and
    // conditions from it.
    const int result = bar_->SetOrderStops(&image_, forPosition);
    SetAnswerer([this](const AnswerRequest& r) { return Record(r); });
    return result;
  }
  static CString Text(CDlgStopSet& d, UINT id) {
    CString text;
    d.GetDlgItemText(static_cast<int>(id), text);
    return text;
  }
  static bool Shown(CDlgStopSet& d, UINT id) { return d.GetDlgItem(static_cast<int>(id))->IsWindowVisible() != FALSE; }
  // CheckDlgButton sends no notification, so the click message is sent by hand. The box is toggled
  // first, as a real click does, so that the handler sees the new state.
  static void Click(CDlgStopSet& d, UINT box) {
    d.CheckDlgButton(static_cast<int>(box), d.IsDlgButtonChecked(static_cast<int>(box)) ? 0 : 1);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(box, BN_CLICKED), 0);
  }

  CTradeBar* bar_ = nullptr;
  ST_WtOrder image_;
  std::vector<ST_FutVarity> savedVarities_;
  int16_t savedVarity_ = -1;
  int index_ = -1;
};

// Checking a box fills its default from the fill price: stop-loss below a buy, take-profit above
// it (20 ticks without points), the other way round for a sell.
TEST_F(StopSettings, ABoxFillsItsDefaultFromTheFillPriceAndTheSide) {
  // With a tick of 1 and a fill at 3500, a buy gets 3500 - 10 = 3490 and 3500 + 20 = 3520; a sell
  // gets 3510 and 3480. The trailing value is a distance, 20 for both sides.
  struct Case {
    bool sell;
    const char* stop;
    const char* take;
    const char* trail;
  } cases[] = {{false, "3490", "3520", "20"}, {true, "3510", "3480", "20"}};
  for (const Case& c : cases) {
    image_.flags = c.sell ? WT_SELL : 0;
    // Each round ends in Cancel, so the sell starts with the boxes off just as the buy did.
    SetStops(false, [&](CDlgStopSet& d) {
      for (UINT id : {IDC_STOP_LOSS, IDC_STOP_PROFIT, IDC_STOP_TRAILING, IDC_STOP_TRIGGER, IDC_STOP_QUANTITY, IDC_STOP_REMOVE})
        EXPECT_FALSE(Shown(d, id)) << id;
      EXPECT_NE(Text(d, IDC_STOP_INFO).Find("c2605"), -1) << "the order's text";
      EXPECT_EQ(Text(d, IDC_STOP_INFO_LABEL), CString("原开仓委托单"));
      Click(d, IDC_STOP_LOSS_BOX);
      Click(d, IDC_STOP_PROFIT_BOX);
      Click(d, IDC_STOP_TRAILING_BOX);
      EXPECT_TRUE(Shown(d, IDC_STOP_LOSS));
      EXPECT_TRUE(Shown(d, IDC_STOP_LOSS_SPIN));
      EXPECT_TRUE(Shown(d, IDC_STOP_TRAILING_LABEL));
      EXPECT_EQ(Text(d, IDC_STOP_LOSS), CString(c.stop)) << c.sell;
      EXPECT_EQ(Text(d, IDC_STOP_PROFIT), CString(c.take)) << c.sell;
      EXPECT_EQ(Text(d, IDC_STOP_TRAILING), CString(c.trail));
      Click(d, IDC_STOP_PROFIT_BOX);
      EXPECT_FALSE(Shown(d, IDC_STOP_PROFIT));
      return IDCANCEL;
    });
  }
}

// An order's stops become a conditional order in protective-exits state; the next new setting
// starts with the boxes confirmed; the same image keeps its record.
TEST_F(StopSettings, ConfirmedStopsBecomeAProtectiveRecordAndTheBoxesAreRemembered) {
  EXPECT_EQ(SetStops(false, [](CDlgStopSet& d) {
              Click(d, IDC_STOP_LOSS_BOX);
              Click(d, IDC_STOP_PROFIT_BOX);
              // Typed after the click, because checking the box writes the default 3520 into the
              // edit.
              d.SetDlgItemText(static_cast<int>(IDC_STOP_PROFIT), "3550");
              return IDOK;
            }),
            0);
  ASSERT_EQ(bar_->m_arrTrigger.GetSize(), 1);
  const ST_CfTrigger& t = bar_->m_arrTrigger[0];
  // The unary + makes a promoted temporary, so the macro binds to a value and not to the field
  // itself, and a char-sized field prints as a number.
  EXPECT_EQ(+t.state, TRIG_ST_ENTRY_FILLED);
  EXPECT_EQ(+t.mode, TRIG_MODE_CONDITIONAL);
  // There is no entry price to wait for, as the opening order has already been filled.
  EXPECT_EQ(+t.triggerPrice, 0);
  EXPECT_EQ(+t.order.conditions, TRIG_STOP_LOSS | TRIG_TAKE_PROFIT);
  EXPECT_EQ(+t.order.stopLoss, 3490);
  EXPECT_EQ(+t.order.takeProfit, 3550);
  // followUp is the index of the record in m_arrTrigger; -1, used further down, stands for no
  // record.
  EXPECT_EQ(+image_.followUp, 0);
  EXPECT_TRUE(+image_.origin & WT_ORIGIN_FOLLOWUP_MADE);
  EXPECT_EQ(g_nStopSetFlags, TRIG_STOP_LOSS | TRIG_TAKE_PROFIT);

  // A new image opens with the boxes confirmed last.
  ST_WtOrder linked = image_;
  image_.followUp = -1;
  image_.origin = 0;
  SetStops(false, [](CDlgStopSet& d) {
    EXPECT_TRUE(d.IsDlgButtonChecked(static_cast<int>(IDC_STOP_LOSS_BOX)));
    EXPECT_TRUE(d.IsDlgButtonChecked(static_cast<int>(IDC_STOP_PROFIT_BOX)));
    EXPECT_FALSE(d.IsDlgButtonChecked(static_cast<int>(IDC_STOP_TRAILING_BOX)));
    // The boxes are remembered but not the prices: 3520 is the fresh default, not the 3550 typed
    // before.
    EXPECT_EQ(Text(d, IDC_STOP_PROFIT), CString("3520"));
    return IDCANCEL;
  });
  // The linked image shows its own values; a trailing stop watches alone; the record is reused.
  image_ = linked;
  EXPECT_EQ(SetStops(false, [](CDlgStopSet& d) {
              EXPECT_EQ(Text(d, IDC_STOP_PROFIT), CString("3550"));
              EXPECT_FALSE(Shown(d, IDC_STOP_REMOVE)) << "撤 消 is for a position's exits";
              Click(d, IDC_STOP_TRAILING_BOX);
              return IDOK;
            }),
            0);
  EXPECT_EQ(bar_->m_arrTrigger.GetSize(), 1);
  // With trailing on, the record watches for that alone, while the image keeps all three flags, so
  // the other two choices are not lost.
  EXPECT_EQ(+bar_->m_arrTrigger[0].order.conditions, TRIG_TRAILING);
  EXPECT_EQ(+bar_->m_arrTrigger[0].order.trailDistance, 20);
  EXPECT_EQ(+image_.conditions, TRIG_TRAILING | TRIG_STOP_LOSS | TRIG_TAKE_PROFIT);

  // All boxes off: flags 0, remembered too.
  SetStops(false, [](CDlgStopSet& d) {
    // Click toggles, so a box that is already off has to be left alone or it would be turned on.
    for (UINT box : {IDC_STOP_LOSS_BOX, IDC_STOP_PROFIT_BOX, IDC_STOP_TRAILING_BOX})
      if (d.IsDlgButtonChecked(static_cast<int>(box))) Click(d, box);
    return IDOK;
  });
  EXPECT_EQ(g_nStopSetFlags, 0);
  EXPECT_EQ(+bar_->m_arrTrigger[0].order.conditions, 0);
}

TEST_F(StopSettings, APositionsExitsAreShownAndRemovedWithCheXiao) {
  // For a position this field supplies today's share, the 1手 after 今仓 in the text below; the 3手 is
  // the whole quantity.
  image_.cancelTime = 1;
  EXPECT_EQ(SetStops(true, [](CDlgStopSet& d) {
              EXPECT_EQ(Text(d, IDC_STOP_INFO_LABEL), CString("持仓信息"));
              EXPECT_EQ(Text(d, IDC_STOP_INFO), CString("客户: 880001 张三\r\n合约: c2605\r\n持仓: 买、3手 其中今仓:1手\r\n"));
              Click(d, IDC_STOP_LOSS_BOX);
              return IDOK;
            }),
            0);
  EXPECT_EQ(+bar_->m_arrTrigger[0].mode, TRIG_MODE_POSITION_EXIT);
  // The second opening finds the exits just made, so the remove button shows and the stop-loss box
  // is already checked. Removing returns -200, which a caller can tell from the -100 of a cancel.
  EXPECT_EQ(SetStops(true, [](CDlgStopSet& d) {
              EXPECT_TRUE(Shown(d, IDC_STOP_REMOVE));
              EXPECT_TRUE(d.IsDlgButtonChecked(static_cast<int>(IDC_STOP_LOSS_BOX)));
              return static_cast<int>(IDC_STOP_REMOVE);
            }),
            -200);
  // Tests one bit, since the cancelled mark may stand beside other state bits.
  EXPECT_TRUE(+bar_->m_arrTrigger[0].state & TRIG_ST_CANCELLED);
  EXPECT_EQ(SetStops(true, [](CDlgStopSet&) { return IDCANCEL; }), -100);
  // OK is the answer here, so -100 comes from the account lookup and not from a cancel.
  image_.accountId = 99;
  EXPECT_EQ(SetStops(true, [](CDlgStopSet&) { return IDOK; }), -100) << "no such account";
}

// Left and Right step a price edit by one tick, never below 0; an image without a contract asks
// for a quantity.
TEST_F(StopSettings, ArrowsStepThePriceEditsAndAQuantityOfZeroIsRefused) {
  SetStops(false, [](CDlgStopSet& d) {
    Click(d, IDC_STOP_LOSS_BOX);
    CWnd* edit = d.GetDlgItem(static_cast<int>(IDC_STOP_LOSS));
    auto key = [&](UINT vk) {
      MSG msg{};
      msg.hwnd = edit->GetSafeHwnd();
      msg.message = WM_KEYDOWN;
      msg.wParam = vk;
      EXPECT_TRUE(d.PreTranslateMessage(&msg));
    };
    // The default is 3490, so two steps up give 3492 and one step down 3491. At 0 a step down
    // leaves 0.
    key(VK_RIGHT);
    key(VK_RIGHT);
    EXPECT_EQ(Text(d, IDC_STOP_LOSS), CString("3492"));
    key(VK_LEFT);
    EXPECT_EQ(Text(d, IDC_STOP_LOSS), CString("3491"));
    d.SetDlgItemText(static_cast<int>(IDC_STOP_LOSS), "0");
    key(VK_LEFT);
    EXPECT_EQ(Text(d, IDC_STOP_LOSS), CString("0"));
    return IDCANCEL;
  });
  // An empty key names no contract, which leads the dialog to the quantity check.
  image_.key = ST_ContractKey{};
  std::vector<std::string> told;
  int rounds = 0;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kMessageBox) {
      told.emplace_back(r.text);
      return IDOK;
    }
    // The first OK is refused with the message and the dialog is asked again; Cancel in the second
    // round ends it with -100. Answering OK each time would meet the same refusal again.
    return rounds++ == 0 ? IDOK : IDCANCEL;
  });
  // Called directly, because SetStops would replace the answerer that collects the messages.
  EXPECT_EQ(bar_->SetOrderStops(&image_, false), -100);
  EXPECT_EQ(told, std::vector<std::string>{"数量不能为0!"});
  // The answerer above refers to told and rounds, so it is replaced before they go out of scope.
  SetAnswerer([this](const AnswerRequest& r) { return Record(r); });
}

}  // namespace
