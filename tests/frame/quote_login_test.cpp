#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/quote_session.h"
#include "frame/main_frame.h"
#include "frame/page_doc.h"
#include "frame/progress_wnd.h"
#include "frame/quote_login_dlg.h"
#include "frame/speed_test.h"
#include "frame/sys_message.h"
#include "platform/afx/profile.h"
#include "platform/comm/enter_file.h"
#include "platform/comm/server_list_dlg.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/win_app.h"
#include "res/login_ids.h"
#include "res/resource.h"
#include "sim/redirector.h"
#include "terminal_fixture.h"

namespace {

const char kFirewallHint[] =
    "“找最快主站”失败! 请检查您的防火墙设置:\r\n本系统测速还需使用比主站端口大1的UDP端口\r\n\r\n"
    "如果您的防火墙刚设置过,请重新“找最快主站”";

ST_TestSpeedResult Result(int16_t replies, double meanMs, int32_t capacity, int32_t users) {
  ST_TestSpeedResult r{};
  r.nReplies = replies;
  r.dMeanMs = meanMs;
  r.nCapacity = capacity;
  r.nUsers = users;
  return r;
}

TEST(SpeedTestChoice, FastestEligibleThenFewerUsersWithinFivePercent) {
  struct Row {
    const char* what;
    std::vector<ST_TestSpeedResult> results;
    int choice;
  };
  const Row rows[] = {
      {"4 % slower with fewer users wins", {Result(10, 100, 0, 50), Result(10, 104, 0, 20)}, 1},
      {"6 % slower stays behind", {Result(10, 100, 0, 50), Result(10, 106, 0, 20)}, 0},
      {"the fastest full server is skipped", {Result(10, 50, 30, 30), Result(10, 90, 30, 29)}, 1},
      {"no replies: never chosen", {Result(0, 0, 0, 0), Result(3, 200, 0, 9)}, 1},
      {"none eligible leaves the selection", {Result(0, 0, 0, 0), Result(10, 10, 5, 5)}, -1},
      {"equal times: the lowest index", {Result(10, 70, 0, 4), Result(10, 70, 0, 4)}, 0},
      {"equal users are no reason to move", {Result(10, 100, 0, 20), Result(10, 101, 0, 20)}, 0},
      {"each step needs fewer users than the choice before",
       {Result(10, 100, 0, 30), Result(10, 102, 0, 10), Result(10, 103, 0, 20)},
       1},
      {"a fastest time of 0 takes no other", {Result(10, 0, 0, 9), Result(10, 0, 0, 1)}, 0},
      {"an empty list", {}, -1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ChooseSpeedTestServer(row.results.data(), static_cast<int>(row.results.size())), row.choice)
        << row.what;
  }
}

// The bar is painted on the main thread from the fraction the worker posts: blue up to it, not beyond.
TEST(ProgressWnd, PaintsTheFractionOfItsBar) {
  CProgressWnd wnd("正在找最快主站, 请稍候...", nullptr);
  ASSERT_NE(wnd.GetSafeHwnd(), 0u);
  CString caption;
  wnd.GetWindowText(caption);
  EXPECT_STREQ(caption, "正在找最快主站, 请稍候...");
  CRect bar;
  wnd.GetDlgItem(IDC_PROGRESS_WND_BAR)->GetWindowRect(&bar);
  wnd.ScreenToClient(&bar);
  ASSERT_GT(bar.Width(), 8);
  const int y = bar.top + bar.Height() / 2;
  const int quarter = bar.left + bar.Width() / 4;
  const int threeQuarters = bar.left + bar.Width() * 3 / 4;
  wnd.SetFraction(0.5f);
  {
    CClientDC dc(&wnd);
    EXPECT_EQ(dc.GetPixel(quarter, y), RGB(0, 0, 255));
    EXPECT_NE(dc.GetPixel(threeQuarters, y), RGB(0, 0, 255));
  }
  wnd.SetFraction(1.0f);
  CClientDC dc(&wnd);
  EXPECT_EQ(dc.GetPixel(threeQuarters, y), RGB(0, 0, 255));
}

// What a quote server of the test differs in.
struct SimServer {
  int delayMs = 0;
  int32_t capacity = 0;
  int32_t users = -1;
  bool withholdUdp = false;
};

// The terminal against three simulated quote servers; the login dialog answers through login_.
class QuoteLogin : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    WriteWorkingFolder();
    std::filesystem::remove(dir_ + "Enter.dat");
    SetAnswerer([this](const AnswerRequest& r) {
      if (r.kind == AnswerKind::kMessageBox) {
        boxes_.push_back(static_cast<const char*>(r.text));
        return IDOK;
      }
      if (r.kind != AnswerKind::kDialog) return 0;
      if (r.dialog->m_nIDTemplate == IDD_COMM_SERVERS && servers_ != nullptr) return servers_(r.dialog);
      auto* dlg = dynamic_cast<CQuoteLoginDlg*>(r.dialog);
      if (dlg == nullptr || login_ == nullptr) return IDCANCEL;
      ++logins_;
      return login_(dlg, rounds_++);
    });
  }
  void TearDown() override {
    CloseMainFrame();
    for (auto& s : services_) s.reset();
    for (auto& s : sims_) s->Stop();
    TerminalFixture::TearDown();
  }

  // Starts the servers and lists them in the profile, with ManualPwd=1 and the given extra lines.
  void StartServers(const std::vector<SimServer>& servers, const std::string& extra = "") {
    std::string list = "[行情主站]\r\n可选站数=" + std::to_string(servers.size()) + "\r\n当前站=0\r\nUID=guest\r\nManualPwd=1\r\n" + extra;
    for (size_t i = 0; i < servers.size(); ++i) {
      QuoteServerOptions o;
      o.speedTestDelayMs = servers[i].delayMs;
      o.capacity = servers[i].capacity;
      o.reportedUsers = servers[i].users;
      o.withholdSpeedTest = servers[i].withholdUdp;
      sims_.push_back(std::make_unique<QuoteServer>(o));
      sims_.back()->AddAccount("guest", "guest");
      ASSERT_TRUE(sims_.back()->Start());
      services_.push_back(std::make_unique<QuoteService>(*sims_.back(), QuoteServiceOptions{}));
      const std::string n = std::to_string(i);
      list += "Name" + n + "=站" + n + "\r\nAddress" + n + "=127.0.0.1\r\nPort" + n + "=" +
              std::to_string(sims_.back()->Port()) + "\r\n";
    }
    WriteFile(kTestProfile, "[System]\r\nDataDir=.\\data\\\r\n" + list);
  }
  // Opens the frame and returns once its connect command's login dialog has closed.
  CMainFrame* OpenFrame() {
    OpenDocument();
    // The dialog runs inside the action the frame posted itself; this wait sees its end only.
    if (g_pMainFrame == nullptr || !PumpMessagesUntil([this] { return logins_ > 0; }, kWaitMs)) return nullptr;
    return g_pMainFrame;
  }
  // Waits inside the dialog until its speed test has ended and every answering server answered
  // all passes, so the selection no longer moves.
  static void AwaitSpeedTest(CQuoteLoginDlg* dlg, const std::vector<int>& answering) {
    ASSERT_TRUE(PumpMessagesUntil(
        [&] {
          if (dlg->SpeedTestRunning() || dlg->m_pProgress != nullptr) return false;
          return std::all_of(answering.begin(), answering.end(),
                             [&](int i) { return dlg->m_results[static_cast<size_t>(i)].nReplies == kSpeedTestPasses; });
        },
        kWaitMs));
  }
  static CListBox* Servers(CDialog* dlg) { return static_cast<CListBox*>(dlg->GetDlgItem(IDC_LOGIN_SERVERS)); }
  int LoggedIn(size_t server) const { return static_cast<int>(sims_[server]->LoggedInClients().size()); }
  std::string Profile(const char* key) const {
    char value[64] = {};
    GetPrivateProfileString(QUOTE_SECTION, key, "", value, sizeof value, (dir_ + kTestProfile).c_str());
    return value;
  }

  std::vector<std::unique_ptr<QuoteServer>> sims_;
  std::vector<std::unique_ptr<QuoteService>> services_;
  std::function<int(CQuoteLoginDlg*, int)> login_;
  std::function<int(CDialog*)> servers_;
  int rounds_ = 0;
  int logins_ = 0;
  std::vector<std::string> boxes_;
};

