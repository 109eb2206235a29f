// The switchboard of the quote connection: every UM_COMM_EVENT the communication library posts.
#include <cmath>

#include "platform/afx/bytes.h"
#include "core/frame_clock.h"
#include "core/input_log.h"
#include "core/quote_session.h"
#include "core/quote_store.h"

BEGIN_MESSAGE_MAP(CQuoteSession, CWnd)
  ON_REGISTERED_MESSAGE(UM_COMM_EVENT, OnCommEvent)
  ON_WM_TIMER()
  ON_COMMAND(ID_QUOTE_CONNECT, OnConnect)
  ON_COMMAND(ID_QUOTE_DISCONNECT, OnDisconnect)
END_MESSAGE_MAP()

namespace {

// Null until SetF10ReplyHandler is called; RoutePacket then drops the F10 replies without a log
// entry.
F10ReplyHandler g_f10ReplyHandler = nullptr;

// Both ends of a range belong to it. The gap between this range and the next, 0x0B20 to 0x0B3F,
// falls through to the general branch of RoutePacket.
constexpr uint16_t PKT_F10_FIRST = 0x0B10, PKT_F10_LAST = 0x0B1F;
constexpr uint16_t PKT_INFO_FIRST = 0x0B40, PKT_INFO_LAST = 0x0B5F;
constexpr uint16_t PKT_NEWS_TITLES = 0x0A01, PKT_NEWS_TITLES_MORE = 0x0A02;
constexpr uint16_t PKT_NEWS_TEXT = 0x0A04, PKT_NEWS_TEXT_MORE = 0x6A08;
constexpr uint16_t PKT_IGNORED = 0x0CE0;
constexpr uint16_t PKT_DOWNLOAD = 0xDFFF;
constexpr uint16_t PKT_LAST_ROUTED = 0x9000;
// Ten bytes of head and the four of the length field: 10 + 4 = 14.
constexpr size_t kNoticeTextOffset = 14;

}  // namespace

void SetF10ReplyHandler(F10ReplyHandler handler) { g_f10ReplyHandler = handler; }

LRESULT CQuoteSession::OnCommEvent(WPARAM wParam, LPARAM lParam) {
  // Tested before lParam is looked at, because this message only stamps the time and carries no
  // event that is read here.
  if (wParam == COMM_WPARAM_TRAFFIC) {
    g_tLastSend = g_tNow;
    return 0;
  }
  const auto* ev = reinterpret_cast<const ST_CommEvent*>(lParam);
  if (ev == nullptr) return 0;
  const ST_CommEvent& e = *ev;
  // These four kinds are taken whatever handle they carry. The others must match m_nHandle, which
  // is zeroed on failure and loss, so a late login or text of an ended connection is passed over.
  bool anyConnection = e.nKind == COMM_CONNECT_FAILED || e.nKind == COMM_LOST || e.nKind == COMM_DATA ||
                       e.nKind == COMM_CLOSE;
  if (!anyConnection && e.nHandle != m_nHandle) return 0;
  switch (e.nKind) {
    case COMM_CONNECT_FAILED:
      CloseConnectProgress();
      m_nHandle = 0;
      m_bDisconnecting = false;
      if (e.pszText != nullptr) {
        ShowMessageBox(e.pszText, "连接主站");
      } else {
        ReportConnectFailure();
      }
      break;
    case COMM_LOST:
      CloseNewsPushRange();
      m_bConnected = false;
      m_nHandle = 0;
      m_bDisconnecting = false;
      CloseConnectProgress();
      // Comes last so that the reconnect starts from a session with no handle, not connected and
      // not disconnecting.
      AutoReconnect();
      break;
    case COMM_CONNECTING:
      if (!m_bProgressOpen) OpenProgress("正在连接主站...", false);
      break;
    case COMM_LOGGED_IN:
      // Logged in only after the user disconnected: taking it would turn the automatic reconnect
      // back on, and the session would connect again by itself when the stop ends it.
      if (!m_bDisconnecting) OnLoggedIn(e);
      break;
    case COMM_DATA:
      OnData(e, lParam);
      break;
    case COMM_CLOSE:
      CloseFrame();
      break;
    case COMM_TEXT:
      if (m_bProgressOpen && e.pszText != nullptr) ProgressSetText(e.pszText);
      break;
    case COMM_IDLE:
      // The messages that wait are handled by the event loop once this returns.
      while (OnIdle(g_nIdleCount++)) {
      }
      g_nIdleCount = 0;
      break;
    default:
      break;
  }
  return 0;
}

// The order matters. When even the minimum version is above CLIENT_VERSION the method returns
// early: m_bConnected is set, but ACT_LOGGED_IN is not posted and a pending request stays queued.
// Otherwise a pending request takes the place of the request for initial data.
void CQuoteSession::OnLoggedIn(const ST_CommEvent& e) {
  m_bConnected = true;
  SealOldQuotePassword(m_strPassword);
  g_serverVersions.nServerDay = e.nServerDay;
  g_serverVersions.nCurVersion = e.nCurVersion;
  g_serverVersions.nMinVersion = e.nMinVersion;
  if (e.nCurVersion > CLIENT_VERSION) {
    StartUpgradeDownload();
    if (e.nMinVersion > CLIENT_VERSION) {
      OpenProgress("版本太旧, 升级完成后您才能使用...", false);
      return;
    }
  }
  if (m_nReconnect > 0) {
    PostAction(ACT_QH_INIT_DONE);
    m_nReconnect = RECONNECT_NORMAL;
  }
  PostAction(ACT_LOGGED_IN);
  if (!m_pendingRequest.empty()) {
    std::vector<uint8_t> request;
    // Swapping empties the member before the send, so a later login cannot send the same request
    // twice.
    request.swap(m_pendingRequest);
    // The pending request goes as it was built: its second word is part of it, not a window id.
    SendRawRequest(request.data(), static_cast<int32_t>(request.size()));
    CloseConnectProgress();
    return;
  }
  m_init.RequestInitData(g_tNow);
}

