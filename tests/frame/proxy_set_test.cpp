// The proxy settings dialog from 设置代理服务器 and the login's button, and the list chooser.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/app_paths.h"
#include "frame/connection_settings.h"
#include "frame/proxy_set_dlg.h"
#include "frame/quote_login_dlg.h"
#include "platform/afx/profile.h"
#include "platform/net/proxy_handshake.h"
#include "platform/ui/controls.h"
#include "res/login_ids.h"
#include "res/settings_ids.h"
#include "terminal_fixture.h"

namespace {

class ProxySet : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    WriteWorkingFolder();
    WriteFile(kTestProfile, ReadFile(kTestProfile) + "[ProxySet]\r\nUsed=2\r\nAddress=proxy.example\r\nport=1080\r\n"
                                                     "ID=me\r\nPWD=old-plain\r\n");
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
  }
  void TearDown() override {
    CloseMainFrame();
    g_nProxyType = 0;
    g_strProxyHost = g_strProxyUser = g_strProxyPwd = "";
    g_nProxyPort = 0;
    TerminalFixture::TearDown();
  }
  // Runs the frame's command with `edit` applied to the dialog before `button`.
  void RunDialog(const std::function<void(CDialog*)>& edit, int button = IDOK) {
    SetAnswerer([&](const AnswerRequest& r) {
      if (r.dialog == nullptr || r.dialog->m_nIDTemplate != IDD_PROXY_SET) return IDOK;
      edit(r.dialog);
      return button;
    });
    frame_->SendMessage(WM_COMMAND, ID_PROXY_SETTINGS, 0);
  }
  std::string Key(const char* key) {
    char buf[1024] = {};
    GetPrivateProfileString("ProxySet", key, "\x01", buf, sizeof buf, g_strProfile);
    return buf;
  }

  CMainFrame* frame_ = nullptr;
};

// An old plain PWD is read as it stands; the dialog opens on the loaded values; each key is written
// only when it changed, the password sealed, and read back as typed; Cancel writes nothing.
TEST_F(ProxySet, OnlyChangedKeysAreWrittenAndThePasswordIsSealed) {
  EXPECT_EQ(std::string(g_strProxyPwd), "old-plain");
  EXPECT_EQ(g_nProxyType, 2);

  const std::string before = ReadFile(kTestProfile);
  RunDialog([](CDialog* d) { d->SetDlgItemText(static_cast<int>(IDC_PROXY_PORT), "9999"); }, IDCANCEL);
  EXPECT_EQ(ReadFile(kTestProfile), before);
  EXPECT_EQ(g_nProxyPort, 1080);

  bool openedOnLoaded = false;
  RunDialog([&](CDialog* d) {
    openedOnLoaded = d->IsDlgButtonChecked(static_cast<int>(IDC_PROXY_TYPE_FIRST + 2)) != 0 &&
                     d->GetDlgItemInt(static_cast<int>(IDC_PROXY_PORT)) == 1080;
    d->SetDlgItemText(static_cast<int>(IDC_PROXY_PORT), "8080");
  });
  EXPECT_TRUE(openedOnLoaded);
  EXPECT_EQ(Key("port"), "8080");
  EXPECT_EQ(Key("PWD"), "old-plain") << "only the port changed";
  EXPECT_EQ(g_nProxyPort, 8080);

  RunDialog([](CDialog* d) {
    d->CheckRadioButton(static_cast<int>(IDC_PROXY_TYPE_FIRST), static_cast<int>(IDC_PROXY_TYPE_LAST),
                        static_cast<int>(IDC_PROXY_TYPE_LAST));
    d->SetDlgItemText(static_cast<int>(IDC_PROXY_PASSWORD), "s3cret!");
  });
  EXPECT_EQ(Key("Used"), "4");
  EXPECT_EQ(Key("PWD").rfind("sealed:", 0), 0u);
  EXPECT_EQ(ReadFile(kTestProfile).find("s3cret"), std::string::npos);
  EXPECT_EQ(std::string(g_strProxyPwd), "s3cret!");
  g_strProxyPwd = "";
  ReadProxySettings();
  EXPECT_EQ(std::string(g_strProxyPwd), "s3cret!");
  EXPECT_EQ(g_nProxyType, 4);

  // A port that is not a number keeps the dialog open with its message; Cancel then leaves it.
  int asked = 0;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kMessageBox) return IDOK;
    if (r.dialog == nullptr || r.dialog->m_nIDTemplate != IDD_PROXY_SET) return IDOK;
    if (asked++ > 0) return IDCANCEL;
    r.dialog->SetDlgItemText(static_cast<int>(IDC_PROXY_PORT), "80x");
    return IDOK;
  });
  frame_->SendMessage(WM_COMMAND, ID_PROXY_SETTINGS, 0);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Key("port"), "8080");
}

