/*
 * Sends speed-test datagrams over loopback to a quote server in the same process and checks what
 * the answers do to the result records and to the window that is notified. Sending may happen on
 * another thread, but answers are read on the main thread while it pumps messages, so a test has
 * to pump before it looks at a record. Each datagram names a server by index, and that index picks
 * the record its answer fills. Answers that fail the checks must leave records and notices
 * untouched.
 */
#include "platform/comm/udp_test_speed.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"
#include "sim/quote_server.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

// Counts the result messages, so a test can tell one notice per accepted answer from none or too
// many.
class ResultWindow : public CWnd {
 public:
  LRESULT OnResult(WPARAM, LPARAM) {
    ++notices;
    return 0;
  }
  int notices = 0;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ResultWindow, CWnd)
  ON_MESSAGE(UM_SPEEDTEST_RESULT, OnResult)
END_MESSAGE_MAP()

std::string Datagram(int32_t server, int16_t pass, uint32_t now, bool goodComplement = true) {
  // The fields are packed: the time's complement at 0, the server index at 4, the pass at 8 and
  // the time at 10, with zeros up to the full size. The time is not aligned at offset 10, hence
  // memcpy.
  std::string d(kSpeedTestDatagramSize, '\0');
  // The receiver checks the time against its complement. For 77 the right value is 0xFFFFFFB2; a
  // bad datagram carries 77 in both places.
  uint32_t inverted = goodComplement ? ~now : now;
  std::memcpy(d.data(), &inverted, 4);
  std::memcpy(d.data() + 4, &server, 4);
  std::memcpy(d.data() + 8, &pass, 2);
  std::memcpy(d.data() + 10, &now, 4);
  return d;
}

// Runs one server with a capacity of 500 and two zeroed records. The object under test gets the
// address of array_, not of the records, so array_ has to be set before it is built.
class SpeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    QuoteServerOptions options;
    options.capacity = 500;
    server_ = std::make_unique<QuoteServer>(options);
    ASSERT_TRUE(server_->Start());
    ASSERT_TRUE(window_.CreateMessageOnly());
    std::memset(results_, 0, sizeof results_);
    array_ = results_;
  }
  void TearDown() override { server_->Stop(); }

  // Gives the number of bytes sent, 64 for a whole datagram, or -1 when the send is refused.
  int Send(CUdpTestSpeed& speed, const std::string& d) {
    return speed.m_socket.SendTo(d.data(), static_cast<int>(d.size()), server_->UdpPort(), "127.0.0.1", 0);
  }

  std::unique_ptr<QuoteServer> server_;
  ResultWindow window_;
  ST_TestSpeedResult results_[2];
  ST_TestSpeedResult* array_ = nullptr;
};

TEST_F(SpeedTest, AnswersFillTheServersRecordAndNotifyTheWindow) {
  CUdpTestSpeed speed(&array_, 2, &window_);
  // The speed-test thread sends; answers are read on the main thread.
  std::thread sender([&] {
    for (int16_t pass = 1; pass <= 3; ++pass) EXPECT_EQ(Send(speed, Datagram(0, pass, 1000u * pass)), 64);
  });
  // All three sends are over before pumping starts, so the main thread only has answers left to
  // collect.
  sender.join();
  ASSERT_TRUE(PumpMessagesUntil([&] { return results_[0].nReplies == 3; }, 5000));
  EXPECT_EQ(window_.notices, 3);
  // The unary plus makes a temporary copy, so the macro doesn't bind a reference to the record's
  // field.
  EXPECT_EQ(+results_[0].nCapacity, 500);
  EXPECT_EQ(+results_[0].nUsers, 0);
  EXPECT_GT(+results_[0].dMeanMs, 0.0);
  EXPECT_LT(+results_[0].dMeanMs, 5000.0);
  EXPECT_EQ(+results_[1].nReplies, 0);
}

