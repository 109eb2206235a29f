// The trading login box: what it offers for the current broker and what its OK keeps.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "platform/afx/profile.h"
#include "platform/ui/answerer.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_pump.h"
#include "res/resource_table.h"
#include "res/trade_ids.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "tests/support/temp_dir.h"
#include "trade/ui/trade_bar.h"
#include "trade/ui/trade_login_dlg.h"
#include "platform/afx/wipe.h"

namespace {

class TradeLoginDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    LoadResources();
    ini = dir.File("DiDerav.ini");
    WriteIni();
  }
  void TearDown() override { SetAnswerer(nullptr); }

  void WriteIni() {
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << kIni;
    g_strTradeIni = ini.c_str();
    ASSERT_EQ(LoadTradeAccountStore(ini.c_str()), 2);
  }
  std::string FileText() const {
    std::stringstream file;
    file << std::ifstream(ini, std::ios::binary).rdbuf();
    return file.str();
  }
  // Every remembered account as "user_broker:id|", in the lists' order.
  static std::string Remembered() {
    std::string out;
    for (int i = 0; i < g_astrRememberedUser.GetSize(); ++i)
      out += std::string(g_astrRememberedUser[i]) + "_" + std::to_string(g_abRememberedBroker[i]) + ":" +
             std::to_string(g_awRememberedId[i]) + "|";
    return out;
  }

  static constexpr const char* kIni =
      "[System]\r\nCurBroker=0\r\n[TradeBroke]\r\n甲=20 1\r\n乙=21 2\r\n"
      "[TradeServers]\r\nA=0 127.0.0.1 1 S S\r\nC=1 127.0.0.1 3 S S\r\nB=0 127.0.0.1 2 S S\r\n"
      "[TaSvrSel]\r\n0=B\r\n[TaAccountSel]\r\n0=1002\r\n"
      "[TradeAccount]\r\n1001_0=1001 0 4\r\n2001_1=2001 1 5\r\n1002_0=1002 0 6\r\n";

  struct Shown {
    std::string servers;  // the lines, '|' after each, the selected one in brackets
    std::string account;
  };
  static Shown Show(CDialog* d) {
    Shown s;
    auto* list = static_cast<CListBox*>(d->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_SERVERS)));
    for (int i = 0; i < list->GetCount(); ++i) {
      CString line;
      list->GetText(i, line);
      s.servers += i == list->GetCurSel() ? "[" + std::string(line) + "]|" : std::string(line) + "|";
    }
    CString account;
    d->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->GetWindowText(account);
    s.account = account;
    return s;
  }

  TempDir dir{"trade_login_dlg_"};
  std::string ini;
};

TEST_F(TradeLoginDialog, OffersTheBrokersServersAndAnAccountNotLoggedIn) {
  const struct {
    const char* loggedIn;  // of broker 0, or ""
    int broker;            // chosen in the box before looking
    const char* servers;
    const char* account;
  } cases[] = {
      {"", 0, " 1\tA|[ 2\tB]|", "1002"},      // the remembered server and account
      {"1002", 0, " 1\tA|[ 2\tB]|", "1001"},  // the first one not logged in
      {"", 1, "[ 1\tC]|", "2001"},            // a broker change fills the lists anew
  };
  for (const auto& c : cases) {
    g_bCurBroker = 0;
    CDlgTradeLogin dlg;
    if (*c.loggedIn) dlg.m_loggedIn.emplace_back(0, c.loggedIn);
    Shown shown;
    SetAnswerer([&](const AnswerRequest& r) {
      auto* brokers = static_cast<CComboBox*>(r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_BROKER)));
      brokers->SetCurSel(c.broker);
      r.dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRADE_LOGIN_BROKER, CBN_SELCHANGE),
                            static_cast<LPARAM>(brokers->GetSafeHwnd()));
      shown = Show(r.dialog);
      return IDCANCEL;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(shown.servers, c.servers) << c.loggedIn << " " << c.broker;
    EXPECT_EQ(shown.account, c.account) << c.loggedIn << " " << c.broker;
  }
}

TEST_F(TradeLoginDialog, OkRemembersTheChoicesAndANewAccountButNoPassword) {
  g_bCurBroker = 0;
  CDlgTradeLogin dlg;
  SetAnswerer([](const AnswerRequest& r) {
    static_cast<CListBox*>(r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_SERVERS)))->SetCurSel(0);
    r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->SetWindowText("3001");
    r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD), "s3cret");
    return IDOK;
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_strAccount, CString("3001"));
  EXPECT_EQ(dlg.m_strPassword, CString("s3cret"));
  EXPECT_EQ(dlg.m_nServer, 0);  // A, the first server of the table
  EXPECT_EQ(dlg.m_nAccountId, 7);
  char value[64];
  GetPrivateProfileString("TradeAccount", "3001_0", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "3001 0 7");
  GetPrivateProfileString("TaSvrSel", "0", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "A");
  GetPrivateProfileString("TaAccountSel", "0", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "3001");
  std::stringstream file;
  file << std::ifstream(ini, std::ios::binary).rdbuf();
  EXPECT_EQ(file.str().find("s3cret"), std::string::npos);

  WipeSecret(dlg.m_strPassword);
  EXPECT_TRUE(dlg.m_strPassword.IsEmpty());
}