// No remembered password: the connect command opens the dialog, whose first-run speed test passes
// over the full fastest server; OK logs in to the chosen one and seals the password typed.
TEST_F(QuoteLogin, FirstRunTestPicksTheFastestServerThatIsNotFull) {
  StartServers({{150, 0, -1, false}, {0, 3, 3, false}, {10, 0, -1, false}});
  int selected = -1;
  login_ = [&](CQuoteLoginDlg* dlg, int) {
    CString caption;
    dlg->GetWindowText(caption);
    EXPECT_STREQ(caption, "朔禾信息 新一代财经资讯系统 V4.21");
    EXPECT_EQ(Servers(dlg)->GetCount(), 3);
    AwaitSpeedTest(dlg, {0, 1, 2});
    selected = Servers(dlg)->GetCurSel();
    dlg->SetDlgItemText(IDC_LOGIN_PASSWORD, "guest");
    return IDOK;
  };
  ASSERT_NE(OpenFrame(), nullptr);
  ASSERT_TRUE(PumpMessagesUntil([&] { return LoggedIn(2) == 1; }, kWaitMs)) << "selected " << selected;
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(logins_, 1);
  EXPECT_EQ(LoggedIn(0) + LoggedIn(1), 0);
  EXPECT_EQ(g_nCurServer, 2);
  EXPECT_EQ(Profile("当前站"), "2");
  EXPECT_EQ(Profile("TestSpeed"), "1");
  EXPECT_EQ(ReadEnterPassword(dir_ + "Enter.dat", kEnterQuoteSlot), "guest");
  EXPECT_EQ(ReadFile("Enter.dat").find("\x98\x8a\x9a\x8c\x8b"), std::string::npos) << "sealed, not inverted";
  EXPECT_TRUE(boxes_.empty());
}

