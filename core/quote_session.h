// The frame's quote-server session: connect and disconnect, the automatic reconnect, the request
// senders every requester uses, the one-second watchdog and the dispatch of communication events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/afx/bytes.h"
#include "platform/afx/cstring.h"
#include "platform/comm/comm.h"
#include "platform/ui/wnd.h"
#include "core/frame_messages.h"
#include "core/init_data.h"

constexpr int32_t CLIENT_VERSION = 421;
constexpr const char* QUOTE_SECTION = "行情主站";

// Reconnect states (CQuoteSession::m_nReconnect).
constexpr int RECONNECT_NORMAL = 0;
constexpr int RECONNECT_MANUAL = 1;      // no automatic reconnect
constexpr int RECONNECT_RUNNING = 100;   // an automatic reconnect is under way
constexpr int RECONNECT_READY = -1;      // the frame's window creation has ended

// Seconds without traffic before a keep-alive, and before the initial-data watchdog falls back.
constexpr int64_t KEEPALIVE_SECONDS = 70;
constexpr int64_t INIT_WATCHDOG_SECONDS = 80;

// Server notices (0xC00) carry 1 .. NOTICE_MAX_TEXT bytes of text.
constexpr uint16_t PKT_SERVER_NOTICE = 0x0C00;
constexpr int32_t NOTICE_MAX_TEXT = 4999;

// SendViewRequest and its siblings: nothing was sent because the send-blocking window is set.
constexpr int32_t SEND_BLOCKED = -1;

#pragma pack(push, 1)
// The head of every request and reply on the quote connection.
struct ST_ReqHead {
  uint16_t type;
  int16_t windowId;    // pane number of the requesting page view, 0 for other requesters
  uint32_t requester;  // the requesting window's handle, echoed to route the reply
  int16_t tag;
  int16_t count;
};
static_assert(sizeof(ST_ReqHead) == 12);
#pragma pack(pop)

// The tag and the count of a reply whose head is known to be whole (sizeof(ST_ReqHead) bytes).
inline int16_t ReplyTag(const uint8_t* packet) { return LoadLE<int16_t>(packet + offsetof(ST_ReqHead, tag)); }
inline int16_t ReplyCount(const uint8_t* packet) { return LoadLE<int16_t>(packet + offsetof(ST_ReqHead, count)); }

// The three values of the last login.
struct ST_ServerVersions {
  int16_t nServerDay = 0;   // stamps the news titles received
  int32_t nCurVersion = 0;
  int32_t nMinVersion = 0;
};
extern ST_ServerVersions g_serverVersions;

// Time of the last send or received data (seconds since 1970).
extern int64_t g_tLastSend;
// The current quote server's index, and for each server the one to try when it is lost.
extern int g_nCurServer;
extern std::vector<uint16_t> g_relatedServers;
// Calls of the idle processing since the last message (the count it is given).
extern int32_t g_nIdleCount;

// The company-information reply handler (0x0B10..0x0B1F); the chart layer installs it.
using F10ReplyHandler = void (*)(const uint8_t* packet, size_t length);
void SetF10ReplyHandler(F10ReplyHandler handler);

// The remembered quote-login password in Enter.dat of the application directory.
void LoadQuotePassword(CString& password);
// False (nothing stored) for a password of 20 or more characters or a file that cannot be written.
bool SaveQuotePassword(const char* password);
// After a login the server accepted: a remembered password still in the old bit-inverted form and
// equal to the one that logged in is sealed, and its inverted bytes cleared.
void SealOldQuotePassword(const char* password);

// What the login dialog returns to the connect command.
struct ST_QuoteLogin {
  CString user;
  CString password;
  bool commSettingsChanged = false;
};

// The frame's session part: a window receiving UM_COMM_EVENT and the frame timer. The frame derives
// from it and supplies the windows it owns through the virtual hooks, which default to nothing.
class CQuoteSession : public CWnd, protected CInitDataHost {
 public:
  CQuoteSession();
  ~CQuoteSession() override;

  // The application profile holding [行情主站] (the file given to RvDllInit).
  CString m_strProfile;

  // Commands 32771 and 32772.
  void OnConnect();
  void OnDisconnect();
  void ConnectQuoteServer();
  // Connects at once with the remembered password when the profile asks for none, so that a start
  // reaches the server while its frame is still laid out; false, with nothing shown, when the login
  // must ask or the connect cannot start: OnConnect then does it as always.
  bool ConnectRemembered();
  void ReportConnectFailure();

