// The frame's side of the upgrade download: starting it with its progress window, the thread that
// reports by posted messages only, the close's wait for its end, and the pending upgrade at start.
#include <chrono>
#include <filesystem>

#include "core/app_paths.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/ini_helpers.h"
#include "core/messages.h"
#include "core/quote_session.h"
#include "frame/main_frame.h"
#include "frame/upgrade_download.h"
#include "platform/afx/clock.h"
#include "platform/afx/path.h"
#include "platform/afx/profile.h"
#include "platform/ui/shell.h"

namespace {

// Floor for the server's current version: StartUpgradeDownload raises a lower number to this one.
constexpr int kNewestKnownVersion = 421;
constexpr int kFirstFullUpgradeVersion = 422;
constexpr DWORD kUpgradeEndWaitMs = 5000;
constexpr int kProgressStepMs = 50;  // at most 20 progress posts a second
constexpr int kLinkChars = 512;

// A missing key gives an empty text, which StartUpgradeDownload takes as no link. A value longer
// than 511 bytes is cut.
CString ProfileText(const char* key) {
  char text[kLinkChars] = {};
  GetPrivateProfileString("System", key, "", text, sizeof text, g_strProfile);
  return text;
}

// The worker: the only things it touches outside the job are the state and posted messages.
void UpgradeDownloadThread(ST_UpgradeFetch fetch, HWND frame) {
  uint8_t starting = UPGRADE_STARTING;
  // Only STARTING may become RUNNING. If the close has put UPGRADE_END there first, the exchange
  // fails and the worker leaves without a transfer; IDLE then tells the close that it is over.
  if (!g_nUpgradeState.compare_exchange_strong(starting, UPGRADE_RUNNING)) {
    g_nUpgradeState = UPGRADE_IDLE;
    return;
  }
  // Set one step into the past, so that the first report is not held back.
  auto last = std::chrono::steady_clock::now() - std::chrono::milliseconds(kProgressStepMs);
  WPARAM shown = 0;
  auto progress = [&](int64_t received, int64_t total) {
    const auto now = std::chrono::steady_clock::now();
    if (total <= 0 || now - last < std::chrono::milliseconds(kProgressStepMs)) return;
    // Thousandths in whole numbers: 3,000,000 of 8,000,000 bytes gives 375, which
    // OnUpgradeProgress turns into 0.375. Reports within 50 ms of the last post, or with the same
    // figure, are dropped.
    const WPARAM permille = static_cast<WPARAM>(received >= total ? 1000 : received * 1000 / total);
    if (permille == shown) return;
    shown = permille;
    last = now;
    ::PostMessage(frame, UM_UPGRADE_PROGRESS, permille, 0);
  };
  const UpgradeOutcome outcome = FetchUpgrade(fetch, progress, g_nUpgradeState);
  // Once the close has replaced RUNNING with UPGRADE_END, the outcome is no longer reported.
  if (g_nUpgradeState.load() == UPGRADE_RUNNING) {
    if (outcome == UpgradeOutcome::kDone) ::PostMessage(frame, UM_ACTION, ACT_UPGRADE_DONE, 0);
    else ::PostMessage(frame, UM_ACTION, ACT_UPGRADE_FAILED, 0);
  }
  // Must stay the last step: WaitForUpgradeDownload takes IDLE as leave to join, and the join then
  // waits only for the thread to return.
  g_nUpgradeState = UPGRADE_IDLE;
}

}  // namespace

void CFrameSession::StartUpgradeDownload() {
  if (m_pFrame != nullptr) m_pFrame->StartUpgradeDownload();
}

