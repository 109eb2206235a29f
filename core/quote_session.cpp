/*
 * Runs the connection to the quote server: login, connecting, reconnecting after a loss, sending
 * requests, and the frame timer that watches over it. OnConnect and AutoReconnect go through
 * ConnectQuoteServer to StartQuoteConnection, which gives the library the address of m_nHandle; a
 * nonzero handle means a connection exists and holds off another attempt. Requests pass through
 * Send, where a blocker or a zero handle stops them. Timeouts are measured with g_tNow, which
 * moves only when the timer starts or ticks.
 */
#include "core/quote_session.h"

#include <string>

#include "platform/afx/bytes.h"
#include "platform/afx/clock.h"
#include "platform/afx/profile.h"
#include "platform/comm/enter_file.h"
#include "platform/comm/server_list.h"
#include "core/common_utils.h"
#include "core/frame_clock.h"

ST_ServerVersions g_serverVersions;
int64_t g_tLastSend = 0;
int g_nCurServer = 0;
std::vector<uint16_t> g_relatedServers;
int32_t g_nIdleCount = 0;
CQuoteSession* g_pQuoteSession = nullptr;

namespace {

const char kTitleConnect[] = "连接主站";

std::string EnterDatPath() { return std::string(static_cast<const char*>(g_strAppDir)) + "Enter.dat"; }

}  // namespace

void LoadQuotePassword(CString& password) {
  password = ReadEnterPassword(EnterDatPath(), kEnterQuoteSlot).c_str();
}

// A null password is stored as an empty one, which LoginAsks later treats as nothing remembered.
bool SaveQuotePassword(const char* password) {
  return WriteEnterPassword(EnterDatPath(), kEnterQuoteSlot, password ? password : "");
}

void SealOldQuotePassword(const char* password) {
  SealInvertedEnterPassword(EnterDatPath(), kEnterQuoteSlot, password ? password : "");
}

CQuoteSession::CQuoteSession() { g_pQuoteSession = this; }

CQuoteSession::~CQuoteSession() {
  // Another session constructed since then has taken over the pointer, and it must not be cleared
  // under that one.
  if (g_pQuoteSession == this) g_pQuoteSession = nullptr;
}

namespace {

// The profile's user and the remembered password; true when the login has to ask for them.
bool LoginAsks(const char* profile, CString* user, CString* remembered) {
  char uid[128] = {};
  GetPrivateProfileString(QUOTE_SECTION, "UID", "", uid, sizeof uid, profile);
  *user = uid;
  LoadQuotePassword(*remembered);
  // A missing ManualPwd entry counts as 1, so the login asks by default. Even with 0 it asks when
  // no password is remembered.
  return GetPrivateProfileInt(QUOTE_SECTION, "ManualPwd", 1, profile) != 0 || remembered->IsEmpty();
}

}  // namespace

// Connects without any dialog or message. True also when a connection already exists; false both
// when the login would have to ask and when the start fails.
bool CQuoteSession::ConnectRemembered() {
  if (m_nHandle != 0) return true;
  CString uid, remembered;
  if (LoginAsks(m_strProfile, &uid, &remembered)) return false;
  m_strUser = uid;
  m_strPassword = remembered;
  return StartQuoteConnection();
}

void CQuoteSession::OnConnect() {
  if (m_nHandle != 0) return;
  const char* profile = m_strProfile;
  CString uid, remembered;
  if (LoginAsks(profile, &uid, &remembered)) {
    ST_QuoteLogin login;
    login.user = uid;
    login.password = remembered;
    // A cancelled login leaves the user, the password and the profile as they were.
    if (!RunQuoteLogin(login)) return;
    // m_strUser is still empty before the first login of a run, so only a later login sets this
    // flag.
    if (!m_strUser.IsEmpty()) m_init.m_bFullInitNext = login.commSettingsChanged;
    m_strUser = login.user;
    m_strPassword = login.password;
    WritePrivateProfileString(QUOTE_SECTION, "UID", m_strUser, profile);
    if (m_strPassword != remembered) SaveQuotePassword(m_strPassword);
  } else {
    m_strUser = uid;
    m_strPassword = remembered;
  }
  CloseConnectProgress();
  ConnectQuoteServer();
}

void CQuoteSession::OnDisconnect() {
  // Set before disconnecting, and even without a handle: AutoReconnect returns at once in this
  // state, so a loss the user asked for is not followed by a new connection.
  m_nReconnect = RECONNECT_MANUAL;
  if (m_nHandle == 0) return;
  m_bDisconnecting = true;
  RvDisconnect(m_nHandle);
}

void CQuoteSession::ConnectQuoteServer() {
  if (m_nHandle != 0) return;
  // The library takes the profile's current server; a loss fails over from that one, whether the
  // login dialog chose it or not.
  if (!StartQuoteConnection()) {
    CloseConnectProgress();
    ReportConnectFailure();
  }
}

