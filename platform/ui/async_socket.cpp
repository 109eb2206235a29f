/*
 * Runs a non-blocking IPv4 TCP socket on Qt's event loop and reports its progress through the
 * virtual On... handlers. Create opens the descriptor and two disabled notifiers; Connect, Send,
 * Receive and AsyncSelect switch them on when an event is wanted, and each notifier is switched
 * off again as soon as it fires. The state lives in a shared Impl block, which outlives the socket
 * object while a handler is running, so a handler may close or delete its own socket. Failures are
 * kept as Windows Sockets numbers in a per-thread variable that a successful call does not clear.
 */
#include "platform/ui/async_socket.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// One value per thread, so GetLastError never reports another thread's failure.
thread_local int t_lastError = 0;
// Inside a socket notification, notifiers are released later: Qt is still using the one that fired.
int g_callbackDepth = 0;

// The fallback adds 10000, so an unlisted errno of 13 reads as 10013.
int MapErrno(int e) {
  switch (e) {
    case EWOULDBLOCK:
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EBADF:
    case ENOTSOCK: return WSAENOTSOCK;
    case EINVAL: return WSAEINVAL;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOTCONN: return WSAENOTCONN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return 10000 + e;
  }
}

// Returns SOCKET_ERROR for Send and Receive; functions that give a BOOL write Fail(...), FALSE to
// record the error and return FALSE in one statement.
int Fail(int wsaError) {
  t_lastError = wsaError;
  return SOCKET_ERROR;
}

// Takes the pointer by reference and clears it, so releasing twice does nothing. The notifier is
// disabled first because one left to deleteLater could otherwise still fire.
void Release(QSocketNotifier*& n) {
  if (n == nullptr) return;
  n->setEnabled(false);
  if (g_callbackDepth > 0)
    n->deleteLater();
  else
    delete n;
  n = nullptr;
}

}  // namespace

struct CAsyncSocket::Impl {
  CAsyncSocket* owner = nullptr;
  QSocketNotifier* readNotifier = nullptr;
  QSocketNotifier* writeNotifier = nullptr;
  // The FD_ bits the owner asked for; a handler runs only when its bit is set.
  long events = 0;
  bool connecting = false;
  bool connected = false;
  // inRead is true while OnReceive runs, and readCalled records whether Receive was called during
  // that time; together they decide whether the next read event may come.
  bool inRead = false;
  bool readCalled = false;

  void Arm() {
    // FD_CLOSE alone is enough to watch for reading, since the peer's closing shows up as a
    // readable socket.
    if (readNotifier) readNotifier->setEnabled(connected && !inRead && (events & (FD_READ | FD_CLOSE)));
  }
  void ArmWrite() {
    if (writeNotifier) writeNotifier->setEnabled(true);
  }

  // The notification handlers hold a reference to this block, so that they can tell whether the
  // owner deleted the socket (owner == nullptr) while its handler ran.
  static void OnReadable(const std::shared_ptr<Impl>& self) {
    self->readNotifier->setEnabled(false);
    char probe;
    // Peeking one byte tells the cases apart without consuming data: above 0 there is something to
    // read, 0 means the peer closed, below 0 is an error or a false alarm.
    const ssize_t n = ::recv(self->owner->m_hSocket, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      self->Arm();
      return;
    }
    ++g_callbackDepth;
    if (n > 0) {
      self->inRead = true;
      self->readCalled = false;
      if (self->events & FD_READ) self->owner->OnReceive(0);
      // OnReceive may have deleted the socket; only this block, held by self, is sure to exist
      // still.
      if (self->owner) {
        self->inRead = false;
        // If the handler did not call Receive, the notifier stays off until a later Receive or
        // AsyncSelect arms it. Arming it here regardless would repeat the event endlessly for the
        // same unread bytes.
        if (self->readCalled) self->Arm();
      }
    } else {
      // Cleared before OnClose, so that Arm cannot switch the notifier on again: a closed
      // connection stays readable and would fire without end.
      self->connected = false;
      if (self->events & FD_CLOSE) self->owner->OnClose(n == 0 ? 0 : MapErrno(errno));
    }
    --g_callbackDepth;
  }

