/*
 * Runs one request and answer over an asynchronous socket. Start connects, OnConnected sends the
 * request, and OnData collects the answer and writes the address to the profile. Every path ends
 * in CloseSocket, which drops the socket and so makes Finished true after a start.
 */
#include "frame/addr_redirector.h"

#include "core/quote_session.h"
#include "platform/afx/profile.h"

void CAddrRedirectSocket::OnConnect(int nErrorCode) { m_pOwner->OnConnected(nErrorCode); }
void CAddrRedirectSocket::OnReceive(int) { m_pOwner->OnData(); }
void CAddrRedirectSocket::OnClose(int) { m_pOwner->CloseSocket(); }

int CAddrRedirector::Start() {
  if (m_strHost.IsEmpty() || m_nPort <= 0 || m_nPort > 65535) return 0;
  if (m_pSocket == nullptr) {
    m_pSocket = std::make_unique<CAddrRedirectSocket>(this);
    if (!m_pSocket->Create() || !m_pSocket->AsyncSelect(FD_ALL_EVENTS)) {
      m_pSocket.reset();
      return 0;
    }
  }
  m_bStarted = true;
  m_nReceived = 0;
  // A connection made at once is handled here directly; one still under way reports would-block
  // and reaches OnConnected through the socket's event.
  if (m_pSocket->Connect(m_strHost, static_cast<UINT>(m_nPort))) {
    OnConnected(0);
    return 1;
  }
  if (CAsyncSocket::GetLastError() == WSAEWOULDBLOCK) return 1;
  CloseSocket();
  return 0;
}

void CAddrRedirector::OnConnected(int error) {
  if (m_pSocket == nullptr) return;
  const std::string request = BuildRedirectRequest(m_strRequest);
  // A send that takes only part of the request counts as failed, as the rest is never sent.
  if (error != 0 || m_pSocket->Send(request.data(), static_cast<int>(request.size())) != static_cast<int>(request.size()))
    CloseSocket();
}

// The answer may come in pieces: it is taken once 28 bytes are there; more in the same read, or the
// peer closing first, is no answer.
void CAddrRedirector::OnData() {
  if (m_pSocket == nullptr) return;
  // The buffer has one byte more than an answer, so an overlong one shows as a count of 29.
  const int r = m_pSocket->Receive(m_answer + m_nReceived, static_cast<int>(sizeof m_answer) - m_nReceived);
  if (r == SOCKET_ERROR && CAsyncSocket::GetLastError() == WSAEWOULDBLOCK) return;
  if (r <= 0) {
    CloseSocket();
    return;
  }
  m_nReceived += r;
  if (m_nReceived < REDIRECT_ANSWER_SIZE) return;
  const CString address = RedirectAnswerAddress(m_answer, m_nReceived);
  if (!address.IsEmpty()) WritePrivateProfileString(QUOTE_SECTION, "Address0", address, m_strProfile);
  CloseSocket();
}

void CAddrRedirector::CloseSocket() {
  if (m_pSocket == nullptr) return;
  m_pSocket->Close();
  m_pSocket.reset();
}
