/*
 * Runs one link to the gateway, from connecting through an optional proxy handshake and the hello
 * to framed traffic both ways. Received bytes go through the frame reader, which calls back with
 * whole frames; these are opened if they are envelopes and handed to the owner's window
 * synchronously. Outgoing packets are framed and queued under a mutex by the calling thread, but
 * only the main thread pumps them to the socket, piece by piece as it accepts them. DestroySocket
 * returns everything to idle without a word, whereas Close also posts UM_GW_CLOSED to the owner.
 */
#include "trade/session/gateway_connection.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/ui/message.h"
#include "core/common_utils.h"
#include "trade/session/gateway_cipher.h"

namespace {

int32_t SystemNow() { return static_cast<int32_t>(std::time(nullptr)); }

std::atomic<CGatewayConnection::Clock> g_clock{SystemNow};

// The traffic counters live as long as the link and wrap instead of overflowing.
void CountIn(int32_t& counter, uint32_t n) { counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + n); }

constexpr int kGwSendAtOnceTries = 64;

}  // namespace

// ---- Socket events ------------------------------------------------------------------------------

void CGatewaySocket::OnReceive(int) {
  if (m_pOwner) m_pOwner->OnReceive();
}

void CGatewaySocket::OnSend(int) {
  if (m_pOwner) m_pOwner->PumpSend();
}

void CGatewaySocket::OnConnect(int nErrorCode) {
  if (m_pOwner) m_pOwner->OnConnect(nErrorCode == 0);
}

void CGatewaySocket::OnClose(int) {
  if (m_pOwner) m_pOwner->Close();
}

// ---- Connection ---------------------------------------------------------------------------------

void CGatewayConnection::SetClock(Clock clock) { g_clock = clock ? clock : SystemNow; }

int32_t CGatewayConnection::Now() { return g_clock.load()(); }

// The constructing thread is remembered as the main thread, and SendPacket compares against it. A
// failed key leaves m_szSessionKey empty, which makes Connect try again; once made, the key is
// kept across reconnects.
CGatewayConnection::CGatewayConnection(HWND hOwner) : m_hOwner(hOwner), m_mainThread(std::this_thread::get_id()) {
  m_tConnect = m_tLastReceive = Now();
  MakeSessionKey(m_szSessionKey);
}

CGatewayConnection::~CGatewayConnection() { DestroySocket(); }

int CGatewayConnection::QueuedFrames() const {
  std::lock_guard lock(m_queueMutex);
  return static_cast<int>(m_queue.size());
}

void CGatewayConnection::Post(UINT message) {
  ::PostMessage(m_hOwner, message, AccountParam(), reinterpret_cast<LPARAM>(this));
}

int CGatewayConnection::Connect(LPCTSTR host, int port) {
  const int32_t now = Now();
  // With the last try at 1000, a call at 1030 is refused and one at 1060 goes ahead. If the clock
  // was set back, the wait restarts from the new time, or it could last as long as the jump.
  if (now - m_tLastConnect < kGwReconnectSeconds) {
    if (now < m_tLastConnect) m_tLastConnect = now;
    return 0;
  }
  m_tLastConnect = m_tLastReceive = now;
  if (host == nullptr || *host == 0 || port <= 0 || port > 0xFFFF) return 0;
  if (m_szSessionKey[0] == '\0' && !MakeSessionKey(m_szSessionKey)) return 0;
  DestroySocket();
  // DestroySocket has just zeroed this time, so it is set again; otherwise a failing connect could
  // be retried without the wait.
  m_tLastConnect = now;
  ++m_nConnectAttempts;

  m_pSocket = new CGatewaySocket;
  m_pSocket->m_pOwner = this;
  m_bLoggedBadHead = m_bLoggedBadEnvelope = false;
  if (!m_pSocket->Create()) {
    char line[48];
    std::snprintf(line, sizeof line, "GetLastError:%d", CAsyncSocket::GetLastError());
    WriteLog(line);
  }
  m_pSocket->AsyncSelect(FD_ALL_EVENTS);

  const int32_t proxyType = g_nProxyType;
  const bool viaProxy = proxyType >= PROXY_SOCKS4 && proxyType <= PROXY_HTTP11;
  BOOL done;
  if (viaProxy) {
    m_proxyTarget = ProxyTarget{proxyType, host, static_cast<uint16_t>(port), (LPCTSTR)g_strProxyUser,
                                  (LPCTSTR)g_strProxyPwd};
    done = m_pSocket->Connect(g_strProxyHost, static_cast<UINT>(g_nProxyPort));
  } else {
    m_proxyTarget = ProxyTarget{};
    done = m_pSocket->Connect(host, static_cast<UINT>(port));
  }
  // WSAEWOULDBLOCK is the normal answer of a non-blocking connect, whose result arrives later
  // through OnConnect. Any other error leaves the state idle and the reconnect wait running.
  if (!done && CAsyncSocket::GetLastError() != WSAEWOULDBLOCK) return 0;
  m_nState = viaProxy ? GWS_PROXY_CONNECTING : GWS_CONNECTING;
  // A connect that finished at once is handled here; the state must already be set, since
  // OnConnect acts on it.
  if (done) OnConnect(true);
  return 1;
}

