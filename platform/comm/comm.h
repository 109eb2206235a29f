// The communication library: one quote-server connection per handle, reported by posted UM_COMM_EVENT.
#pragma once

#include "platform/afx/types.h"

// The registered message "ZA Dovuvov"; lParam is a const ST_CommEvent*, valid until the handler returns.
extern const UINT UM_COMM_EVENT;

// Event kinds (ST_CommEvent::nKind).
constexpr int32_t COMM_CONNECT_FAILED = 1;  // pszText: the server's refusal, or NULL
constexpr int32_t COMM_LOST = 2;            // after RvDisconnect, a drop or a broken stream
constexpr int32_t COMM_CONNECTING = 4;
constexpr int32_t COMM_LOGGED_IN = 8;       // nServerDay, nCurVersion, nMinVersion
constexpr int32_t COMM_DATA = 16;           // nState, nTotal, nReceived, pData
constexpr int32_t COMM_CLOSE = 64;          // after RvCloseAll, to its window, nHandle 0
constexpr int32_t COMM_TEXT = 128;          // pszText for the progress window
constexpr int32_t COMM_IDLE = 256;

constexpr int32_t COMM_STATE_RECEIVING = 2;
constexpr int32_t COMM_STATE_COMPLETE = 4;

// wParam of an event that only tells that the server answered a keep-alive.
constexpr WPARAM COMM_WPARAM_TRAFFIC = 168;

struct ST_CommEvent {
  int32_t nKind;
  int32_t nHandle;
  int32_t nState;          // COMM_DATA: COMM_STATE_COMPLETE when pData holds the whole packet
  int16_t nServerDay;      // COMM_LOGGED_IN
  int32_t nCurVersion;     // COMM_LOGGED_IN: the server's current client version
  int32_t nMinVersion;     // COMM_LOGGED_IN: the lowest client version the server accepts
  int32_t nTotal;          // COMM_DATA: bytes of the whole packet
  int32_t nReceived;       // COMM_DATA: bytes of it received so far (at pData)
  const char* pszText;     // COMM_CONNECT_FAILED, COMM_TEXT (GBK)
  const BYTE* pData;       // COMM_DATA: the packet, starting with ST_ReqHead
};

// The parameter block of RvConnect.
struct ST_RvConnect {
  const char* pszSection;    // profile section of the server list: "行情主站"
  const char* pszTransport;  // "TCP/IP"
  const char* pszUser;
  const char* pszPassword;
  int16_t nMode;             // 11
  HWND hWnd;                 // receives the events
  int32_t* pHandle;          // the connection handle is stored here before RvConnect returns
  int32_t nClientVersion;    // 421
};

// Remembers the application profile that holds the server lists; non-zero on success.
BOOL RvDllInit(LPCSTR profileFile);

// Reads the section's current server (当前站, Address%d, Port%d) afresh and starts a connection
// attempt on its own thread; returns the new handle (non-zero), or 0 when no attempt started.
int32_t RvConnect(const ST_RvConnect* connect);

// Queues one packet (it begins with ST_ReqHead) for a logged-in connection; returns len, or 0 when
// nothing was queued (unknown handle, not logged in, a length outside 12 bytes .. the frame limit).
int32_t RvSendData(int32_t handle, const void* data, int32_t len);

// Sends a keep-alive on every logged-in connection.
void RvSendAliveSign();

// Drops the connection; its thread then reports COMM_LOST.
void RvDisconnect(int32_t handle);

// Closes every connection without loss events, waits for their threads (at most 5 s), then posts
// COMM_CLOSE to hWnd. A process that ends without it is safe too: the threads are stopped on the way out.
void RvCloseAll(HWND hWnd);

// The library's communication-settings dialog (the section's server list, CServerListDlg) over the
// profile of RvDllInit; non-zero when the user's OK changed the list. Main thread.
BOOL RvSetCommOptions(LPCSTR section, HWND parent);

// The deadlines of connections started from now on, in milliseconds (0 or less: the default): for
// each server frame of the login after the TCP connect or the frame before (10 s), and for an answer
// to a keep-alive (30 s). A missed one ends the connection with COMM_LOST. A server that refuses
// the TCP connect is tried again every half second until connectMs (10 s) have passed since the
// attempt began, so a server that restarts is reached; then the attempt fails with COMM_CONNECT_FAILED.
void RvSetDeadlines(int32_t loginMs, int32_t aliveAnswerMs, int32_t connectMs = 0);

// Bytes of received packets posted and not yet handled, over every connection (for diagnostics).
int64_t RvQueuedBytes();
