// The trading login box: what it offers for the current broker and what its OK keeps.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/app_paths.h"
#include "platform/afx/profile.h"
#include "platform/ui/answerer.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_pump.h"
#include "res/resource_table.h"
#include "res/trade_ids.h"
#include "tests/support/temp_dir.h"
#include "trade/ui/trade_login_dlg.h"

namespace {

class TradeLoginDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    LoadResources();
    ini = dir.File("DiDerav.ini");
    std::ofstream(ini, std::ios::binary) << "[System]\r\nCurBroker=0\r\n[TradeBroke]\r\n甲=20 1\r\n乙=21 2\r\n"
                                            "[TradeServers]\r\nA=0 127.0.0.1 1 S S\r\nC=1 127.0.0.1 3 S S\r\n"
                                            "B=0 127.0.0.1 2 S S\r\n"
                                            "[TaSvrSel]\r\n0=B\r\n[TaAccountSel]\r\n0=1002\r\n"
                                            "[TradeAccount]\r\n1001_0=1001 0 4\r\n2001_1=2001 1 5\r\n1002_0=1002 0 6\r\n";
    g_strTradeIni = ini.c_str();
    ASSERT_EQ(LoadTradeAccountStore(ini.c_str()), 2);
  }
  void TearDown() override { SetAnswerer(nullptr); }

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

  WipeText(dlg.m_strPassword);
  EXPECT_TRUE(dlg.m_strPassword.IsEmpty());
}

}  // namespace
