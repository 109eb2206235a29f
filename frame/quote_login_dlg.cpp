/*
 * Collects user, password and quote server before the connect, and measures the servers on a
 * worker thread. OnInitDialog fills the list, then starts a test by itself when the profile has no
 * record of one. The worker reports by window messages, while the progress window and the results
 * stay with the dialog's thread. Both threads share g_nSpeedTestState: it goes from idle through
 * starting to running, or to cancel, and the worker puts it back to idle. A found server only
 * moves the list's selection; OK makes it current through TakeSelection.
 */
#include "frame/quote_login_dlg.h"

#include <algorithm>

#include "core/app_paths.h"
#include "core/quote_session.h"
#include "frame/proxy_set_dlg.h"
#include "frame/sys_message.h"
#include "platform/afx/profile.h"
#include "platform/comm/comm.h"
#include "platform/comm/server_list.h"
#include "platform/ui/controls.h"
#include "res/login_ids.h"

namespace {

const char kFirewallHint[] =
    "“找最快主站”失败! 请检查您的防火墙设置:\r\n本系统测速还需使用比主站端口大1的UDP端口\r\n\r\n"
    "如果您的防火墙刚设置过,请重新“找最快主站”";
constexpr int kDeclareMaxBytes = 1000;

}  // namespace

BEGIN_MESSAGE_MAP(CQuoteLoginDlg, CDialog)
  ON_WM_DESTROY()
  ON_BN_CLICKED(IDC_LOGIN_COMM_SETTINGS, OnCommSettings)
  ON_BN_CLICKED(IDC_LOGIN_DECLARE, OnDeclare)
  ON_BN_CLICKED(IDC_LOGIN_PROXY, OnProxy)
  ON_BN_CLICKED(IDC_LOGIN_FIND_FASTEST, OnFindFastest)
  ON_LBN_DBLCLK(IDC_LOGIN_SERVERS, OnServerDblClk)
  ON_MESSAGE(UM_SPEEDTEST_DONE, OnSpeedTestDone)
  ON_MESSAGE(UM_SPEEDTEST_RESULT, OnSpeedTestResult)
  ON_MESSAGE(UM_SPEEDTEST_PROGRESS, OnSpeedTestProgress)
END_MESSAGE_MAP()

CQuoteLoginDlg::CQuoteLoginDlg(const char* user, const char* password, const std::string& profileFile, CWnd* pParent)
    : CDialog(IDD_QUOTE_LOGIN, pParent), m_strUser(user), m_strPassword(password), m_strProfile(profileFile) {}

// The base's destructor no longer reaches OnDestroy: the thread is ended here.
CQuoteLoginDlg::~CQuoteLoginDlg() {
  // After OnDestroy has run, both calls find nothing to do; otherwise a std::thread destroyed
  // while joinable would end the program.
  JoinSpeedTest();
  CloseProgress();
}

void CQuoteLoginDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_LOGIN_USER, m_strUser);
  DDX_Text(pDX, IDC_LOGIN_PASSWORD, m_strPassword);
}

BOOL CQuoteLoginDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CString caption;
  caption.Format("朔禾信息 新一代财经资讯系统 V%.2f", CLIENT_VERSION / 100.0);
  SetWindowText(caption);
  if (auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LOGIN_SERVERS))) {
    const int h = list->GetItemHeight(0);
    list->SetItemHeight(0, static_cast<UINT>(h + h / 3));
  }
  if (CWnd* user = GetDlgItem(IDC_LOGIN_USER)) m_hUserEdit = user->GetSafeHwnd();
  if (CWnd* password = GetDlgItem(IDC_LOGIN_PASSWORD)) m_hPasswordEdit = password->GetSafeHwnd();
  LoadServerList();
  if (CWnd* password = GetDlgItem(IDC_LOGIN_PASSWORD)) password->SetFocus();
  // Needs the list loaded first, since it takes the server count; LoadServerList passes on later
  // changes of the count.
  m_pSpeedTest = std::make_unique<CUdpTestSpeed>(&m_pResults, static_cast<int>(m_servers.size()), this);
  const char* profile = m_strProfile.c_str();
  // -1 stands for a missing key. The mark is written only when the test really started, so
  // otherwise the next opening tries again.
  if (static_cast<int>(GetPrivateProfileInt(QUOTE_SECTION, "TestSpeed", -1, profile)) == -1 && StartSpeedTest())
    WritePrivateProfileString(QUOTE_SECTION, "TestSpeed", "1", profile);
  // FALSE keeps the focus set above on the password; TRUE would let the dialog choose the control
  // itself.
  return FALSE;
}

