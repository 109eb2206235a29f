// The address redirector: while the quote login dialog is open, asks the quote service which address
// its first server has now and stores the answer as that server's address.
#pragma once

#include <memory>
#include <string>

#include "platform/afx/cstring.h"
#include "platform/ui/async_socket.h"

constexpr int REDIRECT_ANSWER_SIZE = 28;
constexpr int REDIRECT_DEFAULT_PORT = 16200;

// 0xFB alone for an empty text; else 0xFD, NOT of the length, the length, 0x0A, the counted text,
// an empty counted text and 38.
std::string BuildRedirectRequest(const CString& text);
// The address of a whole answer: bytes 8-27 up to the first zero; empty unless it is a host name
// (letters, digits, '-' and '.') or a dotted address, as nothing vouches for the peer.
CString RedirectAnswerAddress(const char* answer, int length);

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
