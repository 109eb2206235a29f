/*
 * Runs a whole terminal inside a test process. SetUp starts a quote server and its service and
 * installs an answerer that logs questions in asked_, so nothing waits for a user.
 * WriteWorkingFolder comes after SetUp, because the profile it writes carries the server's port.
 * OpenDocument builds the paths on that folder and opens the frame. The shared state is
 * g_pMainFrame: OpenDocument returns it, and CloseMainFrame pumps messages until it is null again.
 */
#include "terminal_fixture.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/app_paths.h"
#include "core/code_tables.h"
#include "frame/main_frame.h"
#include "pages/base_page_view.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/menu.h"
#include "platform/comm/enter_file.h"
#include "platform/comm/protected_store.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_pump.h"
#include "res/resource_table.h"

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static and outlast SetUp.
    static int argc = 1;
    static char name[] = "terminal_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
    LoadResources();
  }
};

// googletest takes ownership of the environment. Registering it from a namespace-scope initializer
// puts it in place before the tests run, without a main of its own.
const ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

UINT MenuCommandOf(CMainFrame* frame, std::initializer_list<const char*> path) {
  CMenu* menu = frame->GetMenu();
  const char* const* text = path.begin();
  // One round per text: for {"A", "B"} the first finds A in the bar and steps into its submenu,
  // the second finds B and returns its command. An empty path, a text not found or an entry
  // without a submenu before the last text gives 0.
  while (menu != nullptr && text != path.end()) {
    int found = -1;
    for (int i = 0; i < menu->GetMenuItemCount() && found < 0; ++i) {
      CString item;
      menu->GetMenuString(static_cast<UINT>(i), item, MF_BYPOSITION);
      if (item == *text) found = i;
    }
    if (found < 0) return 0;
    if (++text == path.end()) return menu->GetMenuItemID(found);
    menu = menu->GetSubMenu(found);
  }
  return 0;
}

void KeepPagePicture(CBasePageView* page, const char* name) {
  const char* shots = std::getenv("SHUOHE_SHOT_DIR");
  if (shots == nullptr) return;
  CRect client;
  page->GetClientRect(&client);
  CDC dc;
  CBitmap picture;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  ASSERT_TRUE(picture.CreateCompatibleBitmap(&dc, client.Width(), client.Height()));
  dc.SelectObject(&picture);
  dc.FillSolidRect(&client, RGB(0, 0, 0));
  page->DrawPanes(&dc, &client);
  EXPECT_TRUE(picture.SaveAsPng((std::string(shots) + "/" + name).c_str()));
}

void TerminalFixture::SetUp() {
  SetProtectedStoreFolder(dir_ + "config");
  server_ = std::make_unique<QuoteServer>();
  server_->AddAccount("guest", "guest");
  // A failed start leaves SetUp here. googletest then skips the test body but still calls
  // TearDown, where service_ is null and its reset does nothing.
  ASSERT_TRUE(server_->Start());
  service_ = std::make_unique<QuoteService>(*server_, serviceOptions_);
  SetAnswerer([this](const AnswerRequest& r) {
    CRect place;
    if (r.dialog != nullptr) r.dialog->GetWindowRect(&place);
    asked_.push_back({r.kind, static_cast<const char*>(r.text), static_cast<const char*>(r.caption),
                      r.dialog != nullptr ? r.dialog->m_nIDTemplate : 0u, place});
    // dialogAnswer_ is read when the question comes, so a test can change it after SetUp; other
    // kinds of question get IDOK.
    return r.kind == AnswerKind::kDialog ? dialogAnswer_ : IDOK;
  });
}

void TerminalFixture::TearDown() {
  SetAnswerer(nullptr);
  // The service was built on a reference to the server, so it goes first.
  service_.reset();
  server_->Stop();
  SetProtectedStoreFolder("");
}

void TerminalFixture::WriteWorkingFolder(const std::string& cfgSetup) {
  WriteFile(kTestProfile, "[System]\r\nAppName=\" 测试\"\r\nDataDir=.\\data\\\r\n[行情主站]\r\n可选站数=1\r\n当前站=0\r\nName0=sim\r\n"
                          "Address0=127.0.0.1\r\nPort0=" + std::to_string(server_->Port()) +
                              "\r\nUID=guest\r\nManualPwd=0\r\n");
  WriteFile("viDadevi.cfg", "[Setup]\r\n" + cfgSetup);
  WriteFile("DiDerav.ini", "[System]\r\nOnekeyHot=123479\r\n");
  // The style was chosen before, so a start asks nothing of it.
  WriteFile("BlkAttr.cfg", "[System]\r\nTab=0\r\n");
  WriteFile("former.cfg", "[总类]\r\n");
  WriteFile("Newsfl.cfg", "#公司公告 *\r\n沪市公告 1\r\n深市公告 2\r\n#-\r\n#大盘评论 5\r\n");
  ASSERT_TRUE(WriteEnterPassword(dir_ + "Enter.dat", kEnterQuoteSlot, "guest"));
}

void TerminalFixture::WriteFile(const std::string& name, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are written out before
  // the next step. A second call with the same name replaces the file, and binary mode keeps \r\n
  // as given.
  std::ofstream(dir_ + name, std::ios::binary) << bytes;
}

namespace {

std::string WholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

void TerminalFixture::CopyShippedFiles(std::initializer_list<const char*> names) {
  for (const char* name : names) WriteFile(name, WholeFile(std::string(SHUOHE_SOURCE_DIR "/dist/") + name));
}

void TerminalFixture::CopyBuiltFiles(std::initializer_list<const char*> names) {
  for (const char* name : names) WriteFile(name, WholeFile(std::string(SHUOHE_BINARY_DIR "/dist/") + name));
}

std::string TerminalFixture::ReadFile(const std::string& name) const {
  std::ifstream in(dir_ + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

CMainFrame* TerminalFixture::OpenDocument() {
  BuildAppPaths(dir_.c_str(), kTestProfile);
  template_.OpenDocumentFile(nullptr);
  return g_pMainFrame;
}

bool TerminalFixture::WaitForCodeTables(CMainFrame* frame) {
  return frame != nullptr &&
         PumpMessagesUntil([frame] { return !frame->Session().m_init.m_bNoZqData && g_nQhCodes > 0; }, kWaitMs);
}

void TerminalFixture::CloseMainFrame() {
  if (g_pMainFrame == nullptr) return;
  // The close is posted, not sent, so it is handled inside the pump below, which ends as soon as
  // the global pointer is cleared.
  g_pMainFrame->m_bCloseNoAsk = true;
  g_pMainFrame->PostMessage(WM_CLOSE);
  PumpMessagesUntil([] { return g_pMainFrame == nullptr; }, kWaitMs);
}

bool TerminalFixture::Exists(const std::string& name) const { return std::filesystem::exists(dir_ + name); }