// Row i of the list, m_servers[i] and m_results[i] belong to the same server, so all three are
// rebuilt together; the test's choice is used directly as a row.
void CQuoteLoginDlg::LoadServerList() {
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LOGIN_SERVERS));
  if (list == nullptr) return;
  list->ResetContent();
  const std::vector<ServerListEntry> entries = ReadServerList(m_strProfile, QUOTE_SECTION, &m_nRememberedServer);
  m_servers.clear();
  for (size_t i = 0; i < entries.size(); ++i) {
    CString line;
    line.Format("%2d\t%s", static_cast<int>(i + 1), entries[i].name.c_str());
    list->AddString(line);
    m_servers.push_back({entries[i].address, static_cast<UINT>(std::clamp(entries[i].port, 0, 65535))});
  }
  list->SetCurSel(m_nRememberedServer);
  // The answers of the speed test land here by index; the object reads the count first.
  m_results.assign(m_servers.size(), ST_TestSpeedResult{});
  m_pResults = m_results.data();
  if (m_pSpeedTest) m_pSpeedTest->SetServerCount(static_cast<int>(m_servers.size()));
}

void CQuoteLoginDlg::TakeSelection() {
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LOGIN_SERVERS));
  const int sel = list != nullptr ? list->GetCurSel() : -1;
  if (sel < 0) return;
  g_nCurServer = sel;
  if (sel != m_nRememberedServer) {
    WritePrivateProfileString(QUOTE_SECTION, "当前站", std::to_string(sel).c_str(), m_strProfile.c_str());
    m_nRememberedServer = sel;
  }
}

void CQuoteLoginDlg::OnCommSettings() {
  // Saved first, because LoadServerList below selects the remembered server again and would drop a
  // choice not yet stored.
  TakeSelection();
  if (RvSetCommOptions(QUOTE_SECTION, GetSafeHwnd())) {
    m_bCommSettingsChanged = 1;
    LoadServerList();
  }
}

void CQuoteLoginDlg::OnProxy() {
  CProxySetDlg dlg(this);
  dlg.DoModal();
}

void CQuoteLoginDlg::OnDeclare() {
  ShowTextFile("免责声明", g_strDeclare, kDeclareMaxBytes, 0, this);
}

int CQuoteLoginDlg::StartSpeedTest() {
  if (g_nSpeedTestState.load() != SPEEDTEST_IDLE || m_pSpeedTest == nullptr) return 0;
  // A worker that has posted its end may still be on its way out.
  if (m_thread.joinable()) m_thread.join();
  CloseProgress();
  m_pProgress = std::make_unique<CProgressWnd>("正在找最快主站, 请稍候...", this);
  m_pProgress->SetFraction(0);
  // Zeroed here, before the worker exists: the answers are written on this thread.
  std::fill(m_results.begin(), m_results.end(), ST_TestSpeedResult{});
  m_nThreadResult = 0;
  m_bCancelRequested = false;
  // Set before the thread exists, so a cancel that comes at once finds a state to exchange.
  g_nSpeedTestState = SPEEDTEST_STARTING;
  HWND self = GetSafeHwnd();
  CSpeedTestSocket* socket = &m_pSpeedTest->m_socket;
  // The worker has its own copy of the servers, but the socket stays inside m_pSpeedTest, which
  // must therefore outlive the thread.
  m_thread = std::thread([servers = m_servers, self, socket] {
    uint8_t expected = SPEEDTEST_STARTING;
    uint8_t result = 1;
    // A cancel that came before the worker ran ends it at once.
    if (g_nSpeedTestState.compare_exchange_strong(expected, SPEEDTEST_RUNNING))
      result = RunSpeedTestPasses(*socket, servers, self);
    // Idle comes before the message, so a new test can start as soon as the dialog handles it.
    g_nSpeedTestState = SPEEDTEST_IDLE;
    ::PostMessage(self, UM_SPEEDTEST_DONE, result, 0);
  });
  return 1;
}