// Loopback never slows the sends, so a test where no server answered at all is the blocked traffic.
TEST_F(QuoteLogin, WithheldUdpGivesTheFirewallHint) {
  StartServers({{0, 0, -1, true}, {0, 0, -1, true}, {0, 0, -1, true}});
  login_ = [&](CQuoteLoginDlg* dlg, int) {
    AwaitSpeedTest(dlg, {});
    EXPECT_EQ(dlg->m_nThreadResult, 1) << "the passes themselves ran through";
    EXPECT_EQ(Servers(dlg)->GetCurSel(), 0) << "the selection stays";
    return IDCANCEL;
  };
  ASSERT_NE(OpenFrame(), nullptr);
  EXPECT_EQ(logins_, 1);
  EXPECT_EQ(boxes_, std::vector<std::string>{kFirewallHint});
  PumpMessagesUntil([] { return false; }, 200);
  EXPECT_EQ(LoggedIn(0) + LoggedIn(1) + LoggedIn(2), 0) << "Cancel ends the connect command";
}

// OK and Cancel during a test only end the test; the automatic test runs only the first time, and
// 1003 starts one on demand.
TEST_F(QuoteLogin, OkDuringATestEndsTheTestAndKeepsTheDialog) {
  StartServers({{0, 0, -1, false}, {0, 0, -1, false}, {0, 0, -1, false}});
  const auto answers = [this] {
    int sum = 0;
    for (auto& s : sims_) sum += s->SpeedTestAnswers();
    return sum;
  };
  int answeredAtOk = 0;
  login_ = [&](CQuoteLoginDlg* dlg, int round) {
    if (round == 0) {
      EXPECT_TRUE(dlg->SpeedTestRunning());
      answeredAtOk = answers();
      return IDOK;
    }
    EXPECT_EQ(round, 1) << "asked again: the dialog stayed open";
    AwaitSpeedTest(dlg, {});
    // The passes take 300 ms: on a machine so loaded that the dialog's start took most of them, the
    // OK may land in the last pass, and whether the passes stopped early cannot be seen.
    if (answeredAtOk < 3 * kSpeedTestPasses / 2) {
      EXPECT_LT(answers(), 3 * kSpeedTestPasses) << "the passes stopped early";
    }
    EXPECT_EQ(g_nSpeedTestState.load(), SPEEDTEST_IDLE);
    return IDCANCEL;
  };
  CMainFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(rounds_, 2);
  EXPECT_EQ(Profile("TestSpeed"), "1");

  rounds_ = 0;
  login_ = [&](CQuoteLoginDlg* dlg, int round) {
    if (round == 0) {
      EXPECT_FALSE(dlg->SpeedTestRunning()) << "no automatic test the second time";
      return static_cast<int>(IDC_LOGIN_FIND_FASTEST);
    }
    if (round == 1) {
      EXPECT_TRUE(dlg->SpeedTestRunning());
      return IDCANCEL;
    }
    AwaitSpeedTest(dlg, {});
    return IDCANCEL;
  };
  frame->SendMessage(WM_COMMAND, ID_QUOTE_CONNECT_MENU);
  EXPECT_EQ(rounds_, 3) << "the Cancel during the test kept the dialog open";
  EXPECT_TRUE(boxes_.empty());
}