// What each remember mode leaves in the file, read back as the next start reads it; the one-time
// password is never among it.
TEST_F(TradeLoginDialog, TheRememberModeDecidesWhichAccountsTheFileKeeps) {
  const struct {
    UINT radio;
    const char* user;
    int id;
    const char* inMemory;   // the lists right after OK
    const char* reloaded;   // the lists the file gives
    bool fileUnchanged;
  } cases[] = {
      {IDC_TRADE_LOGIN_REMEMBER_ALL, "3001", 7, "1001_0:4|2001_1:5|1002_0:6|3001_0:7|",
       "1001_0:4|2001_1:5|1002_0:6|3001_0:7|", false},
      // The new one in the first one's place; the other broker's account stays.
      {IDC_TRADE_LOGIN_REMEMBER_ONE, "3001", 7, "3001_0:7|2001_1:5|", "2001_1:5|3001_0:7|", false},
      {IDC_TRADE_LOGIN_REMEMBER_ONE, "1002", 6, "1001_0:4|2001_1:5|1002_0:6|", "1001_0:4|2001_1:5|1002_0:6|", true},
      // Not kept, yet an id no remembered account has.
      {IDC_TRADE_LOGIN_REMEMBER_NONE, "3001", 7, "1001_0:4|2001_1:5|1002_0:6|", "1001_0:4|2001_1:5|1002_0:6|", true},
      {IDC_TRADE_LOGIN_REMEMBER_NONE, "1001", 4, "1001_0:4|2001_1:5|1002_0:6|", "1001_0:4|2001_1:5|1002_0:6|", true},
  };
  for (const auto& c : cases) {
    WriteIni();
    g_bCurBroker = 0;
    CDlgTradeLogin dlg;
    SetAnswerer([&](const AnswerRequest& r) {
      r.dialog->CheckRadioButton(static_cast<int>(IDC_TRADE_LOGIN_REMEMBER_ALL),
                                 static_cast<int>(IDC_TRADE_LOGIN_REMEMBER_NONE), static_cast<int>(c.radio));
      r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->SetWindowText(c.user);
      r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD), "s3cret");
      r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_ONCE_PASSWORD), "864209");
      return IDOK;
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    const std::string at = std::string(c.user) + " mode " + std::to_string(c.radio);
    EXPECT_EQ(+dlg.m_nRemember, static_cast<int>(c.radio - IDC_TRADE_LOGIN_REMEMBER_ALL)) << at;
    EXPECT_EQ(dlg.m_nAccountId, c.id) << at;
    EXPECT_EQ(dlg.m_strOncePassword, CString("864209")) << at;
    EXPECT_EQ(Remembered(), c.inMemory) << at;
    const std::string text = FileText();
    if (c.fileUnchanged) {
      EXPECT_EQ(text, kIni) << at;
    }
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << at;
    EXPECT_EQ(text.find("864209"), std::string::npos) << at;
    ASSERT_EQ(LoadTradeAccountStore(ini.c_str()), 2);
    EXPECT_EQ(Remembered(), c.reloaded) << at;
  }
}

// 1132 is the one-time password setting at once, open or cancelled, and enables its edit; 1436
// asks the next CTP session for empty flow files only when ticked at OK.
TEST_F(TradeLoginDialog, TheOneTimePasswordOptionAndTheFlowClearing) {
  const struct {
    int setting;      // OncePassword as the box opens
    bool click;       // 1132 clicked once
    bool clearFlow;   // 1436 ticked
    int answer;
    int settingAfter;
    bool editEnabled;  // 1009 at the end
    int flowAfter;
  } cases[] = {
      {0, false, false, IDOK, 0, false, 0}, {0, true, true, IDOK, 1, true, 1},
      {1, false, true, IDOK, 1, true, 1},   {1, true, false, IDCANCEL, 0, false, 0},
      {0, false, true, IDCANCEL, 0, false, 0},
  };
  for (const auto& c : cases) {
    g_bOncePassword = c.setting;
    g_bClearCtpFlow = 1;  // left from an earlier login
    g_bCurBroker = 0;
    CDlgTradeLogin dlg;
    bool opened = false, enabled = false;
    int flowAtOpen = -1;
    SetAnswerer([&](const AnswerRequest& r) {
      flowAtOpen = g_bClearCtpFlow;
      opened = r.dialog->IsDlgButtonChecked(static_cast<int>(IDC_TRADE_LOGIN_ONCE_OPTION)) == BST_CHECKED;
      if (c.click) {
        r.dialog->CheckDlgButton(static_cast<int>(IDC_TRADE_LOGIN_ONCE_OPTION), opened ? BST_UNCHECKED : BST_CHECKED);
        r.dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRADE_LOGIN_ONCE_OPTION, BN_CLICKED), 0);
      }
      if (c.clearFlow) r.dialog->CheckDlgButton(static_cast<int>(IDC_TRADE_LOGIN_CLEAR_FLOW), BST_CHECKED);
      enabled = r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ONCE_PASSWORD))->IsWindowEnabled() != FALSE;
      return c.answer;
    });
    EXPECT_EQ(dlg.DoModal(), c.answer);
    const std::string at = std::to_string(c.setting) + (c.click ? " click" : "") + (c.clearFlow ? " flow" : "");
    EXPECT_EQ(opened, c.setting != 0) << at;
    EXPECT_EQ(flowAtOpen, 0) << at;
    EXPECT_EQ(g_bOncePassword, c.settingAfter) << at;
    EXPECT_EQ(enabled, c.editEnabled) << at;
    EXPECT_EQ(+g_bClearCtpFlow, c.flowAfter) << at;
  }
  g_bOncePassword = 0;
  g_bClearCtpFlow = 0;
}