bool CQuoteSession::StartQuoteConnection() {
  CommServer current;
  // When no current server can be read, g_nCurServer keeps its last value.
  if (ReadCurrentServer(static_cast<const char*>(m_strProfile), QUOTE_SECTION, current)) g_nCurServer = current.index;
  // Restarts the keepalive interval, so that the first tick after connecting does not count the
  // idle time before it.
  g_tLastSend = g_tNow;
  ST_RvConnect block{QUOTE_SECTION, "TCP/IP", m_strUser, m_strPassword, 11, GetSafeHwnd(), &m_nHandle,
                     CLIENT_VERSION};
  if (RvConnect(&block) != 0) return true;
  // The library was given this variable's address; a value left in it after a failure would make
  // later attempts believe they are connected.
  m_nHandle = 0;
  return false;
}

void CQuoteSession::ReportConnectFailure() {
  if (m_nReconnect == RECONNECT_RUNNING) {
    // One failed automatic attempt ends automatic reconnecting. A yes posts the connect command,
    // so it runs from the message loop and not inside this handler.
    m_nReconnect = RECONNECT_MANUAL;
    if (AskYesNo("断线后自动重连失败,想手动连接吗?", kTitleConnect)) PostMessage(WM_COMMAND, ID_QUOTE_CONNECT);
  } else {
    ShowMessageBox("连接主站失败!", kTitleConnect);
  }
}

// Runs from the loss event, after the handle and the connected flag were cleared.
void CQuoteSession::AutoReconnect() {
  if (m_nReconnect == RECONNECT_MANUAL) return;
  m_nReconnect = RECONNECT_RUNNING;
  const char* profile = m_strProfile;
  int servers = static_cast<int>(GetPrivateProfileInt(QUOTE_SECTION, "可选站数", 0, profile));
  // The current server must lie within both the configured count and the related list. With 4
  // servers and related servers {2, 3, 0, 1}, losing server 1 moves to 3; a related number of 4 or
  // more keeps the current server.
  if (g_nCurServer >= 0 && g_nCurServer < servers && static_cast<size_t>(g_nCurServer) < g_relatedServers.size()) {
    int related = g_relatedServers[static_cast<size_t>(g_nCurServer)];
    if (related < servers) {
      g_nCurServer = related;
      // Has to be written before connecting, because StartQuoteConnection reads the current server
      // back from the profile.
      WritePrivateProfileString(QUOTE_SECTION, "当前站", std::to_string(related).c_str(), profile);
      // Spreads the clients of a lost server over the next second.
      Sleep(GetTickCount() % 1000);
    }
  }
  ConnectQuoteServer();
}

// SEND_BLOCKED tells the caller that a blocker is set, 0 that there is no connection; otherwise
// the result is the library's.
int32_t CQuoteSession::Send(const void* request, int32_t length) {
  if (m_pSendBlocker != nullptr) return SEND_BLOCKED;
  if (m_nHandle == 0) return 0;
  return RvSendData(m_nHandle, request, length);
}

int32_t CQuoteSession::SendViewRequest(void* request, int32_t length, CWnd* view) {
  return SendStamped(request, length, view, true);
}

int32_t CQuoteSession::SendWndRequest(void* request, int32_t length, CWnd* wnd) {
  return SendStamped(request, length, wnd, false);
}

// Fills in the request's head in the caller's own buffer: the window number at bytes 2-3 and the
// requester's handle at bytes 4-7. Without a window both are 0, and without paneNumber only the
// handle is set.
int32_t CQuoteSession::SendStamped(void* request, int32_t length, CWnd* wnd, bool paneNumber) {
  // Tested here as well as in Send, so that a blocked request leaves both the buffer and
  // g_tLastSend untouched.
  if (m_pSendBlocker != nullptr) return SEND_BLOCKED;
  if (request == nullptr || length < static_cast<int32_t>(sizeof(ST_ReqHead))) return 0;
  // A request counts as a sign of life and puts off the next keepalive.
  g_tLastSend = g_tNow;
  int16_t windowId = wnd && paneNumber ? GetPaneNumber(wnd) : 0;
  uint32_t requester = wnd ? wnd->GetSafeHwnd() : 0;
  auto* p = static_cast<uint8_t*>(request);
  StoreLE(p + 2, windowId);
  StoreLE(p + 4, requester);
  return Send(request, length);
}

// Sends the bytes as given: the head is not stamped and the keepalive clock is not moved.
int32_t CQuoteSession::SendRawRequest(const void* request, int32_t length) { return Send(request, length); }

BOOL CQuoteSession::IsPageView(HWND hWnd) const {
  // A view that has no window yet also answers 0, so a zero handle would otherwise match it.
  if (hWnd == 0) return FALSE;
  for (int i = 0;; ++i) {
    CWnd* view = GetPageView(i);
    // The first null ends the search, so GetPageView has to number the views without gaps.
    if (view == nullptr) return FALSE;
    if (view->GetSafeHwnd() == hWnd) return TRUE;
  }
}

// Keeps its own copy, so the caller may release the request; null or a length of 0 just clears it.
// The old bytes go first, so the source must not lie inside m_pendingRequest.
void CQuoteSession::SetPendingRequest(const void* request, int32_t length) {
  m_pendingRequest.clear();
  if (request != nullptr && length > 0) {
    const auto* p = static_cast<const uint8_t*>(request);
    m_pendingRequest.assign(p, p + length);
  }
}

