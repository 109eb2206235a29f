// CGatewayConnection: one account's link to the trading gateway, driven by socket events on the main
// thread: connect (direct or through a proxy), hello, frames in, a send queue any thread may feed.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/messages.h"
#include "platform/afx/cstring.h"
#include "platform/afx/types.h"
#include "platform/ui/async_socket.h"
#include "trade/session/gateway_cipher.h"
#include "platform/net/proxy_handshake.h"
#include "trade/session/gateway_wire.h"

// Messages to the owner's window (UM_GW_* of core/messages.h); wParam = slot hint (low 16 bits) |
// account id (high 16 bits). UM_GW_PACKET is sent with lParam = ST_GwIncoming*, and a non-zero
// result keeps the buffer; the others are posted with lParam = the connection.

enum GW_CONN_STATE : int32_t {
  GWS_IDLE = 1,
  GWS_PROXY_CONNECTING = 2,
  GWS_PROXY_HANDSHAKE = 3,
  GWS_CONNECTING = 4,
  GWS_CONNECTED = 5,
};

// One received packet. A handler that keeps it owns pBuffer and frees it with delete[].
struct ST_GwIncoming {
  uint8_t* pBuffer;
  int32_t nLength;
  int32_t nReceived;
};

inline constexpr int kGwMaxQueuedFrames = 8000;
inline constexpr int kGwSendPiece = 1024;
inline constexpr int kGwReadPiece = 1024;
inline constexpr int kGwProxyReadMax = 1039;
inline constexpr int32_t kGwReconnectSeconds = 60;
inline constexpr int32_t kGwSilenceSeconds = 90;

class CGatewayConnection;

class CGatewaySocket : public CAsyncSocket {
 public:
  CGatewayConnection* m_pOwner = nullptr;

 protected:
  void OnReceive(int nErrorCode) override;
  void OnSend(int nErrorCode) override;
  void OnConnect(int nErrorCode) override;
  void OnClose(int nErrorCode) override;
};

class CGatewayConnection : private CGwFrameReader::Listener {
 public:
  // The program clock (seconds); the trade side binds it to g_tNow, tests to their own clock.
  using Clock = int32_t (*)();
  static void SetClock(Clock clock);
  static int32_t Now();

  // Built on the main thread, which is then the only one that may touch the socket.
  explicit CGatewayConnection(HWND hOwner);
  ~CGatewayConnection() override;
  CGatewayConnection(const CGatewayConnection&) = delete;
  CGatewayConnection& operator=(const CGatewayConnection&) = delete;

  // 1 started, 0 not (too soon after the last attempt, no address, no session key, or the connect
  // call failed).
  int Connect(LPCTSTR host, int port);
  // 1 queued, 0 refused (not connected, negative length, queue full). Any thread.
  int SendPacket(const void* data, int length);
  // The packet in an envelope under this connection's session key; 0 for an empty packet.
  int SendEnciphered(const void* data, int length);
  void PumpSend();
  // The watchdog: drops a link that delivered nothing, not even a keep-alive, for over 90 s, and
  // tells its owner (UM_GW_CLOSED) as a lost link does.
  void CheckAlive();
  void Close();
  void DestroySocket();
  void PurgeQueue();

  void OnConnect(bool success);
  void OnReceive();

  // The link's phase: GWS_CONNECTED once the socket (and a proxy) is through.
  int32_t State() const { return m_nState; }
  bool IsConnected() const { return m_nState == GWS_CONNECTED; }
  // The gateway's own link to the trading side: up with the exchange states, down when it says so.
  bool GatewayLinkUp() const { return m_nLinkState == GWS_CONNECTED; }
  void SetGatewayLinkUp(bool up) { m_nLinkState = up ? GWS_CONNECTED : GWS_IDLE; }
  // Closed by its owner (a logout, a taken-over record, the exit), not dropped: UM_GW_CLOSED then
  // deletes it instead of reporting a loss.
  bool CloseRequested() const { return m_bCloseRequested != 0; }
  void CloseAsRequested();
  // Closed by its owner once what is queued (a logout) has gone out, or at the deadline (a
  // GetTickCount value) when the link will not take it; the account's id is given up at once.
  void CloseWhenSent(uint32_t deadline);
  // A close waiting for its queue that is past its deadline.
  bool CloseOverdue(uint32_t now) const { return m_bCloseWhenSent && static_cast<int32_t>(now - m_dwCloseBy) >= 0; }
  // When the last connect was tried; 0 once a connect finished or the link went.
  int32_t LastConnectTime() const { return m_tLastConnect; }

  WPARAM AccountParam() const {
    return MAKELONG(static_cast<WORD>(m_nSlotHint.load()), static_cast<WORD>(m_nAccountId.load()));
  }
  int QueuedFrames() const;

  HWND m_hOwner;
  std::atomic<int32_t> m_nPumpPosts{0};
  int32_t m_nConnectAttempts = 0;
  int32_t m_nBytesIn = 0;
  uint8_t m_nBroker = 0;
  int32_t m_tConnect = 0;
  int32_t m_tLastReceive = 0;
  // Read by SendPacket on other threads when it posts the pump message.
  std::atomic<int16_t> m_nSlotHint{0};
  std::atomic<int16_t> m_nAccountId{0};
  int32_t m_nPacketsIn = 0;
  CString m_strS1;
  CString m_strS2;
  int16_t m_nServerIndex = -1;

 private:
  struct SendEntry {
    std::unique_ptr<uint8_t[]> buffer;
    int32_t length;
    int32_t sent;
  };

  void SendHello();
  void StartProxyHandshake();
  // True when the proxy's last answer was followed by gateway bytes, which were handed on.
  bool OnProxyReceive();
  bool SendRaw(const std::vector<uint8_t>& bytes);
  void Deliver(const uint8_t* data, size_t length);
  void Post(UINT message);
  void OnGwKeepAlive() override;
  void OnGwSkippedByte() override;
  // Bad input is logged once per link, so a noisy peer cannot flood the log.
  void LogOnce(bool& logged, const char* text);
  void OnGwFrame(std::unique_ptr<uint8_t[]> payload, uint32_t length) override;

  CGatewaySocket* m_pSocket = nullptr;
  int32_t m_tLastConnect = 0;
  std::atomic<int32_t> m_nState{GWS_IDLE};
  int32_t m_nLinkState = GWS_IDLE;
  uint8_t m_bCloseRequested = 0;
  bool m_bCloseWhenSent = false;
  uint32_t m_dwCloseBy = 0;
  char m_szSessionKey[9] = {};
  mutable std::recursive_mutex m_queueMutex;
  std::deque<SendEntry> m_queue;
  bool m_bSending = false;
  CGwFrameReader m_reader;
  bool m_bInReceive = false;
  uint32_t m_nWatchdogPackets = 0;
  int32_t m_tWatchdog = 0;
  ProxyTarget m_proxyTarget;
  CProxyHandshake m_proxy;
  bool m_bLoggedBadHead = false;
  bool m_bLoggedBadEnvelope = false;
  std::thread::id m_mainThread;
  // Key schedules kept across packets: envelopes are opened on the main thread, sealed on any.
  GwOpenKeys m_openKeys;
  std::mutex m_sealMutex;
  GwSealKeys m_sealKeys;
};
