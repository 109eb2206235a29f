// 用户意见 in the running frame against the simulator: a user's feedback reaches the server without a
// target, a file loads into the text within its limit, and the administrator's notice reaches the
// client of the user it names (or every client) and no other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/code_tables.h"
#include "frame/feedback_dlg.h"
#include "platform/comm/comm.h"
#include "platform/comm/enter_file.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wm.h"
#include "res/help_ids.h"
#include "terminal_fixture.h"

namespace {

// Another user's terminal, as far as its connection goes: the notices it is sent.
class NoticeClient : public CWnd {
 public:
  // Takes lParam as a pointer to the event and ignores events with a nonzero wParam. A complete
  // packet that starts with 00 0C is kept as a notice: its text is whatever follows the 14-byte
  // head, so a packet of exactly 14 bytes gives an empty string.
  LRESULT OnCommEvent(WPARAM wParam, LPARAM lParam) {
    const auto* e = reinterpret_cast<const ST_CommEvent*>(lParam);
    if (wParam != 0) return 0;
    if (e->nKind == COMM_LOGGED_IN) loggedIn = true;
    // The length is tested before the first two bytes are read, and it also keeps the subtraction
    // below from going negative.
    if (e->nKind == COMM_DATA && e->nState == COMM_STATE_COMPLETE && e->nReceived >= 14 && e->pData[0] == 0x00 &&
        e->pData[1] == 0x0C)
      notices.emplace_back(reinterpret_cast<const char*>(e->pData) + 14, static_cast<size_t>(e->nReceived) - 14);
    return 0;
  }
  bool loggedIn = false;
  std::vector<std::string> notices;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NoticeClient, CWnd)
  ON_REGISTERED_MESSAGE(UM_COMM_EVENT, OnCommEvent)
END_MESSAGE_MAP()

class FeedbackInFrame : public TerminalFixture {
 protected:
  // Logs in as the given user, whose password equals the name. The account, the profile and
  // Enter.dat are all prepared before the document opens, and the method returns once the code
  // table has entries.
  void Open(const char* user) {
    server_->AddAccount(user, user);
    WriteWorkingFolder();
    // Nine is the length of "UID=guest"; the profile must contain it, because replace throws when
    // find comes back with npos.
    WriteFile(kTestProfile, ReadFile(kTestProfile).replace(ReadFile(kTestProfile).find("UID=guest"), 9,
                                                           std::string("UID=") + user));
    ASSERT_TRUE(WriteEnterPassword(dir_ + "Enter.dat", kEnterQuoteSlot, user));
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0; }, kWaitMs));
  }
  void TearDown() override {
    CloseMainFrame();
    TerminalFixture::TearDown();
  }
  // Sends 用户意见 with the dialog filled as a user would; what the dialog showed comes back.
  struct Shown {
    std::string caption;
    bool userField = false;
  };
  // The dialog is modal, so SendMessage returns after it has closed. By then shown is filled, and
  // the answerer that refers to it can be removed. If the dialog never opens, caption stays empty.
  Shown Send(const std::string& text, const std::string& target = "") {
    Shown shown;
    SetAnswerer([&](const AnswerRequest& r) {
      if (r.dialog == nullptr || r.dialog->m_nIDTemplate != IDD_FEEDBACK) return IDOK;
      CString caption;
      r.dialog->GetWindowText(caption);
      shown.caption = static_cast<const char*>(caption);
      // A child shows only inside a shown dialog; the answerer gets it unshown.
      r.dialog->ShowWindow(SW_SHOW);
      shown.userField = r.dialog->GetDlgItem(static_cast<int>(IDC_FEEDBACK_USER))->IsWindowVisible();
      r.dialog->SetDlgItemText(static_cast<int>(IDC_FEEDBACK_TEXT), text.c_str());
      // The name is filled in even when the field is hidden; that lets the trader test prove that
      // a typed target is not sent.
      r.dialog->SetDlgItemText(static_cast<int>(IDC_FEEDBACK_USER), target.c_str());
      return IDOK;
    });
    frame_->SendMessage(WM_COMMAND, ID_FEEDBACK, 0);
    SetAnswerer(nullptr);
    return shown;
  }
  CMainFrame* frame_ = nullptr;
};

TEST_F(FeedbackInFrame, AUsersFeedbackGoesOutWithoutATargetAndAnEmptyOneNotAtAll) {
  Open("trader");
  ASSERT_EQ(MenuCommandOf(frame_, {"帮助", "用户意见"}), ID_FEEDBACK);
  const Shown shown = Send("行情很快\r\n谢谢", "someone");
  EXPECT_EQ(shown.caption, "用户意见输入");
  EXPECT_FALSE(shown.userField);
  // The empty text goes between two real ones. Had it been sent, it would have arrived second and
  // the check on got[1] would see an empty string.
  Send("");
  Send("第二条");
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->UserMessages().size() == 2; }, kWaitMs));
  const std::vector<SimUserMessage> got = service_->UserMessages();
  EXPECT_EQ(got[0].from, "trader");
  EXPECT_EQ(got[0].text, "行情很快\r\n谢谢");
  EXPECT_EQ(got[0].target, "") << "feedback never names a user";
  EXPECT_EQ(got[1].text, "第二条") << "an empty text sends nothing";
  EXPECT_EQ(service_->RefusedUserMessages(), 0);
}