void CMainFrame::StartUpgradeDownload() {
  // One download at a time, and none after the user has put off an upgrade or while a progress
  // window is still up.
  if (g_nUpgradeState.load() != UPGRADE_IDLE || m_bUpgradeDeferred || m_pUpgradeWnd != nullptr) return;
  if (g_serverVersions.nCurVersion < kNewestKnownVersion) g_serverVersions.nCurVersion = kNewestKnownVersion;
  ST_UpgradeFetch fetch;
  // A minimum version of 421 takes "DeltaUpdLink", 422 takes "UpdateLink".
  fetch.url = static_cast<const char*>(ProfileText(g_serverVersions.nMinVersion < kFirstFullUpgradeVersion ? "DeltaUpdLink" : "UpdateLink"));
  if (fetch.url.empty()) return;
  fetch.target = ResolvePath(static_cast<const char*>(g_strUpgradeExe));
  fetch.keyHex = static_cast<const char*>(ProfileText("UpgradeKey"));
  // A finished thread stays joinable until joined, and assigning over a joinable std::thread ends
  // the program. The state is IDLE here, so the join is short.
  if (m_upgradeThread.joinable()) m_upgradeThread.join();
  // Set before the thread starts, since the worker gives up unless it finds this value.
  g_nUpgradeState = UPGRADE_STARTING;
  m_pUpgradeWnd = new CProgressWnd("后台正在下载朔禾升级文件,请稍候...", this);
  m_pUpgradeWnd->SetFraction(0);
  m_upgradeThread = std::thread(UpgradeDownloadThread, std::move(fetch), GetSafeHwnd());
}

LRESULT CMainFrame::OnUpgradeProgress(WPARAM wParam, LPARAM) {
  // A posted report can arrive after the window has been closed, hence the test.
  if (m_pUpgradeWnd != nullptr) m_pUpgradeWnd->SetFraction(static_cast<float>(wParam) / 1000.0f);
  return 0;
}

void CMainFrame::CloseUpgradeWindow() {
  if (m_pUpgradeWnd == nullptr) return;
  if (IsWindow(m_pUpgradeWnd->GetSafeHwnd())) m_pUpgradeWnd->DestroyWindow();
  delete m_pUpgradeWnd;
  // Back to null, which StartUpgradeDownload requires before it starts another download.
  m_pUpgradeWnd = nullptr;
}

// True means the close must wait. It posts WM_CLOSE again instead of blocking, so the frame keeps
// handling messages between passes.
bool CMainFrame::WaitForUpgradeDownload() {
  if (g_nUpgradeState.load() != UPGRADE_IDLE) {
    // exchange returns the old state, so the first pass alone sets the deadline and later ones
    // keep it.
    if (g_nUpgradeState.exchange(UPGRADE_END) != UPGRADE_END) m_dwUpgradeWaitEnd = GetTickCount() + kUpgradeEndWaitMs;
    // The signed difference holds across the tick counter's wrap: an end of 0x200 seen at
    // 0xFFFFFF00 leaves 0x300, or 768 ms.
    if (static_cast<int32_t>(m_dwUpgradeWaitEnd - GetTickCount()) > 0) {
      PostMessage(WM_CLOSE);
      return true;
    }
    // A transfer that does not end in time is left to finish on its own; it posts nothing more.
    if (m_upgradeThread.joinable()) m_upgradeThread.detach();
    return false;
  }
  if (m_upgradeThread.joinable()) m_upgradeThread.join();
  return false;
}

// When the check fails, the file is removed and the Update entry reset before the user is told;
// the caller must then stop.
bool CMainFrame::UpgradeStillSigned() {
  const std::string program = ResolvePath(static_cast<const char*>(g_strUpgradeExe));
  if (UpgradeIsSigned(program, static_cast<const char*>(ProfileText("UpgradeKey")))) return true;
  RemoveUpgrade(program);
  WriteIniString("Setup", "Update", "0", g_strCfgFile);
  MessageBox("升级文件下载失败!", nullptr, MB_OK);
  return false;
}

bool CMainFrame::OfferPendingUpgrade() {
  if (g_nUpdatePending != 1 || !std::filesystem::exists(ResolvePath(static_cast<const char*>(g_strUpgradeExe)))) return false;
  if (MessageBox("发现未安装的升级文件, 现在安装吗?", nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    // Keeps StartUpgradeDownload from fetching until an offer is accepted.
    m_bUpgradeDeferred = true;
    return false;
  }
  if (!UpgradeStillSigned()) return false;
  m_bUpgradeDeferred = false;
  WriteIniString("Setup", "Update", "0", g_strCfgFile);
  m_bCloseNoAsk = true;
  // Posted, so the close is handled only after ShellExecute below has been called.
  PostMessage(WM_CLOSE);
  // ShellExecute reports success with a value above 32.
  if (ShellExecute(GetSafeHwnd(), "open", g_strUpgradeExe, nullptr, nullptr, SW_SHOWNORMAL) <= 32)
    WriteLog(CString("The upgrade program could not be started: ") + g_strUpgradeExe);
  return true;
}