TEST_F(SpeedTest, ForeignOrBrokenAnswersChangeNothing) {
  CUdpTestSpeed speed(&array_, 2, &window_);
  std::string shortDatagram(10, '\0');
  // Three sends refused before anything leaves: a wrong size, a null buffer and port 0. None of
  // them adds to the server's answer count below.
  EXPECT_EQ(speed.m_socket.SendTo(shortDatagram.data(), 10, server_->UdpPort(), "127.0.0.1", 0), -1);
  EXPECT_EQ(speed.m_socket.SendTo(nullptr, 64, server_->UdpPort(), "127.0.0.1", 0), -1);
  std::string d = Datagram(0, 1, 5);
  EXPECT_EQ(speed.m_socket.SendTo(d.data(), 64, 0, "127.0.0.1", 0), -1);
  EXPECT_EQ(Send(speed, Datagram(0, 1, 77, false)), 64);  // time and complement disagree
  EXPECT_EQ(Send(speed, Datagram(2, 1, 78)), 64);         // no such server
  EXPECT_EQ(Send(speed, Datagram(-1, 1, 79)), 64);
  // Waiting for the server to have answered all three shows that the records stay empty because
  // the answers were rejected, not because none were sent.
  ASSERT_TRUE(PumpMessagesUntil([&] { return server_->SpeedTestAnswers() == 3; }, 5000));
  // The condition never holds, so this pumps for the full 100 ms and gives the answers time to be
  // read.
  PumpMessagesUntil([] { return false; }, 100);
  EXPECT_EQ(window_.notices, 0);
  EXPECT_EQ(+results_[0].nReplies, 0);
  EXPECT_EQ(+results_[1].nReplies, 0);

  // A smaller server list after a reload shrinks what answers may fill.
  speed.SetServerCount(1);
  // Index 1 was valid while the count was two. The datagram for server 0 sent after it shows that
  // valid answers are still taken.
  EXPECT_EQ(Send(speed, Datagram(1, 1, 80)), 64);
  EXPECT_EQ(Send(speed, Datagram(0, 2, 81)), 64);
  ASSERT_TRUE(PumpMessagesUntil([&] { return results_[0].nReplies == 1; }, 5000));
  EXPECT_EQ(+results_[1].nReplies, 0);
}

TEST_F(SpeedTest, AServerThatWithholdsAnswersIsNeverCounted) {
  server_->SetWithholdReplies(true);
  CUdpTestSpeed speed(&array_, 2, &window_);
  // The send still succeeds, since UDP doesn't tell the sender whether an answer will come.
  EXPECT_EQ(Send(speed, Datagram(0, 1, 1)), 64);
  PumpMessagesUntil([] { return false; }, 100);
  EXPECT_EQ(results_[0].nReplies, 0);
  EXPECT_EQ(window_.notices, 0);
}

// Each quote server of a process answers the speed test as its own options say.
TEST_F(SpeedTest, ServerOptionsShapeTheAnswer) {
  struct Row {
    const char* what;
    int delayMs;
    bool withhold;
    int32_t users;
    int16_t replies;
    int32_t usersSeen;
  };
  // A users value of -1 lets the server report its real number of logged-in users, which is 0
  // here; any other value in the table is reported as given.
  const Row rows[] = {
      {"answers at once, users logged in", 0, false, -1, 1, 0},
      {"answers after its delay", 60, false, -1, 1, 0},
      {"reports the users it is told", 0, false, 7, 1, 7},
      {"withholds the datagram", 0, true, -1, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    QuoteServerOptions options;
    // Differs from the fixture server's 500, so the capacity check also proves which server
    // answered.
    options.capacity = 9;
    options.speedTestDelayMs = row.delayMs;
    options.withholdSpeedTest = row.withhold;
    options.reportedUsers = row.users;
    QuoteServer server(options);
    ASSERT_TRUE(server.Start());
    // The records outlive each row; without this, replies of the row before would be counted
    // again.
    std::memset(results_, 0, sizeof results_);
    CUdpTestSpeed speed(&array_, 2, &window_);
    std::string d = Datagram(1, 1, 42);
    ASSERT_EQ(speed.m_socket.SendTo(d.data(), 64, server.UdpPort(), "127.0.0.1", 0), 64);
    if (row.replies > 0) {
      ASSERT_TRUE(PumpMessagesUntil([&] { return results_[1].nReplies == row.replies; }, 5000));
    } else {
      ASSERT_TRUE(PumpMessagesUntil([&] { return server.SpeedTestAnswers() == 0; }, 5000));
      PumpMessagesUntil([] { return false; }, 100);
    }
    EXPECT_EQ(+results_[1].nReplies, row.replies);
    if (row.replies == 0) continue;
    EXPECT_EQ(+results_[1].nCapacity, 9);
    EXPECT_EQ(+results_[1].nUsers, row.usersSeen);
    // The send is stamped before the datagram leaves, and the server holds it at least this long.
    EXPECT_GE(+results_[1].dMeanMs, row.delayMs);
    server.Stop();
  }
}

}  // namespace
