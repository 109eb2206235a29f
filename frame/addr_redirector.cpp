#include "frame/addr_redirector.h"

#include <cctype>
#include <cstring>

#include "core/quote_session.h"
#include "platform/afx/profile.h"

namespace {

constexpr int kAddressOffset = 8;

void PutWord(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

void PutDword(std::string& s, uint32_t v) {
  PutWord(s, v & 0xFFFF);
  PutWord(s, v >> 16);
}

bool IsDottedAddress(const std::string& s) {
  int parts = 0, digits = 0, value = 0;
  for (char c : s + '.') {
    if (c == '.') {
      if (digits == 0 || value > 255) return false;
      ++parts;
      digits = value = 0;
    } else if (std::isdigit(static_cast<unsigned char>(c)) && digits < 3) {
      value = value * 10 + (c - '0');
      ++digits;
    } else {
      return false;
    }
  }
  return parts == 4;
}

bool IsHostName(const std::string& s) {
  if (s.empty() || s.front() == '.' || s.front() == '-' || s.back() == '.' || s.back() == '-') return false;
  bool letter = false;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) letter = true;
    else if (!std::isdigit(u) && c != '-' && c != '.') return false;
  }
  return letter && s.find("..") == std::string::npos;
}

}  // namespace

std::string BuildRedirectRequest(const CString& text) {
  if (text.IsEmpty()) return std::string(1, '\xFB');
  const auto la = static_cast<uint32_t>(text.GetLength());
  const uint32_t after = la + 16 - 7;
  std::string r(1, '\xFD');
  PutWord(r, ~after & 0xFFFF);
  PutDword(r, after);
  r += '\x0A';
  PutWord(r, la);
  r.append(static_cast<const char*>(text), la);
  PutWord(r, 0);
  PutDword(r, 38);
  return r;
}

CString RedirectAnswerAddress(const char* answer, int length) {
  if (answer == nullptr || length != REDIRECT_ANSWER_SIZE) return CString();
  const char* text = answer + kAddressOffset;
  const size_t n = strnlen(text, REDIRECT_ANSWER_SIZE - kAddressOffset);
  const std::string address(text, n);
  if (!IsDottedAddress(address) && !IsHostName(address)) return CString();
  return CString(address.c_str());
}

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
  if (error != 0 || m_pSocket->Send(request.data(), static_cast<int>(request.size())) != static_cast<int>(request.size()))
    CloseSocket();
}

// The answer may come in pieces: it is taken once 28 bytes are there; more in the same read, or the
// peer closing first, is no answer.
void CAddrRedirector::OnData() {
  if (m_pSocket == nullptr) return;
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