// The worker never outlives the dialog: destroying it mid-test ends and joins the thread at once.
TEST_F(QuoteLogin, DialogDestroyedDuringATestJoinsItsWorker) {
  StartServers({{30, 0, -1, false}, {30, 0, -1, false}});
  login_ = [&](CQuoteLoginDlg* dlg, int) {
    EXPECT_TRUE(dlg->SpeedTestRunning());
    dlg->DestroyWindow();
    EXPECT_FALSE(dlg->SpeedTestRunning());
    EXPECT_EQ(g_nSpeedTestState.load(), SPEEDTEST_IDLE);
    EXPECT_EQ(dlg->m_pProgress, nullptr);
    return IDCANCEL;
  };
  ASSERT_NE(OpenFrame(), nullptr);
  // The worker's last posts found no window; late answers find no speed-test object.
  PumpMessagesUntil([] { return false; }, 200);
  EXPECT_EQ(LoggedIn(0) + LoggedIn(1), 0);
  EXPECT_TRUE(boxes_.empty());
}

// Enter in the edits, Down and Up move the focus through the tab stops, also in and out of the server
// list, whose selection stays.
TEST_F(QuoteLogin, ArrowsAndEnterMoveTheFocus) {
  StartServers({{0, 0, -1, false}, {0, 0, -1, false}}, "TestSpeed=1\r\n");
  std::vector<UINT> focus;
  login_ = [&](CQuoteLoginDlg* dlg, int) {
    dlg->ShowWindow(SW_SHOW);
    auto press = [&](Qt::Key key) {
      for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, key, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &e);
      }
      CWnd* f = CWnd::GetFocus();
      focus.push_back(f != nullptr ? f->GetDlgCtrlID() : 0);
    };
    dlg->GetDlgItem(IDC_LOGIN_USER)->SetFocus();
    EXPECT_TRUE(PumpMessagesUntil([&] { return CWnd::GetFocus() == dlg->GetDlgItem(IDC_LOGIN_USER); }, kWaitMs));
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Return, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,
                        Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up})
      press(key);
    EXPECT_EQ(Servers(dlg)->GetCurSel(), 0) << "the arrows never moved the selection";
    return IDCANCEL;
  };
  ASSERT_NE(OpenFrame(), nullptr);
  // Round from the first stop to the last and back, through the proxy button.
  EXPECT_EQ(focus, (std::vector<UINT>{static_cast<UINT>(IDCANCEL), IDC_LOGIN_USER, IDC_LOGIN_PASSWORD, IDC_LOGIN_SERVERS,
                                      IDC_LOGIN_FIND_FASTEST, IDC_LOGIN_COMM_SETTINGS, IDC_LOGIN_PROXY,
                                      IDC_LOGIN_COMM_SETTINGS, IDC_LOGIN_FIND_FASTEST, IDC_LOGIN_SERVERS}));
}

