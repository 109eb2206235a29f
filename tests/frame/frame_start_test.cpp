// What the frame's creation sets up for the running terminal: the client-authentication texts,
// the window icon, the about box on the help menu and the frame's client area.
#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "frame/main_frame.h"
#include "frame/page_doc.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/win_app.h"
#include "platform/ui/wnd_p.h"
#include "core/app_paths.h"
#include "core/client_auth.h"
#include "core/code_tables.h"
#include "core/trading_hours.h"
#include "res/message_ids.h"
#include "res/resource.h"
#include "terminal_fixture.h"

namespace {

class FrameStart : public TerminalFixture {
 protected:
  void TearDown() override {
    CloseMainFrame();
    TerminalFixture::TearDown();
  }
  static QMainWindow* Window(CMainFrame* frame) { return qobject_cast<QMainWindow*>(WidgetOf(frame)); }
};

bool IsPrintableText(const char* text, size_t size) {
  size_t n = strnlen(text, size);
  if (n == 0 || n == size) return false;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] < 0x20 || text[i] > 0x7E) return false;
  }
  return true;
}

// The test binary is hundreds of megabytes under the sanitizers: read it in one call and search it
// with the C library, not character by character through instrumented iterators.
std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

bool Holds(const std::string& bytes, const char* text) {
  return memmem(bytes.data(), bytes.size(), text, strlen(text)) != nullptr;
}

}  // namespace

TEST_F(FrameStart, ClientAuthenticationTextsAreReadableOnceCreatedAndStoredScrambled) {
  WriteWorkingFolder();
  for (int run = 0; run < 2; ++run) {  // a second frame must not scramble them again
    ASSERT_NE(OpenDocument(), nullptr);
    EXPECT_TRUE(IsPrintableText(g_szClientProductInfo, sizeof g_szClientProductInfo)) << run;
    EXPECT_TRUE(IsPrintableText(g_szClientAppId, sizeof g_szClientAppId)) << run;
    CloseMainFrame();
  }
  const std::string program = ReadAll("/proc/self/exe");
  ASSERT_FALSE(program.empty());
  EXPECT_FALSE(Holds(program, g_szClientAppId)) << "the program holds the text scrambled only";
  EXPECT_FALSE(Holds(program, g_szClientProductInfo));
}

TEST_F(FrameStart, WindowShowsItsOwnIconAndTheSmallOneOfVqClientIco) {
  WriteWorkingFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  QIcon own = Window(frame)->windowIcon();
  ASSERT_FALSE(own.isNull()) << "the resource icon of the frame";
  QImage big = own.pixmap(32, 32).toImage();
  EXPECT_EQ(qAlpha(big.pixel(0, 0)), 0) << "transparent corner";
  EXPECT_EQ(big.pixel(16, 3), qRgb(16, 32, 80)) << "the tile";
  EXPECT_EQ(frame->GetIcon(FALSE), nullptr) << "no VqClient.ico, no small icon of its own";
  CloseMainFrame();

  WriteFile("VqClient.ico", std::string("\0\0\1\0\x05\0garbage", 13));
  frame = OpenDocument();
  ASSERT_NE(frame, nullptr) << "a damaged icon file does not stop the start";
  EXPECT_EQ(frame->GetIcon(FALSE), nullptr);
  EXPECT_FALSE(Window(frame)->windowIcon().isNull()) << "the frame keeps its own";
  CloseMainFrame();

  QImage magenta(16, 16, QImage::Format_ARGB32);
  magenta.fill(qRgb(255, 0, 255));
  ASSERT_TRUE(magenta.save(QString::fromStdString(dir_ + "VqClient.ico"), "ICO"));
  frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(frame->GetIcon(FALSE), nullptr);
  QIcon icon = Window(frame)->windowIcon();
  EXPECT_EQ(icon.pixmap(16, 16).toImage().pixel(8, 8), qRgb(255, 0, 255)) << "the small icon from the file";
  EXPECT_EQ(icon.pixmap(32, 32).toImage().pixel(16, 3), qRgb(16, 32, 80)) << "the big one stays ours";
}

TEST_F(FrameStart, HelpMenuOpensTheAboutBoxWithTheVersionsOfTheLogin) {
  server_->SetLoginReply(7, 420, 400);
  WriteWorkingFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([] { return g_nQhCodes > 0; }, kWaitMs));
  QAction* about = nullptr;
  for (QAction* top : Window(frame)->menuBar()->actions()) {
    if (top->menu() == nullptr || top->text() != QString::fromUtf16(u"帮助")) continue;
    for (QAction* item : top->menu()->actions()) {
      if (item->data().toUInt() == ID_HELP_ABOUT) about = item;
    }
  }
  ASSERT_NE(about, nullptr) << "帮助 carries the about box";
  CString version, requirement;
  SetAnswerer([&](const AnswerRequest& r) {
    asked_.push_back({r.kind, "", "", r.dialog != nullptr ? r.dialog->m_nIDTemplate : 0u, CRect()});
    if (r.dialog != nullptr) {
      r.dialog->GetDlgItemText(IDC_ABOUT_VERSION, version);
      r.dialog->GetDlgItemText(IDC_ABOUT_REQUIREMENT, requirement);
    }
    return IDOK;
  });
  about->trigger();
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].dialogId, IDD_ABOUTBOX);
  EXPECT_EQ(version, "4.21 (看穿)");
  CString want;
  want.Format("最低版本要求:4.20, QhCnt=%d", g_nQhCodes);
  EXPECT_EQ(requirement, want);
}

