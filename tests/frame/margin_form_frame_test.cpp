// The margin-monitoring centre's login page in the running frame: the CTP session's form body comes
// as UM_UI_REQUEST 16, a private page that posts it opens in the browser, and it is gone a minute
// later; without an https address nothing is written or opened.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/common_utils.h"
#include "core/messages.h"
#include "frame/margin_form.h"
#include "platform/afx/atomic_file.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/shell.h"
#include "terminal_fixture.h"

namespace {

// Time stands still unless a test moves this value, so the page's lifetime can be checked to the
// second.
int64_t g_clock = 1797556800;
int64_t TestClock() { return g_clock; }

class MarginFormInFrame : public TerminalFixture {
 protected:
  // Adds the [Help] section before the frame opens, and installs the clock before that as well, so
  // the frame runs on the test's time from its start. The ASSERT leaves just this function, not
  // the test that called it.
  void Open(const std::string& help) {
    WriteWorkingFolder();
    WriteFile(kTestProfile, ReadFile(kTestProfile) + "[Help]\r\n" + help);
    SetClock(TestClock);
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    // Records what would have been opened, so no browser starts; true reports success to the
    // caller.
    SetShellOpenSink([this](ShellOpenKind kind, const std::string& target) {
      opened_.push_back((kind == ShellOpenKind::kDocument ? "document " : "other ") + target);
      return true;
    });
  }
  // The clock is restored after the frame has closed, since the frame may still ask for the time
  // until then.
  void TearDown() override {
    SetShellOpenSink(nullptr);
    CloseMainFrame();
    SetClock(nullptr);
    TerminalFixture::TearDown();
  }
  void Post(const char* body) {
    // The message is handled later, so the body is put on the heap and must not be freed here.
    frame_->PostMessage(UM_UI_REQUEST, UIR_MARGIN_TOKEN, reinterpret_cast<LPARAM>(new CString(body)),
                        &DeleteLParam<CString>);
    PumpMessages();
  }
  // One frame tick at the test's clock.
  void Tick() {
    // Sends the timer message by hand, so expiry follows the test's clock without any real
    // waiting.
    frame_->Session().SendMessage(WM_TIMER, TIMER_FRAME, 0);
    PumpMessages();
  }
  CMainFrame* frame_ = nullptr;
  std::vector<std::string> opened_;
};

TEST_F(MarginFormInFrame, ThePageOpensPrivateAndPostsTheFormThenGoes) {
  Open("MarginCenter=https://margin.example.test/login\r\n");
  // The values are percent-encoded. %26 decodes to & and has to appear in the page as &amp;, and
  // the note decodes to quote and bracket characters that must be escaped, or they would end the
  // attribute.
  Post("companyID=0123&userid=100002&keyid=9%26x&note=%22%3E%3Cb%3E");
  ASSERT_EQ(opened_.size(), 1u);
  const std::vector<std::string> pages = frame_->m_marginForms.Pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(opened_[0], "document " + pages[0]);
  struct stat file {}, folder {};
  ASSERT_EQ(::stat(pages[0].c_str(), &file), 0);
  ASSERT_EQ(::stat(std::filesystem::path(pages[0]).parent_path().c_str(), &folder), 0);
  // The page carries login data, so the file and its folder are open to their owner alone.
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  std::string page;
  ASSERT_TRUE(ReadWholeFile(pages[0], page));
  for (const char* part : {"action=\"https://margin.example.test/login\"", "method=\"post\"",
                           "name=\"companyID\" value=\"0123\"", "name=\"userid\" value=\"100002\"",
                           "name=\"keyid\" value=\"9&amp;x\"", "name=\"note\" value=\"&quot;&gt;&lt;b&gt;\"",
                           "document.forms[0].submit()"})
    EXPECT_NE(page.find(part), std::string::npos) << part;

  // One second before the limit the page must still exist; the added second reaches the limit
  // exactly, and it must go.
  g_clock += MARGIN_FORM_SECONDS - 1;
  Tick();
  EXPECT_TRUE(std::filesystem::exists(pages[0]));
  g_clock += 1;
  Tick();
  EXPECT_FALSE(std::filesystem::exists(pages[0])) << "the key does not outlive a minute";
  EXPECT_TRUE(frame_->m_marginForms.Pages().empty());

  // A page still waiting when the frame closes goes with it.
  Post("keyid=1");
  const std::vector<std::string> waiting = frame_->m_marginForms.Pages();
  ASSERT_EQ(waiting.size(), 1u);
  // TearDown closes the frame again, so CloseMainFrame has to accept a second call.
  CloseMainFrame();
  EXPECT_FALSE(std::filesystem::exists(waiting[0]));
}

TEST_F(MarginFormInFrame, WithoutAnHttpsAddressOrWithABrokenBodyNothingOpens) {
  struct Case {
    const char* help;
    // The first three cases lack an https address. The others have one but a bad body: %zz has no
    // hex digits, 9% ends inside an escape, =9 has no field name, and the last is 6 characters
    // over MARGIN_FORM_MAX_BODY.
    std::string body;
  } cases[] = {
      {"", "keyid=9"},
      {"MarginCenter=http://margin.example.test/login\r\n", "keyid=9"},
      {"MarginCenter=file:///etc/passwd\r\n", "keyid=9"},
      {"MarginCenter=https://margin.example.test/login\r\n", "keyid=%zz"},
      {"MarginCenter=https://margin.example.test/login\r\n", "keyid=9%"},
      {"MarginCenter=https://margin.example.test/login\r\n", "=9"},
      {"MarginCenter=https://margin.example.test/login\r\n", "keyid=" + std::string(MARGIN_FORM_MAX_BODY, 'k')},
  };
  for (const Case& c : cases) {
    Open(c.help);
    Post(c.body.c_str());
    EXPECT_TRUE(opened_.empty()) << c.help << c.body;
    EXPECT_TRUE(frame_->m_marginForms.Pages().empty()) << c.help << c.body;
    // Each round opens its own frame, so the sink and the frame are removed before the next.
    SetShellOpenSink(nullptr);
    CloseMainFrame();
  }
}

}  // namespace