// 1001 opens the server list of our communication library: a bad entry is refused, the others
// change the profile, and the login dialog lists what was written.
TEST_F(QuoteLogin, CommSettingsEditTheServerList) {
  StartServers({{0, 0, -1, false}, {0, 0, -1, false}, {0, 0, -1, false}}, "TestSpeed=1\r\n");
  WritePrivateProfileString(QUOTE_SECTION, "当前站", "2", (dir_ + kTestProfile).c_str());
  int step = 0;
  servers_ = [&](CDialog* d) {
    auto* list = static_cast<CListBox*>(d->GetDlgItem(IDC_COMM_SERVER_LIST));
    switch (step++) {
      case 0:
        EXPECT_EQ(list->GetCurSel(), 2) << "opens on the current server";
        list->SetCurSel(0);
        return static_cast<int>(IDC_COMM_SERVER_REMOVE);
      case 1:
        list->SetCurSel(0);
        d->SetDlgItemText(IDC_COMM_SERVER_NAME, "改名");
        d->SetDlgItemText(IDC_COMM_SERVER_PORT, "7001");
        return static_cast<int>(IDC_COMM_SERVER_EDIT);
      case 2:
        d->SetDlgItemText(IDC_COMM_SERVER_NAME, "新站");
        d->SetDlgItemText(IDC_COMM_SERVER_ADDRESS, "");
        return static_cast<int>(IDC_COMM_SERVER_ADD);
      case 3:
        d->SetDlgItemText(IDC_COMM_SERVER_ADDRESS, "10.0.0.9");
        d->SetDlgItemText(IDC_COMM_SERVER_PORT, "65535");
        return static_cast<int>(IDC_COMM_SERVER_ADD);
      case 4:
        d->SetDlgItemText(IDC_COMM_SERVER_PORT, "7100");
        return static_cast<int>(IDC_COMM_SERVER_ADD);
      default:
        return IDOK;
    }
  };
  login_ = [&](CQuoteLoginDlg* dlg, int round) {
    if (round == 0) return static_cast<int>(IDC_LOGIN_COMM_SETTINGS);
    EXPECT_EQ(dlg->m_bCommSettingsChanged, 1);
    EXPECT_EQ(Servers(dlg)->GetCount(), 3);
    EXPECT_EQ(Servers(dlg)->GetCurSel(), 1) << "the current server kept its entry";
    CString line;
    Servers(dlg)->GetText(0, line);
    EXPECT_STREQ(line, " 1\t改名");
    return IDCANCEL;
  };
  ASSERT_NE(OpenFrame(), nullptr);
  EXPECT_EQ(boxes_, (std::vector<std::string>{"请输入主站地址和端口(1-65534)!", "请输入主站地址和端口(1-65534)!"}));
  EXPECT_EQ(Profile("可选站数"), "3");
  EXPECT_EQ(Profile("当前站"), "1");
  EXPECT_EQ(Profile("Name0"), "改名");
  EXPECT_EQ(Profile("Port0"), "7001");
  EXPECT_EQ(Profile("Port1"), std::to_string(sims_[2]->Port()));
  EXPECT_EQ(Profile("Address2"), "10.0.0.9");
  EXPECT_EQ(Profile("Port2"), "7100");
  EXPECT_EQ(Profile("UID"), "guest") << "the section's other keys stay";
}

// 1191 shows Declare.txt through the text-file viewer, which refuses what is longer than 1000 bytes
// instead of cutting it (so no double-byte character is ever cut in half).
TEST_F(QuoteLogin, DeclarationIsShownWholeOrRefused) {
  StartServers({{0, 0, -1, false}}, "TestSpeed=1\r\n");
  const std::string whole = std::string(998, 'a') + "明";  // 1000 bytes, the last character double-byte
  WriteFile("Declare.txt", whole + "x");
  BOOL shown = FALSE;
  login_ = [&](CQuoteLoginDlg* dlg, int round) {
    if (round == 0) return static_cast<int>(IDC_LOGIN_DECLARE);
    WriteFile("Declare.txt", whole);
    shown = ShowTextFile("免责声明", g_strDeclare, 1000, 0, dlg);
    EXPECT_FALSE(ShowTextFile("免责声明", (dir_ + "missing.txt").c_str(), 1000, 0, dlg));
    return IDCANCEL;
  };
  ASSERT_NE(OpenFrame(), nullptr);
  EXPECT_TRUE(shown);
  EXPECT_EQ(boxes_, (std::vector<std::string>{"文件太长!", "打开文件失败!"}));
}

}  // namespace

// While the connect command's login dialog is shown, the redirector's answer becomes Address0.
TEST_F(QuoteLogin, TheRedirectorRewritesAddress0WhileTheDialogIsOpen) {
  sim::RedirectorOptions options;
  options.address = "localhost";
  sim::SimRedirector redirector(options);
  ASSERT_TRUE(redirector.Start());
  StartServers({{0, 0, -1, false}}, "RedirectAddr=127.0.0.1\r\nRedirectPort=" + std::to_string(redirector.Port()) + "\r\n");
  auto address0 = [&] {
    char buf[64] = {};
    GetPrivateProfileString("行情主站", "Address0", "", buf, sizeof buf, (dir_ + kTestProfile).c_str());
    return std::string(buf);
  };
  bool rewritten = false;
  login_ = [&](CQuoteLoginDlg*, int) {
    rewritten = PumpMessagesUntil([&] { return address0() == "localhost"; }, kWaitMs);
    return IDCANCEL;
  };
  ASSERT_NE(OpenFrame(), nullptr);
  EXPECT_TRUE(rewritten);
  redirector.Stop();
  EXPECT_EQ(redirector.Answered(), 1);
}