void CQuoteSession::StartFrameTimer() {
  // Sets the clock at once, so that code running before the first tick does not see an old time.
  g_tNow = CurrentTime();
  SetTimer(TIMER_FRAME, TIMER_FRAME_MS);
}

void CQuoteSession::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != TIMER_FRAME) return;
  g_tNow = CurrentTime();
  StepNewsLine();
  // Once the time has passed, this posts again on every tick until m_tCloseRetry is reset.
  if (m_tCloseRetry != 0 && g_tNow >= m_tCloseRetry) PostMessage(WM_CLOSE);
  if (m_nHandle != 0) {
    if (g_tNow - g_tLastSend > KEEPALIVE_SECONDS) {
      RvSendAliveSign();
      g_tLastSend = g_tNow;
    }
    CInitData& d = m_init;
    // A nonzero m_tInitRequest is the time the initial data was asked for. It is cleared when
    // neither table is outstanding any more, which stops the watchdog.
    if (d.m_tInitRequest != 0) {
      if (!d.m_bNoZqData && !d.m_bQhInitPending) {
        d.m_tInitRequest = 0;
      } else if (g_tNow - d.m_tInitRequest > INIT_WATCHDOG_SECONDS) {
        // Work from the cached tables and let the reconnect ask only for what is newer.
        bool cached = true;
        // Only a table still outstanding is loaded from its cache, and the second is not tried
        // when the first fails; the cache flag is set only if nothing needed failed.
        if (d.m_bNoZqData && d.LoadInitDataFile(ZQ_CACHE_FILE) == -1) cached = false;
        if (cached && d.m_bQhInitPending && d.LoadInitDataFile(QH_CACHE_FILE) == -1) cached = false;
        if (cached) d.m_bInitFromCache = true;
        // Disconnects whether or not the caches loaded. Unlike OnDisconnect it leaves m_nReconnect
        // alone, so automatic reconnecting stays possible.
        RvDisconnect(m_nHandle);
      }
    }
  }
  // Outside the handle test, so the views tick without a connection too.
  TickPageViews(g_tNow);
}

void CQuoteSession::OpenProgress(const char* text, bool showBar) {
  // While a progress window is open only its text changes; showBar has no effect then.
  if (m_bProgressOpen) {
    ProgressSetText(text);
    return;
  }
  m_bProgressOpen = true;
  m_fProgressShown = 0;
  ProgressOpen(m_nHandle, text, showBar);
}

void CQuoteSession::CloseConnectProgress() {
  // Lets callers close without knowing whether a progress window is open.
  if (!m_bProgressOpen) return;
  m_bProgressOpen = false;
  ProgressClose();
}

void CQuoteSession::PostAction(int action) { PostMessage(UM_ACTION, static_cast<WPARAM>(action), 0); }

void CQuoteSession::SendRequest(const uint8_t* data, size_t length) {
  // The copy is needed because SendViewRequest writes into the head and data is const. With no
  // view, the window number and the requester become 0.
  std::vector<uint8_t> request(data, data + length);
  SendViewRequest(request.data(), static_cast<int32_t>(request.size()), nullptr);
}

void CQuoteSession::ShowProgress(const char* text) { OpenProgress(text, true); }

void CQuoteSession::FatalError(const char* text) {
  ShowMessageBox(text, "");
  PostMessage(WM_CLOSE);
}

// From here on the bodies do nothing or give a neutral answer. The callers cope with that: a false
// from RunQuoteLogin reads as a cancelled login, a false from AskYesNo posts no new connect, and a
// null from GetPageView ends IsPageView at its first step.
void CQuoteSession::ShowMessageBox(const char*, const char*) {}
bool CQuoteSession::AskYesNo(const char*, const char*) { return false; }
bool CQuoteSession::RunQuoteLogin(ST_QuoteLogin&) { return false; }
void CQuoteSession::ProgressOpen(int32_t, const char*, bool) {}
void CQuoteSession::ProgressSetText(const char*) {}
void CQuoteSession::ProgressSetFraction(double) {}
void CQuoteSession::ProgressClose() {}
CWnd* CQuoteSession::GetPageView(int) const { return nullptr; }
CWnd* CQuoteSession::GetActivePageView() const { return nullptr; }
int16_t CQuoteSession::GetPaneNumber(CWnd*) const { return 0; }
HWND CQuoteSession::GetInfoWindow() const { return 0; }
void CQuoteSession::CloseNewsPushRange() {}
void CQuoteSession::OnNewsTitles(const ST_CommEvent*) {}
void CQuoteSession::OnNewsText(const ST_CommEvent*) {}
void CQuoteSession::OnDownloadPacket(const ST_CommEvent*) {}
void CQuoteSession::StartUpgradeDownload() {}
void CQuoteSession::ShowServerNotice(const CString&) {}
void CQuoteSession::StepNewsLine() {}
void CQuoteSession::TickPageViews(int64_t) {}
void CQuoteSession::CloseFrame() { DestroyWindow(); }
bool CQuoteSession::OnIdle(int32_t) { return false; }