void CQuoteSession::OnData(const ST_CommEvent& e, LPARAM lParam) {
  g_tLastSend = g_tNow;
  // Without the test on nTotal an event of unknown size would divide by zero.
  if (m_bProgressOpen && e.nTotal > 0) {
    double fraction = static_cast<double>(e.nReceived) / e.nTotal;
    // The bar moves in steps of at least a tenth. With 0.30 shown, 350 of 1000 bytes changes
    // nothing and 420 of 1000 moves it to 0.42. The absolute value lets it fall back when a new
    // packet starts from a small fraction.
    if (std::fabs(fraction - m_fProgressShown) >= 0.1) {
      m_fProgressShown = fraction;
      ProgressSetFraction(fraction);
    }
  }
  // Two bytes are enough for the type word read below; RoutePacket checks for the whole head
  // itself.
  if (e.pData == nullptr || e.nReceived < 2) return;
  if (e.nState == COMM_STATE_COMPLETE) {
    RoutePacket(e, lParam);
    return;
  }
  // The packet is still arriving, so only its type is used here. Download packets are handed on at
  // each partial event and once more by RoutePacket when complete.
  uint16_t type = LoadLE<uint16_t>(e.pData);
  if (type == PKT_QH_INIT && !m_bProgressOpen) {
    OpenProgress("正在传输财经初始化数据...", true);
  } else if (type == PKT_DOWNLOAD) {
    OnDownloadPacket(&e);
  }
}

// The named types are tested first because the last branch takes everything up to PKT_LAST_ROUTED
// and would swallow them. PKT_DOWNLOAD lies above that limit and needs its own branch; other types
// above it are dropped.
void CQuoteSession::RoutePacket(const ST_CommEvent& e, LPARAM lParam) {
  const uint8_t* p = e.pData;
  int32_t length = e.nReceived;
  if (length < static_cast<int32_t>(sizeof(ST_ReqHead))) {
    LogBadInput("quote packet", "shorter than its head", static_cast<size_t>(length));
    return;
  }
  uint16_t type = LoadLE<uint16_t>(p);
  uint32_t requester = LoadLE<uint32_t>(p + 4);
  if (type >= PKT_F10_FIRST && type <= PKT_F10_LAST) {
    if (g_f10ReplyHandler) g_f10ReplyHandler(p, static_cast<size_t>(length));
  } else if (type >= PKT_INFO_FIRST && type <= PKT_INFO_LAST) {
    HWND info = GetInfoWindow();
    // A reply to a window that is no longer the info window is dropped. SendMessage returns after
    // the event is handled, so the pointer in lParam need not outlive this call.
    if (info != 0 && requester == info) ::SendMessage(info, UM_COMM_EVENT, 0, lParam);
  } else if (type == PKT_PUSH_QUOTE) {
    OnPushQuote(p, static_cast<size_t>(length));
  } else if (type == PKT_NEWS_TITLES || type == PKT_NEWS_TITLES_MORE) {
    OnNewsTitles(&e);
  } else if (type == PKT_NEWS_TEXT || type == PKT_NEWS_TEXT_MORE) {
    OnNewsText(&e);
  } else if (type == PKT_SERVER_NOTICE) {
    OnServerNotice(p, length);
  } else if (type == PKT_DOWNLOAD) {
    OnDownloadPacket(&e);
  } else if (type != PKT_IGNORED && type <= PKT_LAST_ROUTED) {
    CloseConnectProgress();
    m_init.ProcInitData(p, static_cast<size_t>(length));
    // The data is processed first, so the page is told only after ProcInitData has run. The
    // requester id comes out of the packet, hence the check that it is a page.
    if (requester != 0 && IsPageView(requester)) ::SendMessage(requester, UM_COMM_EVENT, 0, lParam);
  }
}

// notice -> ST_ReqHead(10 bytes used), int32 n at 10, n bytes of text at 14
void CQuoteSession::OnServerNotice(const uint8_t* p, int32_t length) {
  if (static_cast<size_t>(length) < kNoticeTextOffset) {
    LogBadInput("server notice", "shorter than its length field", static_cast<size_t>(length));
    return;
  }
  int32_t n = LoadLE<int32_t>(p + 10);
  if (n <= 0 || n > NOTICE_MAX_TEXT) return;
  // Compares with what is left after the offset: a packet of 20 bytes has room for 6, so n = 6 is
  // shown and n = 7 is refused.
  if (static_cast<size_t>(length) - kNoticeTextOffset < static_cast<size_t>(n)) {
    LogBadInput("server notice", "text longer than the packet", static_cast<size_t>(length));
    return;
  }
  ShowServerNotice(CString(reinterpret_cast<const char*>(p + kNoticeTextOffset), n));
}