TEST_F(ProxySet, AMarkedPasswordThatDoesNotOpenReadsEmpty) {
  struct Case {
    const char* stored;
    const char* read;
  };
  const Case cases[] = {{"plain", "plain"}, {"", ""}, {"sealed:zz", ""}, {"sealed:0", ""}, {"sealed:0102", ""}};
  for (const Case& c : cases) EXPECT_EQ(std::string(OpenProxyPassword(c.stored)), c.read) << c.stored;
  EXPECT_EQ(std::string(OpenProxyPassword(SealProxyPassword("p"))), "p");
  EXPECT_TRUE(SealProxyPassword("").IsEmpty());
}

// The login dialog's 代理服务器 button is enabled and opens the dialog.
TEST_F(ProxySet, TheLoginButtonOpensTheProxyDialog) {
  std::vector<UINT> dialogs;
  bool enabled = false;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.dialog == nullptr) return IDOK;
    dialogs.push_back(r.dialog->m_nIDTemplate);
    if (r.dialog->m_nIDTemplate == IDD_QUOTE_LOGIN && dialogs.size() == 1) {
      enabled = r.dialog->GetDlgItem(static_cast<int>(IDC_LOGIN_PROXY))->IsWindowEnabled() != FALSE;
      r.dialog->SendMessage(WM_COMMAND, IDC_LOGIN_PROXY, 0);
    }
    return IDCANCEL;
  });
  CQuoteLoginDlg login("guest", "", static_cast<const char*>(g_strProfile), frame_);
  login.DoModal();
  EXPECT_TRUE(enabled);
  ASSERT_GE(dialogs.size(), 2u) << "Cancel is asked again while the login's speed test ends";
  EXPECT_EQ(dialogs[1], IDD_PROXY_SET);
}

// The chooser opens on the remembered line, or on the first for -1000 or a line outside the list.
TEST_F(ProxySet, TheListChooserKeepsItsPosition) {
  struct Case {
    int remembered;
    int pick;  // -1: leave the selection
    int stored;
  };
  const Case cases[] = {{5, -1, 0}, {-1000, -1, 0}, {1, -1, 1}, {0, 2, 2}};
  CStringArray lines;
  for (const char* l : {"甲", "乙", "丙"}) lines.Add(l);
  for (const Case& c : cases) {
    g_nSelectListPos = c.remembered;
    SetAnswerer([&](const AnswerRequest& r) {
      if (r.dialog == nullptr) return IDOK;
      auto* list = static_cast<CListBox*>(r.dialog->GetDlgItem(static_cast<int>(IDC_SELECT_LIST)));
      if (c.pick >= 0) list->SetCurSel(c.pick);
      return IDOK;
    });
    CSelectListDlg dlg(frame_);
    dlg.m_pLines = &lines;
    dlg.m_strCaption = "选择";
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(g_nSelectListPos, c.stored) << c.remembered;
  }
  g_nSelectListPos = -1000;
}

}  // namespace
