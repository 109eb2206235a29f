// The 帮助 menu's web pages, opened in the user's browser from the addresses the profile names, the
// feedback or notice to the quote server, the margin-monitoring centre's login page, and the build
// text shown on Ctrl+Alt+Shift+End.
#include <array>
#include <cstring>

#include "core/app_paths.h"
#include "core/common_utils.h"
#include "core/frame_clock.h"
#include "frame/feedback_dlg.h"
#include "frame/main_frame.h"
#include "platform/afx/path.h"
#include "platform/afx/profile.h"
#include "res/help_ids.h"

namespace {

constexpr char kHelpSection[] = "Help";
// The profile key of each page, in command order.
constexpr const char* kPageKeys[ID_HELP_PAGE_LAST - ID_HELP_PAGE_FIRST + 1] = {"OptionGuide", "WebSite", "InfoHelp",
                                                                               "TradeHelp", "Sms"};
constexpr int kAddressChars = 512;

// The build text, kept scrambled in the program so that it is not read out of the file as it stands.
constexpr char kScramble = 0x5A;
constexpr size_t kBuildTextBytes = 25;
constexpr std::array<char, kBuildTextBytes> Scrambled(const char (&text)[kBuildTextBytes + 1]) {
  std::array<char, kBuildTextBytes> out{};
  for (size_t i = 0; i < kBuildTextBytes; ++i) out[i] = static_cast<char>(text[i] ^ kScramble);
  return out;
}
constexpr std::array<char, kBuildTextBytes> kBuildText = Scrambled("Shuohe 421 build 20261227");

// The page's address when it is a web address; empty otherwise.
CString PageAddress(UINT id) {
  if (id < ID_HELP_PAGE_FIRST || id > ID_HELP_PAGE_LAST) return "";
  char address[kAddressChars] = {};
  GetPrivateProfileString(kHelpSection, kPageKeys[id - ID_HELP_PAGE_FIRST], "", address, sizeof address, g_strProfile);
  if (std::strncmp(address, "http://", 7) != 0 && std::strncmp(address, "https://", 8) != 0) return "";
  return address;
}

}  // namespace

void CMainFrame::OnHelpPage(UINT nID) {
  const CString address = PageAddress(nID);
  if (!address.IsEmpty()) OpenUrlOrFile(address, TRUE);
}

void CMainFrame::OnUpdateHelpPage(CCmdUI* pCmdUI) { pCmdUI->Enable(!PageAddress(pCmdUI->m_nID).IsEmpty()); }

void CMainFrame::OnBuildText() {
  char text[kBuildTextBytes + 1] = {};
  for (size_t i = 0; i < kBuildTextBytes; ++i) text[i] = static_cast<char>(kBuildText[i] ^ kScramble);
  MessageBox(text, nullptr, MB_OK);
  std::memset(text, 0, sizeof text);
}

void CMainFrame::OnFeedback() {
  CFeedbackDlg dlg(m_session.m_strUser == FEEDBACK_ADMIN_USER, this);
  if (dlg.DoModal() != IDOK) return;
  std::vector<uint8_t> request = BuildUserMessage(dlg.m_strText, dlg.m_strTarget);
  if (request.empty()) return;
  CBasePageView* view = nullptr;
  GetActivePageAndView(&view);
  m_session.SendViewRequest(request.data(), static_cast<int32_t>(request.size()), view);
}

void CMainFrame::OpenMarginCenter(const CString& body) {
  char address[kAddressChars] = {};
  GetPrivateProfileString(kHelpSection, "MarginCenter", "", address, sizeof address, g_strProfile);
  if (*address == '\0') {
    WriteLog("margin-monitoring form dropped: [Help] MarginCenter names no address");
    return;
  }
  m_marginForms.Open(ResolvePath(static_cast<const char*>(g_strAppDir + "cfmmc")), address,
                     std::string(static_cast<const char*>(body), static_cast<size_t>(body.GetLength())), g_tNow);
}