  static void OnWritable(const std::shared_ptr<Impl>& self) {
    // A connected socket is writable nearly all the time, so the notifier must be off except when
    // an event is owed.
    self->writeNotifier->setEnabled(false);
    ++g_callbackDepth;
    if (self->connecting) {
      self->connecting = false;
      int err = 0;
      // A finished connect makes the socket writable whether it succeeded or failed; SO_ERROR
      // holds the outcome, 0 for success.
      socklen_t len = sizeof err;
      ::getsockopt(self->owner->m_hSocket, SOL_SOCKET, SO_ERROR, &err, &len);
      self->connected = err == 0;
      if (self->connected) self->Arm();
      if (self->events & FD_CONNECT) self->owner->OnConnect(err == 0 ? 0 : MapErrno(err));
      // OnConnect may have deleted or closed the socket, so both are checked again before the
      // first write event.
      if (self->owner && self->connected && (self->events & FD_WRITE)) self->owner->OnSend(0);
    } else if (self->events & FD_WRITE) {
      self->owner->OnSend(0);
    }
    --g_callbackDepth;
  }
};

CAsyncSocket::CAsyncSocket() : m_impl(std::make_shared<Impl>()) { m_impl->owner = this; }

CAsyncSocket::~CAsyncSocket() {
  // The qualified call names the version that runs during destruction. The owner is cleared
  // afterwards, which tells a handler still on the stack that the object is gone.
  CAsyncSocket::Close();
  m_impl->owner = nullptr;
}

int CAsyncSocket::GetLastError() { return t_lastError; }

BOOL CAsyncSocket::Create(UINT nSocketPort, int nSocketType, long lEvent, LPCTSTR lpszSocketAddress) {
  if (m_hSocket != INVALID_SOCKET || nSocketType != SOCK_STREAM_TYPE) return Fail(WSAEINVAL), FALSE;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(MapErrno(errno)), FALSE;
  // Without a port or an address the socket stays unbound and the system picks both when it
  // connects.
  if (nSocketPort != 0 || (lpszSocketAddress && *lpszSocketAddress)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(nSocketPort));
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if ((lpszSocketAddress && *lpszSocketAddress && inet_pton(AF_INET, lpszSocketAddress, &addr.sin_addr) != 1) ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      // Kept at once, because close may overwrite errno.
      const int e = errno;
      ::close(fd);
      return Fail(MapErrno(e)), FALSE;
    }
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  m_hSocket = fd;
  Impl* impl = m_impl.get();
  impl->readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read);
  impl->writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write);
  // A new QSocketNotifier starts enabled, and an unconnected socket has nothing to report yet.
  impl->readNotifier->setEnabled(false);
  impl->writeNotifier->setEnabled(false);
  // The notifiers hold only a weak reference, so they do not keep the block alive; lock() then
  // holds it for as long as one handler runs.
  std::weak_ptr<Impl> weak = m_impl;
  QObject::connect(impl->readNotifier, &QSocketNotifier::activated, [weak] {
    if (auto self = weak.lock(); self && self->owner) Impl::OnReadable(self);
  });
  QObject::connect(impl->writeNotifier, &QSocketNotifier::activated, [weak] {
    if (auto self = weak.lock(); self && self->owner) Impl::OnWritable(self);
  });
  impl->events = lEvent;
  impl->connected = impl->connecting = false;
  return TRUE;
}

