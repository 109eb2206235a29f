// CAsyncSocket's events over loopback: connect, read, write, close, refusal, self-deletion.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/ui/async_socket.h"
#include "platform/ui/message_pump.h"

namespace {

// A loopback listener that accepts one client, echoes what it reads, and closes after "bye".
class EchoPeer {
 public:
  // The zeroed sin_port lets the system choose a free port, which getsockname reads back for the
  // client. The socket is already listening before the thread starts, so a client may connect as
  // soon as the constructor returns, even if accept has not run yet.
  EchoPeer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 1);
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      const int c = ::accept(listen_, nullptr, nullptr);
      char buf[256];
      // The loop also ends when recv returns 0 or an error, so a client that just closes its end
      // stops the thread too.
      for (ssize_t n; (n = ::recv(c, buf, sizeof buf, 0)) > 0;) {
        if (std::string(buf, n).find("bye") != std::string::npos) break;
        ::send(c, buf, n, 0);
      }
      ::close(c);
    });
  }
  // The join blocks until the thread leaves accept and then its read loop, so a test must connect
  // and then either send "bye" or drop the connection. The listener is closed only after that,
  // because accept uses it.
  ~EchoPeer() {
    thread_.join();
    ::close(listen_);
  }
  uint16_t port = 0;

 private:
  int listen_;
  std::thread thread_;
};

class Probe : public CAsyncSocket {
 public:
  // The error fields start at -1, so a 0 in them proves that the event arrived and reported
  // success.
  int connects = 0, sends = 0, closes = 0, connectError = -1, closeError = -1;
  std::string received;
  bool deleteOnReceive = false;
  // Points to a flag that outlives the object, so a test can learn of the deletion without
  // touching freed memory.
  bool* deleted = nullptr;

  ~Probe() override {
    if (deleted) *deleted = true;
  }

 protected:
  void OnConnect(int err) override {
    ++connects;
    connectError = err;
  }
  void OnSend(int) override { ++sends; }
  void OnReceive(int) override {
    char buf[64];
    const int n = Receive(buf, sizeof buf);
    if (n > 0) received.append(buf, n);
    // This has to stay the last statement, since no member may be used once the object is gone.
    if (deleteOnReceive) delete this;
  }
  void OnClose(int err) override {
    ++closes;
    closeError = err;
  }
};

}  // namespace

TEST(AsyncSocket, ConnectSendReceiveClose) {
  EnsureApplication();
  EchoPeer peer;
  Probe s;
  ASSERT_TRUE(s.Create());
  // Connect may finish at once or report WSAEWOULDBLOCK; only in the second case does the test
  // wait for the connect and send events.
  if (!s.Connect("localhost", peer.port)) {
    ASSERT_EQ(CAsyncSocket::GetLastError(), WSAEWOULDBLOCK);
    ASSERT_TRUE(PumpMessagesUntil([&] { return s.connects == 1; }, 5000));
    EXPECT_EQ(s.connectError, 0);
    // A connected socket can take data: one write event follows the connect.
    ASSERT_TRUE(PumpMessagesUntil([&] { return s.sends == 1; }, 5000));
  }
  CString address;
  UINT port = 0;
  ASSERT_TRUE(s.GetSockName(address, port));
  EXPECT_STREQ(address, "127.0.0.1");
  EXPECT_NE(port, 0u);
  ASSERT_EQ(s.Send("hello", 5), 5);
  ASSERT_TRUE(PumpMessagesUntil([&] { return s.received == "hello"; }, 5000));
  ASSERT_EQ(s.Send("bye", 3), 3);
  ASSERT_TRUE(PumpMessagesUntil([&] { return s.closes == 1; }, 5000));
  EXPECT_EQ(s.closeError, 0);
  s.Close();
  EXPECT_EQ(s.m_hSocket, INVALID_SOCKET);
  EXPECT_EQ(s.Send("x", 1), SOCKET_ERROR);
  EXPECT_EQ(CAsyncSocket::GetLastError(), WSAENOTSOCK);
}

TEST(AsyncSocket, RefusedConnectReportsTheError) {
  EnsureApplication();
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);  // a free port nobody listens on
  Probe s;
  ASSERT_TRUE(s.Create());
  const BOOL at_once = s.Connect("127.0.0.1", ntohs(a.sin_port));
  if (!at_once && CAsyncSocket::GetLastError() == WSAEWOULDBLOCK) {
    ASSERT_TRUE(PumpMessagesUntil([&] { return s.connects == 1; }, 5000));
    EXPECT_EQ(s.connectError, WSAECONNREFUSED);
    EXPECT_EQ(s.sends, 0);
  } else {
    EXPECT_EQ(CAsyncSocket::GetLastError(), WSAECONNREFUSED);
  }
  Probe unnamed;
  ASSERT_TRUE(unnamed.Create());
  // The .invalid domain is reserved and never resolves, so the failure comes from Connect itself
  // and no event is awaited.
  EXPECT_FALSE(unnamed.Connect("no-such-host.invalid", 80));
  EXPECT_EQ(CAsyncSocket::GetLastError(), WSAHOST_NOT_FOUND);
}

TEST(AsyncSocket, HandlerMayDeleteItsSocket) {
  EnsureApplication();
  EchoPeer peer;
  bool deleted = false;
  // Allocated with new because OnReceive ends the object's life with delete this.
  auto* s = new Probe;
  s->deleted = &deleted;
  s->deleteOnReceive = true;
  ASSERT_TRUE(s->Create());
  s->Connect("127.0.0.1", peer.port);
  ASSERT_TRUE(PumpMessagesUntil([&] { return s->connects == 1; }, 5000));
  ASSERT_EQ(s->Send("ping", 4), 4);
  ASSERT_TRUE(PumpMessagesUntil([&] { return deleted; }, 5000));
  // Runs whatever is still queued after the deletion, so a late event for the deleted socket would
  // show up here.
  PumpMessages();
  // The peer thread ends once the connection is gone.
}