TEST_F(FrameStart, SettingsMenuOpensTheCustomPeriodDialog) {
  WriteWorkingFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  QAction* item = nullptr;
  for (QAction* top : Window(frame)->menuBar()->actions()) {
    if (top->menu() == nullptr || top->text() != QString::fromUtf16(u"设置")) continue;
    for (QAction* a : top->menu()->actions()) {
      if (a->data().toUInt() == ID_CUSTOM_PERIOD) item = a;
    }
  }
  ASSERT_NE(item, nullptr) << "设置 carries the custom period dialog";
  SetAnswerer([&](const AnswerRequest& r) {
    asked_.push_back({r.kind, "", "", r.dialog != nullptr ? r.dialog->m_nIDTemplate : 0u, CRect()});
    return IDCANCEL;
  });
  item->trigger();
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].dialogId, IDD_CUSTOM_PERIOD);
}

// The menu bar lies outside the client area, as on Windows, and so does the status bar: the
// frame's client coordinates and the pane tree's start at the same screen point below the menu.
TEST_F(FrameStart, ClientAreaLiesBetweenTheMenuBarAndTheStatusBar) {
  WriteWorkingFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  QMainWindow* window = Window(frame);
  // The main tool bar docks at the left edge; this checks the strips above and below.
  frame->m_wndToolBar.ShowBar(FALSE);
  for (int show : {SW_SHOWNORMAL, SW_SHOWMAXIMIZED}) {
    frame->ShowWindow(show);
    PumpMessages();
    const QWidget* menu = window->menuBar();
    const QWidget* status = window->statusBar();
    ASSERT_GT(menu->height(), 0);
    CRect client;
    frame->GetClientRect(&client);
    EXPECT_EQ(client.Width(), window->width()) << show;
    EXPECT_EQ(client.Height(), window->height() - menu->height() - status->height()) << show;

    const QPoint belowMenu = menu->mapToGlobal(QPoint(0, menu->height()));
    CWnd* tree = frame->m_pRootSplit;
    ASSERT_NE(tree, nullptr);
    CPoint viewOrigin(0, 0), frameOrigin(0, 0);
    tree->ClientToScreen(&viewOrigin);
    frame->ClientToScreen(&frameOrigin);
    EXPECT_EQ(QPoint(viewOrigin.x, viewOrigin.y), belowMenu) << show;
    EXPECT_EQ(QPoint(frameOrigin.x, frameOrigin.y), belowMenu) << show;
    CPoint back = frameOrigin;
    frame->ScreenToClient(&back);
    EXPECT_EQ(back, CPoint(0, 0));
    CRect viewClient;
    tree->GetClientRect(&viewClient);
    EXPECT_EQ(viewClient.Size(), client.Size()) << "the pane tree fills the client area";
    CRect pane;
    frame->GetPageView(0)->GetWindowRect(&pane);
    frame->ScreenToClient(&pane);
    EXPECT_TRUE(pane.left > 0 && pane.top > 0 && pane.right < client.right && pane.bottom < client.bottom)
        << "the page lies inside its pane's frame";
    EXPECT_GT(pane.Width(), client.Width() - 20);
  }
}

// The frame reads the trading hours of the working folder; the shipped table gives every record
// an axis, the simulator's Hong Kong market included, and nothing in it is refused.
TEST_F(FrameStart, ShippedTradingHoursLoadWithoutARefusal) {
  WriteWorkingFolder();
  WriteFile("JyTime.cfg", ReadAll(SHUOHE_SOURCE_DIR "/dist/JyTime.cfg"));
  ASSERT_NE(OpenDocument(), nullptr);
  ASSERT_EQ(g_nJyTimes, 6);
  EXPECT_EQ(+g_pJyTimes[3].hex1, 'P');
  EXPECT_EQ(+g_pJyTimes[3].tradingMinutes, 375);
  EXPECT_EQ(ReadFile("log.txt").find("JyTime.cfg"), std::string::npos) << ReadFile("log.txt");
}

// A returning user's start reaches the server while the frame is still being created and shown;
// a profile that asks for the password leaves the connect to the start-up action and its dialog.
TEST_F(FrameStart, ARememberedLoginConnectsWhileTheFrameIsCreated) {
  WriteWorkingFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(frame->Session().m_nHandle, 0) << "connecting before a message is handled";
  ASSERT_TRUE(PumpMessagesUntil([&] { return frame->Session().m_bConnected; }, kWaitMs));
  EXPECT_EQ(server_->LoggedInClients().size(), 1u) << "the start-up action connects no second time";
  EXPECT_TRUE(asked_.empty());
  CloseMainFrame();

  std::string profile = ReadFile(kTestProfile);
  profile.replace(profile.find("ManualPwd=0"), 11, "ManualPwd=1");
  WriteFile(kTestProfile, profile);
  dialogAnswer_ = IDCANCEL;
  frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Session().m_nHandle, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return !asked_.empty(); }, kWaitMs));
  EXPECT_EQ(asked_[0].kind, AnswerKind::kDialog) << "the login dialog asks";
  PumpMessages();
  EXPECT_EQ(frame->Session().m_nHandle, 0) << "cancelled, nothing connects";
}

// A disconnect asked while the connection's login waits in the queue stays a disconnect: the late
// login does not turn the automatic reconnect back on.
TEST_F(FrameStart, ADisconnectBeforeTheLoginIsHandledConnectsNoMore) {
  WriteWorkingFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  for (int i = 0; i < 500 && server_->LoggedInClients().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(server_->LoggedInClients().size(), 1u) << "logged in at the server, not yet handled here";
  frame->SendMessage(WM_COMMAND, ID_QUOTE_DISCONNECT, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return frame->Session().m_nHandle == 0; }, kWaitMs));
  PumpMessagesUntil([] { return false; }, 300);
  EXPECT_EQ(frame->Session().m_nHandle, 0) << "no reconnect after the user's disconnect";
  EXPECT_FALSE(frame->Session().m_bConnected);
}