void CGatewayConnection::OnConnect(bool success) {
  if (m_proxyTarget.type == PROXY_NONE) {
    // The attempt is over either way, so the next Connect need not wait out the 60 seconds.
    m_tLastConnect = 0;
    if (success && m_nState == GWS_CONNECTING) {
      // The state must change before SendHello, because SendPacket refuses everything until the
      // link is GWS_CONNECTED.
      m_nState = GWS_CONNECTED;
      m_nLinkState = GWS_CONNECTED;
      Post(UM_GW_CONNECTED);
      SendHello();
      m_tWatchdog = Now();
    } else if (!success) {
      DestroySocket();
    }
    return;
  }
  if (!success) {
    m_nState = GWS_IDLE;
    m_nLinkState = GWS_IDLE;
    PurgeQueue();
    m_reader.Reset();
    return;
  }
  if (m_nState == GWS_PROXY_CONNECTING) StartProxyHandshake();
}

void CGatewayConnection::StartProxyHandshake() {
  m_nState = GWS_PROXY_HANDSHAKE;
  const std::vector<uint8_t> request = m_proxy.Start(m_proxyTarget);
  if (request.empty() || !SendRaw(request)) DestroySocket();
}

bool CGatewayConnection::SendRaw(const std::vector<uint8_t>& bytes) {
  size_t sent = 0;
  while (m_pSocket && sent < bytes.size()) {
    const int n = m_pSocket->Send(bytes.data() + sent, static_cast<int>(bytes.size() - sent));
    if (n <= 0) return false;  // a proxy request is small; a socket that cannot take it is useless
    sent += static_cast<size_t>(n);
  }
  return m_pSocket != nullptr;
}

bool CGatewayConnection::OnProxyReceive() {
  uint8_t buf[kGwProxyReadMax];
  int total = 0;
  bool closed = false;
  // Reads until the socket has no more or the buffer is full. A close seen after some bytes is
  // only remembered, so that the handshake still gets to judge those bytes.
  while (m_pSocket && total < kGwProxyReadMax) {
    const int n = m_pSocket->Receive(buf + total, kGwProxyReadMax - total);
    if (n == 0) closed = true;
    if (n <= 0) break;
    total += n;
  }
  if (total == 0) {
    if (closed) DestroySocket();
    return false;  // nothing yet: a proxy's answer may come in several pieces
  }
  std::vector<uint8_t> out;
  switch (m_proxy.Feed(buf, static_cast<size_t>(total), &out)) {
    case CProxyHandshake::kNeedMore:
      if (closed) DestroySocket();
      return false;
    case CProxyHandshake::kSend:
      if (!SendRaw(out)) DestroySocket();
      return false;
    case CProxyHandshake::kFailed:
      DestroySocket();
      return false;
    case CProxyHandshake::kDone:
      m_nState = GWS_CONNECTED;
      SendHello();
      m_tWatchdog = Now();
      Post(UM_GW_CONNECTED);
      // On kDone, out holds what followed the proxy's last answer; those bytes already belong to
      // the gateway's stream and would be lost if not delivered now.
      if (out.empty()) return false;
      Deliver(out.data(), out.size());
      return true;
  }
  return false;
}

void CGatewayConnection::SendHello() {
  m_nConnectAttempts = 0;
  CString address;
  UINT port = 0;
  if (m_pSocket == nullptr || !m_pSocket->GetSockName(address, port)) address.Empty();
  const std::vector<uint8_t> hello =
      BuildGwHelloFor(std::string((LPCTSTR)m_strS1), std::string((LPCTSTR)m_strS2), address);
  SendPacket(hello.data(), static_cast<int>(hello.size()));
}

