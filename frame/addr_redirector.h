// The address redirector: while the quote login dialog is open, asks the quote service which address
// its first server has now and stores the answer as that server's address.
#pragma once

#include <memory>

#include "frame/redirect_wire.h"
#include "platform/afx/cstring.h"
#include "platform/ui/async_socket.h"

class CAddrRedirector;

// The redirector's socket: its events go to its owner.
class CAddrRedirectSocket : public CAsyncSocket {
 public:
  explicit CAddrRedirectSocket(CAddrRedirector* owner) : m_pOwner(owner) {}

 protected:
  void OnConnect(int nErrorCode) override;
  void OnReceive(int nErrorCode) override;
  void OnClose(int nErrorCode) override;

 private:
  CAddrRedirector* m_pOwner;
};

class CAddrRedirector {
 public:
  CAddrRedirector() = default;
  ~CAddrRedirector() { CloseSocket(); }
  CAddrRedirector(const CAddrRedirector&) = delete;
  CAddrRedirector& operator=(const CAddrRedirector&) = delete;

  // 0 when the host is empty, the port 0 or the connection failed at once, else 1.
  int Start();
  // True once the socket is closed after a start: the exchange is over, answered or not.
  bool Finished() const { return m_bStarted && m_pSocket == nullptr; }

  CString m_strHost;
  int m_nPort = REDIRECT_DEFAULT_PORT;
  CString m_strRequest;   // [ProxySet] SvrDynIP
  CString m_strProfile;   // where the answer goes: [行情主站] Address0

 private:
  friend class CAddrRedirectSocket;
  void OnConnected(int error);
  void OnData();
  void CloseSocket();

  std::unique_ptr<CAddrRedirectSocket> m_pSocket;
  char m_answer[REDIRECT_ANSWER_SIZE + 1] = {};
  int m_nReceived = 0;
  bool m_bStarted = false;
};