TEST_F(FeedbackInFrame, AFileLoadsIntoTheTextWithinItsLimit) {
  Open("trader");
  WriteFile("short.txt", "文件里的意见");
  // One character over the limit, the shortest text that must be refused.
  WriteFile("long.txt", std::string(FEEDBACK_MAX_TEXT + 1, 'x'));
  struct Case {
    const char* file;
    const char* message;  // nullptr: none
    const char* text;     // what the edit then holds
  } cases[] = {{"short.txt", nullptr, "文件里的意见"}, {"long.txt", "文件太长!", "原文"}, {"none.txt", " 文件不能打开!", "原文"}};
  for (const Case& c : cases) {
    std::vector<std::string> messages;
    std::string held;
    SetAnswerer([&](const AnswerRequest& r) {
      // The click sent below makes the dialog ask for a file while this answerer is still handling
      // the dialog itself, so the lambda is entered a second time from within. The message box for
      // a refused file arrives the same way.
      if (r.kind == AnswerKind::kOpenFile) {
        *r.fileName = (dir_ + c.file).c_str();
        return IDOK;
      }
      if (r.kind == AnswerKind::kMessageBox) {
        messages.emplace_back(r.text);
        return IDOK;
      }
      if (r.dialog == nullptr || r.dialog->m_nIDTemplate != IDD_FEEDBACK) return IDOK;
      // A known text is set first, so a refused file can be seen to leave the edit as it was.
      r.dialog->SetDlgItemText(static_cast<int>(IDC_FEEDBACK_TEXT), "原文");
      r.dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FEEDBACK_LOAD, BN_CLICKED), 0);
      CString text;
      r.dialog->GetDlgItemText(static_cast<int>(IDC_FEEDBACK_TEXT), text);
      held = static_cast<const char*>(text);
      return IDCANCEL;
    });
    frame_->SendMessage(WM_COMMAND, ID_FEEDBACK, 0);
    SetAnswerer(nullptr);
    EXPECT_EQ(held, c.text) << c.file;
    EXPECT_EQ(messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.file;
  }
}

TEST_F(FeedbackInFrame, AnAdminNoticeReachesTheClientOfTheUserItNames) {
  // The second client logs in as trader, while Open adds only the administrator's account.
  server_->AddAccount("trader", "trader");
  Open(FEEDBACK_ADMIN_USER);
  NoticeClient other;
  ASSERT_TRUE(other.CreateMessageOnly());
  int32_t handle = 0;
  ST_RvConnect block{"行情主站", "TCP/IP", "trader", "trader", 11, other.GetSafeHwnd(), &handle, 421};
  ASSERT_NE(RvConnect(&block), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return other.loggedIn; }, kWaitMs));

  const Shown shown = Send("今晚系统维护", "trader");
  EXPECT_EQ(shown.caption, "通知消息输入");
  EXPECT_TRUE(shown.userField);
  Send("只给别人", "nobody");
  Send("全体注意");
  // Three messages go out but two notices are awaited: the one for "nobody" is recorded by the
  // service as got[1] and must not show up here.
  ASSERT_TRUE(PumpMessagesUntil([&] { return other.notices.size() == 2; }, kWaitMs));
  EXPECT_EQ(other.notices, (std::vector<std::string>{"今晚系统维护", "全体注意"}));
  const std::vector<SimUserMessage> got = service_->UserMessages();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].target, "nobody");

  // The server takes only requests whose lengths hold: each of these is refused, none is kept.
  const std::vector<uint8_t> sound = BuildUserMessage("坏", "admin");
  ASSERT_FALSE(sound.empty());
  // Copies the sound packet and overwrites one 16-bit word, low byte first: withWord(8, 0xFFFF)
  // changes bytes 8 and 9 and nothing else.
  auto withWord = [&](size_t at, uint16_t v) {
    std::vector<uint8_t> p = sound;
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
    return p;
  };
  // The short packet keeps bytes 0 to 11 and so ends right after the word at offset 10.
  std::vector<uint8_t> noZero = sound, cut(sound.begin(), sound.begin() + 12);
  // In a packet of n bytes the name fills n-5 to n-1, which puts the terminator at n-6.
  noZero[noZero.size() - 1 - 5] = 'x';  // the text's terminator, before the 5 bytes of admin
  const std::vector<uint8_t> hostile[] = {withWord(10, 0xFFFF), withWord(10, 0), withWord(8, 0xFFFF), noZero, cut};
  for (const std::vector<uint8_t>& p : hostile) ASSERT_NE(RvSendData(handle, p.data(), static_cast<int32_t>(p.size())), 0);
  // All five refusals are awaited first; otherwise the count of three kept messages could be read
  // before the bad packets had arrived.
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->RefusedUserMessages() == 5; }, kWaitMs));
  EXPECT_EQ(service_->UserMessages().size(), 3u);
  // The connection reports to this window, so it is closed before the window is destroyed.
  RvDisconnect(handle);
  other.DestroyWindow();
}

}  // namespace
