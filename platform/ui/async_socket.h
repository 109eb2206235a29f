// CAsyncSocket: a non-blocking socket whose events arrive on the main thread's event loop.
#pragma once

#include <memory>

#include "platform/afx/cstring.h"
#include "platform/afx/types.h"

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;
constexpr int SOCK_STREAM_TYPE = 1;

// Network event bits of AsyncSelect.
constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_OOB = 0x04;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;
constexpr long FD_ALL_EVENTS = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

// Error numbers as Windows Sockets names them; other system errors read as 10000 + errno.
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEINVAL = 10022;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAHOST_NOT_FOUND = 11001;

// Main thread only. Like Windows Sockets, a read event is not repeated until the handler has called
// Receive, and a write event comes once after the connect, after a Send that would block, and after
// AsyncSelect asks for FD_WRITE again. A handler may delete its own socket.
class CAsyncSocket {
 public:
  CAsyncSocket();
  virtual ~CAsyncSocket();
  CAsyncSocket(const CAsyncSocket&) = delete;
  CAsyncSocket& operator=(const CAsyncSocket&) = delete;

  // A non-blocking TCP socket (only SOCK_STREAM), optionally bound to a local port and address.
  BOOL Create(UINT nSocketPort = 0, int nSocketType = SOCK_STREAM_TYPE, long lEvent = FD_ALL_EVENTS,
              LPCTSTR lpszSocketAddress = nullptr);
  // Host name or dotted address. FALSE with GetLastError() == WSAEWOULDBLOCK while under way
  // (OnConnect follows); TRUE when connected at once (no OnConnect follows).
  BOOL Connect(LPCTSTR lpszHostAddress, UINT nHostPort);
  // Bytes sent, or SOCKET_ERROR (WSAEWOULDBLOCK: wait for OnSend).
  int Send(const void* lpBuf, int nBufLen, int nFlags = 0);
  // Bytes read, 0 when the peer closed, or SOCKET_ERROR (WSAEWOULDBLOCK: nothing there yet).
  int Receive(void* lpBuf, int nBufLen, int nFlags = 0);
  BOOL AsyncSelect(long lEvent = FD_ALL_EVENTS);
  BOOL GetSockName(CString& rSocketAddress, UINT& rSocketPort);
  virtual void Close();

  // The error of the calling thread's last failed socket call.
  static int GetLastError();

  SOCKET m_hSocket = INVALID_SOCKET;

 protected:
  virtual void OnReceive(int nErrorCode);
  virtual void OnSend(int nErrorCode);
  virtual void OnConnect(int nErrorCode);
  virtual void OnClose(int nErrorCode);

 private:
  struct Impl;
  friend struct Impl;
  std::shared_ptr<Impl> m_impl;
};