BOOL CAsyncSocket::Connect(LPCTSTR lpszHostAddress, UINT nHostPort) {
  if (m_hSocket == INVALID_SOCKET) return Fail(WSAENOTSOCK), FALSE;
  if (lpszHostAddress == nullptr || nHostPort == 0 || nHostPort > 0xFFFF) return Fail(WSAEINVAL), FALSE;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(nHostPort));
  // A dotted address is taken as it is; anything else is looked up as a name, and the first IPv4
  // result is used.
  if (inet_pton(AF_INET, lpszHostAddress, &addr.sin_addr) != 1) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(lpszHostAddress, nullptr, &hints, &list) != 0 || list == nullptr)
      return Fail(WSAHOST_NOT_FOUND), FALSE;
    addr.sin_addr = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr;
    freeaddrinfo(list);
  }
  if (::connect(m_hSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    m_impl->connected = true;
    m_impl->Arm();
    return TRUE;
  }
  const int e = errno;
  if (e != EINPROGRESS) return Fail(MapErrno(e)), FALSE;
  // The write notifier fires when the attempt ends either way, and OnWritable then reads
  // connecting to know that it owes OnConnect rather than OnSend.
  m_impl->connecting = true;
  m_impl->ArmWrite();
  return Fail(WSAEWOULDBLOCK), FALSE;
}

int CAsyncSocket::Send(const void* lpBuf, int nBufLen, int nFlags) {
  if (m_hSocket == INVALID_SOCKET) return Fail(WSAENOTSOCK);
  if (nBufLen < 0) return Fail(WSAEINVAL);
  // MSG_NOSIGNAL turns a write to a broken connection into EPIPE instead of a signal that would
  // end the process. Fewer bytes than asked may be sent; the caller must send the rest itself.
  const ssize_t n = ::send(m_hSocket, lpBuf, static_cast<size_t>(nBufLen), nFlags | MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n >= 0) return static_cast<int>(n);
  const int e = MapErrno(errno);
  if (e == WSAEWOULDBLOCK) m_impl->ArmWrite();
  return Fail(e);
}

int CAsyncSocket::Receive(void* lpBuf, int nBufLen, int nFlags) {
  if (m_hSocket == INVALID_SOCKET) return Fail(WSAENOTSOCK);
  if (nBufLen < 0) return Fail(WSAEINVAL);
  // Inside OnReceive the call is only noted, and OnReadable arms the notifier once the handler
  // returns; elsewhere it is armed here.
  if (m_impl->inRead)
    m_impl->readCalled = true;
  else
    m_impl->Arm();
  const ssize_t n = ::recv(m_hSocket, lpBuf, static_cast<size_t>(nBufLen), nFlags | MSG_DONTWAIT);
  if (n >= 0) return static_cast<int>(n);
  return Fail(MapErrno(errno));
}

BOOL CAsyncSocket::AsyncSelect(long lEvent) {
  if (m_hSocket == INVALID_SOCKET) return Fail(WSAENOTSOCK), FALSE;
  m_impl->events = lEvent;
  m_impl->Arm();
  // Asking for FD_WRITE again brings one more OnSend, though only on a socket that is connected or
  // connecting.
  if ((lEvent & FD_WRITE) && (m_impl->connected || m_impl->connecting)) m_impl->ArmWrite();
  return TRUE;
}

BOOL CAsyncSocket::GetSockName(CString& rSocketAddress, UINT& rSocketPort) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (m_hSocket == INVALID_SOCKET || ::getsockname(m_hSocket, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return Fail(WSAENOTSOCK), FALSE;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
  rSocketAddress = text;
  rSocketPort = ntohs(addr.sin_port);
  return TRUE;
}

void CAsyncSocket::Close() {
  // The notifiers go before the descriptor is closed, so Qt never watches a number the system may
  // already have given to another file. A second Close finds nothing left to do.
  Release(m_impl->readNotifier);
  Release(m_impl->writeNotifier);
  if (m_hSocket != INVALID_SOCKET) ::close(m_hSocket);
  m_hSocket = INVALID_SOCKET;
  m_impl->connected = m_impl->connecting = m_impl->inRead = false;
  m_impl->events = 0;
}

void CAsyncSocket::OnReceive(int) {}
void CAsyncSocket::OnSend(int) {}
void CAsyncSocket::OnConnect(int) {}
void CAsyncSocket::OnClose(int) {}