  // Stamp the header (window id, requester) and send; the result of RvSendData, 0 without a
  // connection or for a request shorter than its head, SEND_BLOCKED while the send-blocking window is set.
  int32_t SendViewRequest(void* request, int32_t length, CWnd* view);
  int32_t SendWndRequest(void* request, int32_t length, CWnd* wnd);
  // Sends the request exactly as built.
  int32_t SendRawRequest(const void* request, int32_t length);
  // 1 when the window is one of the document's page views.
  BOOL IsPageView(HWND hWnd) const;

  // Timer 737, every second.
  void OnTimer(UINT_PTR nIDEvent);
  // Also sets the clock, so a login that ends before the first tick arms the initial-data watchdog
  // and stamps its traffic with the real time.
  void StartFrameTimer();

  // UM_COMM_EVENT: 0, or 1 for an idle event that found a message waiting.
  LRESULT OnCommEvent(WPARAM wParam, LPARAM lParam);

  // A request sent after the next login instead of the initial-data requests.
  void SetPendingRequest(const void* request, int32_t length);

  int32_t m_nHandle = 0;
  bool m_bConnected = false;
  // A disconnect was asked and the connection has not ended yet: its login, if it comes, is dropped.
  bool m_bDisconnecting = false;
  int m_nReconnect = RECONNECT_MANUAL;
  CString m_strUser;
  CString m_strPassword;
  // While set, no request is sent (the data-download window).
  CWnd* m_pSendBlocker = nullptr;
  // Time at which the frame retries closing (0 = none).
  int64_t m_tCloseRetry = 0;
  CInitData m_init{this};

 protected:
  // Dialogs and messages.
  virtual void ShowMessageBox(const char* text, const char* title);
  virtual bool AskYesNo(const char* text, const char* title);
  // The quote login dialog, given the profile's user id and the remembered password; the frame runs
  // the server-address redirector (port 16200, [行情主站] SvrDynIP) while it is open. False: cancelled.
  virtual bool RunQuoteLogin(ST_QuoteLogin& login);

  // The connect progress window.
  virtual void ProgressOpen(int32_t handle, const char* text, bool showBar);
  virtual void ProgressSetText(const char* text);
  virtual void ProgressSetFraction(double fraction);
  virtual void ProgressClose();

  // The document's page views in order, NULL at the first view that is not a page view; the pane
  // number of a view (the window id of its requests).
  virtual CWnd* GetPageView(int index) const;
  virtual CWnd* GetActivePageView() const;
  virtual int16_t GetPaneNumber(CWnd* view) const;
  // The information window (0 when none).
  virtual HWND GetInfoWindow() const;

  // The news store, the downloads, the upgrade and the server notices.
  virtual void CloseNewsPushRange();
  virtual void OnNewsTitles(const ST_CommEvent* event);
  virtual void OnNewsText(const ST_CommEvent* event);
  virtual void OnDownloadPacket(const ST_CommEvent* event);
  virtual void StartUpgradeDownload();
  // Shows the text in the notice window titled "主站消息".
  virtual void ShowServerNotice(const CString& text);

  // The frame's other timer duties: the news line and every page view's timer operation.
  virtual void StepNewsLine();
  virtual void TickPageViews(int64_t now);
  // Event 64: close as if the user closed the frame.
  virtual void CloseFrame();
  // The application's idle processing; true while it has more work.
  virtual bool OnIdle(int32_t count);

  // Initial data asks the frame through these; the ones not overridden here stay the frame's.
  void PostAction(int action) override;
  void SendRequest(const uint8_t* data, size_t length) override;
  void ShowProgress(const char* text) override;
  void CloseProgress() override { CloseConnectProgress(); }
  void FatalError(const char* text) override;

  bool ProgressIsOpen() const { return m_bProgressOpen; }
  void CloseConnectProgress();

 private:
  // RvConnect with the session's user and password; false, the handle cleared, when it cannot start.
  bool StartQuoteConnection();
  void AutoReconnect();
  void OnLoggedIn(const ST_CommEvent& e);
  void OnData(const ST_CommEvent& e, LPARAM lParam);
  void RoutePacket(const ST_CommEvent& e, LPARAM lParam);
  void OnServerNotice(const uint8_t* p, int32_t length);
  void OpenProgress(const char* text, bool showBar);
  int32_t Send(const void* request, int32_t length);
  // The header's window id is the view's pane number when paneNumber, else 0.
  int32_t SendStamped(void* request, int32_t length, CWnd* wnd, bool paneNumber);

  bool m_bProgressOpen = false;
  double m_fProgressShown = 0;
  std::vector<uint8_t> m_pendingRequest;

  DECLARE_MESSAGE_MAP()
};

// The frame's session, for the layers that send requests; NULL while none exists.
extern CQuoteSession* g_pQuoteSession;