// Exchanges only from a running or starting state, so a cancel never overwrites the worker's idle.
// A second request finds cancel already set and still returns true, until the worker is idle.
bool CQuoteLoginDlg::RequestSpeedTestEnd() {
  if (!m_thread.joinable()) return false;
  for (uint8_t from : {SPEEDTEST_RUNNING, SPEEDTEST_STARTING}) {
    uint8_t expected = from;
    if (g_nSpeedTestState.compare_exchange_strong(expected, SPEEDTEST_CANCEL)) {
      m_bCancelRequested = true;
      return true;
    }
  }
  return g_nSpeedTestState.load() != SPEEDTEST_IDLE;
}

void CQuoteLoginDlg::JoinSpeedTest() {
  if (!m_thread.joinable()) return;
  RequestSpeedTestEnd();
  m_thread.join();
}

void CQuoteLoginDlg::CloseProgress() {
  if (m_pProgress != nullptr && m_pProgress->GetSafeHwnd() != 0) m_pProgress->DestroyWindow();
  m_pProgress.reset();
}

void CQuoteLoginDlg::OnOK() {
  // The first OK during a test only asks it to end and leaves the dialog open; another one, once
  // the worker is idle, goes on. A double click on a server takes the same path.
  if (RequestSpeedTestEnd()) return;
  if (!UpdateData(TRUE)) return;
  TakeSelection();
  EndDialog(IDOK);
}

void CQuoteLoginDlg::OnCancel() {
  if (RequestSpeedTestEnd()) return;
  EndDialog(IDCANCEL);
}

void CQuoteLoginDlg::OnDestroy() {
  // The join comes first: the worker uses the socket that m_pSpeedTest owns.
  JoinSpeedTest();
  CloseProgress();
  m_pSpeedTest.reset();
}

BOOL CQuoteLoginDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_KEYUP) return FALSE;
  bool back = false;
  switch (pMsg->wParam) {
    case VK_RETURN:
      // Return acts as Tab only in the two edits; elsewhere it is left to the normal handling.
      if (pMsg->hwnd != m_hUserEdit && pMsg->hwnd != m_hPasswordEdit) return FALSE;
      break;
    case VK_DOWN:
      break;
    case VK_UP:
      back = true;
      break;
    default:
      return FALSE;
  }
  // The key moves the focus as Tab or Shift+Tab would; the control never sees it.
  if (pMsg->message == WM_KEYDOWN) {
    if (CWnd* next = GetNextDlgTabItem(CWnd::FromHandle(pMsg->hwnd), back ? TRUE : FALSE)) next->SetFocus();
  }
  return TRUE;
}

LRESULT CQuoteLoginDlg::OnSpeedTestDone(WPARAM wParam, LPARAM) {
  if (m_thread.joinable()) m_thread.join();
  m_nThreadResult = static_cast<uint8_t>(wParam);
  CloseProgress();
  // Loopback and most networks never slow the sends down: a test that ran through without an
  // answer from any server is the same blocked traffic.
  const bool noAnswer = !m_bCancelRequested && !m_results.empty() && std::none_of(m_results.begin(), m_results.end(),
                                                           [](const ST_TestSpeedResult& r) { return r.nReplies > 0; });
  // A worker cancelled before it ran reports 1, so it brings up no hint.
  if (wParam == 0 || noAnswer) MessageBox(kFirewallHint, "找最快主站", MB_OK | MB_ICONWARNING);
  return 0;
}

LRESULT CQuoteLoginDlg::OnSpeedTestResult(WPARAM, LPARAM) {
  const int choice = ChooseSpeedTestServer(m_pResults, static_cast<int>(m_results.size()));
  if (choice < 0) return 0;
  if (auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LOGIN_SERVERS))) list->SetCurSel(choice);
  return 0;
}

LRESULT CQuoteLoginDlg::OnSpeedTestProgress(WPARAM wParam, LPARAM) {
  // The fraction comes in thousandths: 250 sets 0.25. A late message may find the window already
  // closed.
  if (m_pProgress != nullptr && m_pProgress->GetSafeHwnd() != 0) m_pProgress->SetFraction(static_cast<float>(wParam) / 1000.0f);
  return 0;
}