void CGatewayConnection::OnReceive() {
  // The owner handles UM_GW_PACKET inside this call and may cause another receive event; a nested
  // pass would feed the frame reader while it is still working on the current piece.
  if (m_bInReceive || m_pSocket == nullptr) return;
  m_bInReceive = true;
  // A proxy failure ends silently; a pass that handed gateway bytes on ends like any framing pass.
  bool framed = true;
  if (m_nState == GWS_PROXY_HANDSHAKE) {
    framed = OnProxyReceive();
  } else {
    uint8_t buf[kGwReadPiece];
    const int n = m_pSocket->Receive(buf, sizeof buf);
    if (n > 0) {
      Deliver(buf, static_cast<size_t>(n));
    } else if (n < 0 && CAsyncSocket::GetLastError() != WSAEWOULDBLOCK) {
      DestroySocket();
    }
  }
  // DestroySocket tells nobody, so a link that went idle during this pass is reported through
  // Close, which posts UM_GW_CLOSED.
  if (framed && m_nState == GWS_IDLE) Close();
  m_bInReceive = false;
}

void CGatewayConnection::Deliver(const uint8_t* data, size_t length) { m_reader.Feed(data, length, *this); }

// A keep-alive raises the packet count, which is what CheckAlive watches, but leaves
// m_tLastReceive alone.
void CGatewayConnection::OnGwKeepAlive() {
  CountIn(m_nBytesIn, 1);
  CountIn(m_nPacketsIn, 1);
}

void CGatewayConnection::LogOnce(bool& logged, const char* text) {
  if (logged) return;
  logged = true;
  WriteLog(text);
}

void CGatewayConnection::OnGwSkippedByte() { LogOnce(m_bLoggedBadHead, "Gateway: bytes without a frame head skipped"); }

void CGatewayConnection::OnGwFrame(std::unique_ptr<uint8_t[]> payload, uint32_t length) {
  CountIn(m_nBytesIn, length);
  CountIn(m_nPacketsIn, 1);
  m_tLastReceive = Now();
  long plain = static_cast<long>(length);
  if (IsGwEnvelope(payload.get(), length)) {
    uint8_t fixedKey[8];
    GetGwFixedKey(fixedKey);
    // The plain packet replaces the envelope at the start of the same buffer, so the pointer
    // handed to the owner is still the one to delete. The length includes the padding: a 20-byte
    // packet arrives as 24. An envelope with nothing after its head gives 0 and is dropped too.
    plain = GwOpenEnvelope(payload.get(), length, fixedKey, &m_openKeys);
    if (plain <= 0) {
      LogOnce(m_bLoggedBadEnvelope, "Gateway: envelope with a bad length or checksum dropped");
      return;
    }
  }
  ST_GwIncoming incoming{payload.get(), static_cast<int32_t>(plain), static_cast<int32_t>(plain)};
  // SendMessage returns only after the handler has run, so incoming can live on the stack. A zero
  // result leaves the buffer to be freed here.
  if (::SendMessage(m_hOwner, UM_GW_PACKET, AccountParam(), reinterpret_cast<LPARAM>(&incoming)) != 0)
    payload.release();
}

int CGatewayConnection::SendPacket(const void* data, int length) {
  // Before the link is up nothing may go ahead of the hello, and an idle link has no socket.
  if (m_nState != GWS_CONNECTED || length < 0 || (length > 0 && data == nullptr)) return 0;
  // The entry owns a copy of the data behind its frame head, so the caller's buffer is free again
  // on return. A length of 0 queues a bare head.
  SendEntry entry{std::unique_ptr<uint8_t[]>(new uint8_t[length + kGwFrameHeadSize]),
                  static_cast<int32_t>(length + kGwFrameHeadSize), 0};
  GwPutFrameHead(static_cast<uint32_t>(length), entry.buffer.get());
  if (length > 0) std::memcpy(entry.buffer.get() + kGwFrameHeadSize, data, static_cast<size_t>(length));
  bool wasRunning;
  {
    std::lock_guard lock(m_queueMutex);
    if (static_cast<int>(m_queue.size()) >= kGwMaxQueuedFrames) return 0;
    m_queue.push_back(std::move(entry));
    // Only the caller that finds no pump running starts one; the others just leave their entry for
    // it.
    wasRunning = m_bSending;
    m_bSending = true;
  }
  if (!wasRunning) {
    // Other threads must not touch the socket, so they ask the main thread to pump by message.
    if (std::this_thread::get_id() == m_mainThread) {
      PumpSend();
    } else {
      ++m_nPumpPosts;
      Post(UM_GW_SENDPUMP);
    }
  }
  return 1;
}