// Enter in the broker and account boxes, and in the password edit when a one-time password
// follows it, moves on as Tab does, Down too; Up moves back. Enter elsewhere is the dialog's.
TEST_F(TradeLoginDialog, EnterAndTheArrowsMoveThroughTheBox) {
  const struct {
    int once;
    UINT from;
    WPARAM key;
    UINT to;  // 0: the key is not taken
  } cases[] = {
      {0, IDC_TRADE_LOGIN_BROKER, VK_RETURN, IDC_TRADE_LOGIN_ACCOUNT},
      {0, IDC_TRADE_LOGIN_ACCOUNT, VK_RETURN, IDC_TRADE_LOGIN_PASSWORD},
      {1, IDC_TRADE_LOGIN_PASSWORD, VK_RETURN, IDC_TRADE_LOGIN_ONCE_PASSWORD},
      {0, IDC_TRADE_LOGIN_PASSWORD, VK_RETURN, 0},
      {1, IDC_TRADE_LOGIN_ONCE_PASSWORD, VK_RETURN, 0},
      {0, IDC_TRADE_LOGIN_PASSWORD, VK_DOWN, IDC_TRADE_LOGIN_ONCE_OPTION},  // the disabled edit is skipped
      {1, IDC_TRADE_LOGIN_ONCE_PASSWORD, VK_UP, IDC_TRADE_LOGIN_PASSWORD},
      {0, IDC_TRADE_LOGIN_SERVERS, VK_UP, IDC_TRADE_LOGIN_ONCE_OPTION},
      {0, IDC_TRADE_LOGIN_GROUP, VK_LEFT, 0},
  };
  for (const auto& c : cases) {
    g_bOncePassword = c.once;
    g_bCurBroker = 0;
    CDlgTradeLogin dlg;
    SetAnswerer([&](const AnswerRequest& r) {
      const std::string at = std::to_string(c.from) + " key " + std::to_string(c.key);
      r.dialog->ShowWindow(SW_SHOW);
      CWnd* from = r.dialog->GetDlgItem(static_cast<int>(c.from));
      from->SetFocus();
      EXPECT_TRUE(PumpMessagesUntil([from] { return CWnd::GetFocus() == from; }, 2000)) << at;
      for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
        MSG msg{from->GetSafeHwnd(), message, c.key, 0, 0, POINT{0, 0}};
        EXPECT_EQ(r.dialog->PreTranslateMessage(&msg) != FALSE, c.to != 0) << at;
      }
      const UINT expected = c.to != 0 ? c.to : c.from;
      EXPECT_TRUE(PumpMessagesUntil([&] {
        const CWnd* focus = CWnd::GetFocus();
        return focus != nullptr && focus->GetDlgCtrlID() == expected;
      }, 2000)) << at;
      return IDCANCEL;
    });
    dlg.DoModal();
  }
  g_bOncePassword = 0;
}

// 使用软件 风险揭示 shows the application folder's ZkDeclare.txt, at most 4000 bytes, over the box.
TEST_F(TradeLoginDialog, TheRiskButtonShowsTheDisclosureFile) {
  static std::vector<std::string> shown;
  static CWnd* owner;
  shown.clear();
  owner = nullptr;
  const auto hook = g_tradeBarHooks.showTextFile;
  g_tradeBarHooks.showTextFile = [](const char* title, const char* path, int maxLen, int, CWnd* over) -> BOOL {
    shown.push_back(std::string(title) + "|" + path + "|" + std::to_string(maxLen));
    owner = over;
    return TRUE;
  };
  g_bCurBroker = 0;
  CDlgTradeLogin dlg;
  SetAnswerer([](const AnswerRequest& r) {
    r.dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRADE_LOGIN_RISK, BN_CLICKED), 0);
    return IDCANCEL;
  });
  dlg.DoModal();
  g_tradeBarHooks.showTextFile = hook;
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "“朔禾vez”风险揭示书|" + std::string(g_strAppDir) + "ZkDeclare.txt|4000");
  EXPECT_EQ(owner, &dlg);
}

}  // namespace