int CGatewayConnection::SendEnciphered(const void* data, int length) {
  if (length <= 0 || data == nullptr) return 0;
  std::vector<uint8_t> envelope(GwEnvelopeSize(static_cast<size_t>(length)));
  uint8_t fixedKey[8];
  GetGwFixedKey(fixedKey);
  size_t n;
  {
    // The lock covers only the shared key schedules and is released before queueing. Two threads
    // may queue in another order than they sealed, which does no harm because no envelope depends
    // on an earlier one.
    std::lock_guard lock(m_sealMutex);
    n = GwSealEnvelope(data, static_cast<size_t>(length), m_szSessionKey, fixedKey, envelope.data(), &m_sealKeys);
  }
  if (n == 0) return 0;
  return SendPacket(envelope.data(), static_cast<int>(n));
}

void CGatewayConnection::PumpSend() {
  std::unique_lock lock(m_queueMutex);
  if (m_queue.empty()) {
    m_bSending = false;
    return;
  }
  m_bSending = true;
  if (m_pSocket == nullptr || m_nState != GWS_CONNECTED) return;
  SendEntry& head = m_queue.front();
  // An entry of 2500 bytes goes out as 1024, 1024 and 452 if the socket takes each piece whole;
  // sent records how far it got, so a shorter Send resumes at the right byte.
  const int piece = std::min(kGwSendPiece, head.length - head.sent);
  const int n = m_pSocket->Send(head.buffer.get() + head.sent, piece);
  if (n > 0) {
    head.sent += n;
    if (head.sent >= head.length) m_queue.pop_front();
    if (m_bCloseWhenSent && m_queue.empty()) {
      m_bSending = false;
      lock.unlock();
      Close();
      return;
    }
    // Selecting the events again makes a writable socket report FD_WRITE once more, and its OnSend
    // pumps the next piece. A successful Send alone brings no such event, and the queue would
    // stall.
    m_pSocket->AsyncSelect(FD_ALL_EVENTS);
    return;
  }
  // A full socket keeps the entry and m_bSending as they are, and the next OnSend carries on from
  // there.
  if (n < 0 && CAsyncSocket::GetLastError() == WSAEWOULDBLOCK) return;
  lock.unlock();
  PurgeQueue();
  Close();
}

void CGatewayConnection::CheckAlive() {
  const int32_t now = Now();
  const int32_t d = now - m_tWatchdog;
  if (d < 0) {
    m_tWatchdog = now;
    return;
  }
  if (d <= kGwSilenceSeconds) return;
  // Each window compares the packet count with the one saved at the previous check. If a packet
  // arrives at 1001, a check at 1091 saves the new count and one at 1182 finds it unchanged and
  // closes, so a silent link can last almost two windows.
  m_tWatchdog = now;
  // A silent link is dropped like any lost one: its owner hears of it and reconnects.
  if (static_cast<uint32_t>(m_nPacketsIn) == m_nWatchdogPackets)
    Close();
  else
    m_nWatchdogPackets = static_cast<uint32_t>(m_nPacketsIn);
}

void CGatewayConnection::CloseAsRequested() {
  m_bCloseRequested = 1;
  // Set before Close, because Post packs the slot hint into the message at that moment;
  // UM_GW_CLOSED then carries 0xFFFF as its slot.
  m_nSlotHint = -1;
  Close();
}

void CGatewayConnection::CloseWhenSent(uint32_t deadline) {
  m_bCloseRequested = 1;
  m_nSlotHint = -1;
  m_nAccountId = -1;
  // A few small frames normally go at once; what the socket refuses now waits for its OnSend.
  for (int i = 0; i < kGwSendAtOnceTries && QueuedFrames() > 0 && m_pSocket != nullptr; ++i) PumpSend();
  if (QueuedFrames() == 0 || m_pSocket == nullptr) {
    Close();
    return;
  }
  // Set only after the loop, so that from now on PumpSend closes the link when it sends the last
  // entry. No timer runs here: CloseOverdue merely answers whether the deadline has passed.
  m_bCloseWhenSent = true;
  m_dwCloseBy = deadline;
}

void CGatewayConnection::Close() {
  m_bCloseWhenSent = false;
  PurgeQueue();
  DestroySocket();
  Post(UM_GW_CLOSED);
}

void CGatewayConnection::DestroySocket() {
  if (m_pSocket) {
    // The owner is cleared first, so that an event raised while the socket is being deleted finds
    // no connection to call.
    m_pSocket->m_pOwner = nullptr;
    delete m_pSocket;
    m_pSocket = nullptr;
  }
  m_nState = GWS_IDLE;
  m_nLinkState = GWS_IDLE;
  m_tLastConnect = 0;
  // Whatever was queued or half read belongs to the dead link; a new link starts clean.
  PurgeQueue();
  m_reader.Reset();
}

void CGatewayConnection::PurgeQueue() {
  std::lock_guard lock(m_queueMutex);
  m_queue.clear();
  // Without this reset the next SendPacket would believe a pump was still running and start none.
  m_bSending = false;
}
