// The gateway connection over loopback against the simulated gateway and proxies.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/message.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"
#include "sim/gateway_server.h"
#include "sim/proxy_server.h"
#include "sim/tcp_listener.h"
#include "trade/session/accounts.h"
#include "trade/session/gateway_cipher.h"
#include "trade/session/gateway_connection.h"
#include "trade/session/gateway_wire.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One clock for the whole test run: SetUp does not rewind it, so the tests move it in steps from
// wherever it stands and never assume a start value. Connect refuses a second attempt within 60 s,
// which is why many tests add 61 before calling it.
int32_t g_fakeNow = 1767225600;
int32_t FakeNow() { return g_fakeNow; }

// Stands in for the trade panel: records what the connection reports and runs the send pump.
class Owner : public CWnd {
 public:
  std::vector<Bytes> packets;
  int connected = 0, closed = 0, pumps = 0;
  CGatewayConnection* conn = nullptr;
  // Zero switches this off, so a packet whose code is 0 cannot trigger it.
  uint16_t dropLinkOn = 0;  // a packet of this code makes the handler drop the link

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case UM_GW_PACKET: {
        // The packet is copied out so that a test can inspect it long after this handler has
        // returned.
        const auto* in = reinterpret_cast<const ST_GwIncoming*>(lParam);
        packets.emplace_back(in->pBuffer, in->pBuffer + in->nLength);
        // A packet's code is its first two bytes, low byte first: 0x00 0x77 reads as 0x7700. The
        // link is dropped from inside the packet message, while the connection is still in its own
        // read pass.
        if (conn && dropLinkOn && in->nLength >= 2 && (in->pBuffer[0] | in->pBuffer[1] << 8) == dropLinkOn)
          conn->DestroySocket();
        return 0;
      }
      case UM_GW_SENDPUMP:
        ++pumps;
        // lParam names the connection that posted the pump. Comparing it with conn skips a message
        // left behind by a connection that has since been replaced, though pumps still counts it.
        if (conn && reinterpret_cast<CGatewayConnection*>(lParam) == conn) {
          conn->PumpSend();
          // The connection raises this count when it posts a pump and the handler has to lower it
          // again. SendsFromAnotherThreadPostOnePump checks both halves: 1 after the sends, 0 once
          // the pump has run.
          --conn->m_nPumpPosts;
        }
        return 0;
      case UM_GW_CONNECTED: ++connected; return 0;
      case UM_GW_CLOSED: ++closed; return 0;
      default: return CWnd::WindowProc(message, wParam, lParam);
    }
  }

  // Packets of one code (success bit and position-form bit included).
  std::vector<Bytes> Of(uint16_t code) const {
    std::vector<Bytes> out;
    for (const Bytes& p : packets)
      if (p.size() >= 2 && (p[0] | p[1] << 8) == code) out.push_back(p);
    return out;
  }
};

class GatewayConnectionTest : public ::testing::Test {
 protected:
  // The proxy settings and the clock are globals that outlive a test, so each test starts by
  // putting them back to a direct connection and the fake time. The owner window must exist before
  // any connection is built, since the connection takes its handle.
  void SetUp() override {
    EnsureApplication();
    g_nProxyType = PROXY_NONE;
    g_strProxyHost = "127.0.0.1";
    g_strProxyUser = g_strProxyPwd = "";
    CGatewayConnection::SetClock(FakeNow);
    ASSERT_TRUE(owner.CreateMessageOnly());
  }
  void TearDown() override {
    // A pump message still queued must not reach the deleted connection.
    owner.conn = nullptr;
    conn.reset();
    // Runs while the window still exists, so messages left in the queue are delivered to the
    // owner, which ignores pumps now that conn is null.
    PumpMessages();
    owner.DestroyWindow();
    CGatewayConnection::SetClock(nullptr);
    g_nProxyType = PROXY_NONE;
  }

  void StartGateway(sim::GatewayOptions options = {}) {
    // Assigning replaces the gateway of an earlier round, so a test may call this in a loop. An
    // ASSERT that fails in here returns from this helper only, not from the test.
    gateway = std::make_unique<sim::SimGateway>(std::move(options));
    ASSERT_TRUE(gateway->Start());
  }

  // A fresh connection object, connected and past the gateway's first status packet.
  bool Open() {
    conn = std::make_unique<CGatewayConnection>(owner.GetSafeHwnd());
    owner.conn = conn.get();
    conn->m_nSlotHint = 0;
    conn->m_nAccountId = 7;
    conn->m_strS1 = "S1";
    conn->m_strS2 = "S2";
    // Cleared before connecting, so the status packet awaited below belongs to this link. The
    // closed count is not cleared; a test that depends on it after earlier closes must zero it
    // itself.
    owner.packets.clear();
    owner.connected = 0;
    // A result of 1 means only that the attempt has started. Success or failure shows up later,
    // while messages are pumped, as RefusedConnectGoesIdleForTheNextPass shows.
    if (conn->Connect("127.0.0.1", gateway->Port()) != 1) return false;
    return PumpMessagesUntil([&] { return !owner.Of(GW_STATUS).empty(); }, 5000);
  }

  // The count is a total since Open cleared the list, not a number of new packets: to wait for the
  // reply to a second order, pass 2.
  bool WaitFor(uint16_t code, size_t count = 1) {
    return PumpMessagesUntil([&] { return owner.Of(code).size() >= count; }, 5000);
  }

  // Sends the login enciphered, under account 7 as in Open and Order. The check covers only that
  // the connection took the packet; whether the gateway accepts the login is for the caller to
  // find out from the reply.
  void Login(const char* user, const char* password) {
    ST_TradeAccount account;
    account.accountId = 7;
    std::strncpy(account.userId, user, sizeof account.userId - 1);
    std::strncpy(account.password, password, sizeof account.password - 1);
    const ST_GwLoginEntry e = GwLoginEntryOf(account);
    const Bytes login = BuildGwLogin(1, &e, 1);
    ASSERT_EQ(conn->SendEnciphered(login.data(), static_cast<int>(login.size())), 1);
  }

  void Send(const Bytes& packet) { ASSERT_EQ(conn->SendPacket(packet.data(), static_cast<int>(packet.size())), 1); }

  Owner owner;
  std::unique_ptr<sim::SimGateway> gateway;
  std::unique_ptr<CGatewayConnection> conn;
};

ST_GwOrderFields Order(uint8_t flags, double price, int32_t qty) {
  // Value-initialised, so the bytes after the instrument name and the fields not set here go out
  // as zeros.
  ST_GwOrderFields o{};
  o.slot = 0;
  o.accountId = 7;
  o.exchange = '0';
  std::strcpy(o.instrument, "cu2601");
  o.flags = flags;
  o.price = price;
  o.quantity = qty;
  return o;
}

}  // namespace

// The parameter decides whether the gateway enciphers its replies. The same expectations must hold
// both ways.
class GatewayEndToEnd : public GatewayConnectionTest, public ::testing::WithParamInterface<bool> {};

// One session in which later steps build on earlier ones: the filled order leaves the position,
// margin and trade that the queries at the end expect, and the cancelled one adds the second
// order. Reordering or removing a step changes those counts.
TEST_P(GatewayEndToEnd, LoginQueriesOrdersAndCancel) {
  sim::GatewayOptions options;
  options.encipherReplies = GetParam();
  StartGateway(options);
  ASSERT_TRUE(Open());
  EXPECT_EQ(conn->State(), GWS_CONNECTED);
  EXPECT_EQ(owner.connected, 1);
  std::string mac;
  ASSERT_EQ(GetAdapterMacText("127.0.0.1", &mac), 0);
  EXPECT_EQ(gateway->LastHello(), "7F000001 " + mac);

  Login("880001", "111111");
  // The notice ends the gateway's login replies. Login, trading codes and settlement are read
  // below without a wait of their own, so this has to wait for the last packet of the series.
  ASSERT_TRUE(WaitFor(GW_NOTICE | 1));
  GwRspLogin login{};
  ASSERT_EQ(owner.Of(GW_RSP_LOGIN | 1).size(), 1u);
  ASSERT_TRUE(GwReadRspLogin(owner.Of(GW_RSP_LOGIN | 1)[0].data(), owner.Of(GW_RSP_LOGIN | 1)[0].size(), &login));
  EXPECT_STREQ(login.accountName, "ZhangSan");
  EXPECT_EQ(login.tradingDay, 20260105);
  EXPECT_EQ(owner.Of(GW_TRADING_CODE | 1).size(), 5u);
  std::string statement;
  ASSERT_TRUE(GwReadSettlement(owner.Of(GW_SETTLEMENT | 1)[0].data(), owner.Of(GW_SETTLEMENT | 1)[0].size(), &statement));
  EXPECT_NE(statement.find("20260105"), std::string::npos);

  // An order that crosses the ask fills at once; one below it rests until cancelled.
  Send(BuildGwOrderInsert(100, 0, Order(0x00, 72010, 2)));
  // The second order report is the one that shows the fill. The insert reply and the trade report
  // are read right after it without waiting, which relies on the gateway sending them first.
  ASSERT_TRUE(WaitFor(GW_RTN_ORDER | 1, 2));
  GwRspOrderInsert ack{};
  ASSERT_TRUE(GwReadRspOrderInsert(owner.Of(GW_RSP_ORDER_INSERT | 1)[0].data(), 27, &ack));
  EXPECT_EQ(ack.seq, 100);
  EXPECT_EQ(ack.status, 'a');
  ST_GwTradeReport fill{};
  ASSERT_TRUE(GwReadBody(owner.Of(GW_RTN_TRADE | 1)[0].data(), owner.Of(GW_RTN_TRADE | 1)[0].size(), &fill));
  // The unary plus passes a temporary copy. EXPECT_EQ takes its arguments by reference, and a
  // reference cannot bind to a member of a packed struct.
  EXPECT_EQ(+fill.orderNo, ack.orderNo);
  EXPECT_EQ(+fill.quantity, 2);
  EXPECT_DOUBLE_EQ(+fill.price, 72010);
  ST_GwOrderReport done{};
  ASSERT_TRUE(GwReadBody(owner.Of(GW_RTN_ORDER | 1)[1].data(), owner.Of(GW_RTN_ORDER | 1)[1].size(), &done));
  EXPECT_EQ(done.status, 'c');
  EXPECT_EQ(+done.filledQuantity, 2);

  Send(BuildGwOrderInsert(101, 0, Order(0x00, 71000, 1)));
  ASSERT_TRUE(WaitFor(GW_RSP_ORDER_INSERT | 1, 2));
  GwRspOrderInsert resting{};
  ASSERT_TRUE(GwReadRspOrderInsert(owner.Of(GW_RSP_ORDER_INSERT | 1)[1].data(), 27, &resting));
  Send(BuildGwOrderCancel(102, 0, Order(0x00, 71000, 1), 1, resting.orderNo, 0));
  ASSERT_TRUE(WaitFor(GW_RTN_ORDER_CANCELLED | 1));
  GwRspOrderCancel cancelled{};
  ASSERT_TRUE(GwReadRspOrderCancel(owner.Of(GW_RSP_ORDER_CANCEL | 1)[0].data(), 18, &cancelled));
  EXPECT_EQ(cancelled.seq, 102);
  // The cancel reply is compared with the low 16 bits of the order number only; order 70000 would
  // come back as 4464.
  EXPECT_EQ(cancelled.orderNo, static_cast<uint16_t>(resting.orderNo));
  ST_GwOrderReport gone{};
  ASSERT_TRUE(GwReadBody(owner.Of(GW_RTN_ORDER_CANCELLED | 1)[0].data(), 100, &gone));
  EXPECT_EQ(gone.status, 'd');

  // Each query kind answers for this account.
  Send(BuildGwAccountRequest(GW_QRY_FUNDS, 103, 0, 7));
  Send(BuildGwAccountRequest(GW_QRY_POSITIONS, 104, 0, 7));
  Send(BuildGwAccountRequest(GW_QRY_ORDERS, 105, 0, 7));
  Send(BuildGwAccountRequest(GW_QRY_TRADES, 106, 0, 7));
  GwMaxVolumeQuery mv;
  mv.accountId = 7;
  mv.market = '0';
  mv.instrument = "cu2601";
  mv.price = 72000;
  Send(BuildGwMaxVolume(107, mv));
  Send(BuildGwAccountRequest(GW_SETTLEMENT_CONFIRM, 108, 0, 7));
  ASSERT_TRUE(WaitFor(GW_RSP_MAX_VOLUME | 1));
  ASSERT_TRUE(WaitFor(GW_RSP_QRY_TRADES | 1));
  ST_GwFundsRec funds{};
  ASSERT_TRUE(GwReadBody(owner.Of(GW_RSP_QRY_FUNDS | 1)[0].data(), 119, &funds));
  EXPECT_GT(+funds.margin, 0);
  ST_GwPositionSide side{};
  // The side form ends with a record of its own (aux 0xFFFF).
  const auto positions = owner.Of(GW_RSP_QRY_POSITIONS | GW_POSITION_SIDE_BIT | 1);
  // One record for the two lots bought above, plus the closing record.
  ASSERT_EQ(positions.size(), 2u);
  ST_GwReplyHead end{};
  ASSERT_TRUE(GwReadReplyHead(positions[1].data(), positions[1].size(), &end));
  EXPECT_EQ(end.aux, 0xFFFF);
  ASSERT_TRUE(GwReadBody(positions[0].data(), positions[0].size(), &side));
  EXPECT_STREQ(side.instrument, "cu2601");
  EXPECT_EQ(+side.position, 2);
  EXPECT_EQ(side.flags & 1, 0);
  // The filled order and the cancelled one both stay listed, but only the first produced a trade.
  EXPECT_EQ(owner.Of(GW_RSP_QRY_ORDERS | 1).size(), 2u);
  EXPECT_EQ(owner.Of(GW_RSP_QRY_TRADES | 1).size(), 1u);
  GwRspMaxVolume max{};
  ASSERT_TRUE(GwReadRspMaxVolume(owner.Of(GW_RSP_MAX_VOLUME | 1)[0].data(), 33, &max));
  EXPECT_GT(max.hands, 0);
  // Checked through the gateway's own counter, so messages must keep being pumped until the
  // request has left and been counted.
  EXPECT_TRUE(PumpMessagesUntil([&] { return gateway->SettlementConfirms() == 1; }, 5000));
}

INSTANTIATE_TEST_SUITE_P(PlainAndEnciphered, GatewayEndToEnd, ::testing::Bool());

// The fixed key comes from the trade settings and must equal the gateway's: a login sealed under
// another key is one the gateway cannot open, so it is never answered.
TEST_F(GatewayConnectionTest, TheLoginOpensOnlyUnderTheGatewaysFixedKey) {
  const TempDir dir("gw_fixed_key_");
  const std::string ini = dir.File("DiDerav.ini");
  struct Case {
    const char* settings;
    const char* gatewayKey;
    bool answered;
  } cases[] = {
      {"[System]\r\n", kGwFixedKeyDefault, true},
      {"[System]\r\nGwFixedKey=Abc$1234\r\n", "Abc$1234", true},
      {"[System]\r\n", "Abc$1234", false},
      {"[System]\r\nGwFixedKey=Abc$1234\r\n", kGwFixedKeyDefault, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + " against " + c.gatewayKey);
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // it is loaded. Opening it also truncates, so no key from the previous round stays behind.
    std::ofstream(ini, std::ios::binary) << c.settings;
    // Settings without a key must bring back the default and not keep the last one loaded. The
    // third case depends on that: it follows a round that loaded Abc$1234 and must fail against a
    // gateway using that very key.
    ASSERT_TRUE(LoadGwFixedKey(ini.c_str()));
    sim::GatewayOptions options;
    options.fixedKey = c.gatewayKey;
    StartGateway(options);
    ASSERT_TRUE(Open());
    Login("880001", "111111");
    // A hello is always answered with a status packet, after the login before it.
    const Bytes hello = BuildGwHello("S1", "S2", "7F000001", "00");
    Send(hello);
    // Open already saw the first status, so the second one answers this hello. The gateway handles
    // packets in order, which means a login reply still absent now is not merely late, and no
    // time-out is needed to prove it.
    ASSERT_TRUE(WaitFor(GW_STATUS, 2));
    EXPECT_EQ(owner.Of(GW_RSP_LOGIN | 1).size(), c.answered ? 1u : 0u);
    EXPECT_EQ(gateway->Logins(), c.answered ? 1 : 0);
    owner.conn = nullptr;
    conn.reset();
    gateway->Stop();
  }
  // The key is shared by the whole process, so later tests need the default back.
  SetGwFixedKey(kGwFixedKeyDefault);
}

// A quiet link still hears the gateway: its keep-alives keep the watchdog from dropping it.
TEST_F(GatewayConnectionTest, TheGatewaySendsKeepAlivesOnItsOwn) {
  sim::GatewayOptions options;
  options.keepAliveMs = 50;
  StartGateway(options);
  ASSERT_TRUE(Open());
  const int32_t before = conn->m_nPacketsIn;
  // Two more packets, not one, show that the keep-alive repeats.
  EXPECT_TRUE(PumpMessagesUntil([&] { return conn->m_nPacketsIn >= before + 2; }, 5000));
}

// A resting order fills when the market comes to it; a refused one says why.
TEST_F(GatewayConnectionTest, AMarketStepFillsARestingOrderAndRefusalsCarryTheirReason) {
  StartGateway();
  ASSERT_TRUE(Open());
  Login("880001", "111111");
  ASSERT_TRUE(WaitFor(GW_NOTICE | 1));
  // Refused because 72005 is not a whole multiple of the smallest price step, which is what the
  // expected Chinese text says. The refusal has the same code as the acceptance but without the
  // success bit.
  Send(BuildGwOrderInsert(200, 0, Order(0x00, 72005, 1)));
  ASSERT_TRUE(WaitFor(GW_RSP_ORDER_INSERT));
  std::string why;
  ASSERT_TRUE(GwReadErrorText(owner.Of(GW_RSP_ORDER_INSERT)[0].data(), owner.Of(GW_RSP_ORDER_INSERT)[0].size(), &why));
  EXPECT_EQ(why, "委托价格不是最小变动价位的整数倍");

  Send(BuildGwOrderInsert(201, 0, Order(0x00, 71000, 3)));
  ASSERT_TRUE(WaitFor(GW_RSP_ORDER_INSERT | 1));
  EXPECT_TRUE(owner.Of(GW_RTN_TRADE | 1).empty());
  // The ask comes down to the resting order's price with only 2 lots on offer, so the order for 3
  // fills 2 and keeps 1 open. That is the partial status 'p' checked at the end.
  sim::GatewayQuote moved = sim::DefaultGatewayQuotes()[0];
  moved.bid = 70990;
  moved.ask = 71000;
  moved.askVolume = 2;
  gateway->SetQuotes({moved});
  ASSERT_TRUE(WaitFor(GW_RTN_TRADE | 1));
  ST_GwTradeReport fill{};
  ASSERT_TRUE(GwReadBody(owner.Of(GW_RTN_TRADE | 1)[0].data(), owner.Of(GW_RTN_TRADE | 1)[0].size(), &fill));
  EXPECT_EQ(+fill.quantity, 2);
  EXPECT_EQ(+fill.openQuantity, 1);
  ASSERT_TRUE(WaitFor(GW_RTN_ORDER | 1, 2));
  ST_GwOrderReport part{};
  const Bytes last = owner.Of(GW_RTN_ORDER | 1).back();
  ASSERT_TRUE(GwReadBody(last.data(), last.size(), &part));
  EXPECT_EQ(part.status, 'p');
  EXPECT_EQ(+part.openQuantity, 1);
}

TEST_F(GatewayConnectionTest, WrongPasswordGetsTheErrorText) {
  StartGateway();
  ASSERT_TRUE(Open());
  Login("880001", "wrong");
  ASSERT_TRUE(WaitFor(GW_RSP_LOGIN));
  std::string text;
  ASSERT_TRUE(GwReadErrorText(owner.Of(GW_RSP_LOGIN)[0].data(), owner.Of(GW_RSP_LOGIN)[0].size(), &text));
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(gateway->Logins(), 0);
}

// Sends, in one write, stray bytes containing a frame mark, a bare head announcing a huge frame, a
// well-framed packet that lies about its length, and a good marker packet. The marker's arrival
// proves that the reader found its way back to a frame boundary after each of them.
TEST_F(GatewayConnectionTest, GarbageAndHostileFramesChangeNothing) {
  StartGateway();
  ASSERT_TRUE(Open());
  Bytes hugeHead(kGwFrameHeadSize);
  GwPutFrameHead(0xFFFFFFF0u, hugeHead.data());
  ST_GwReplyHead lying{};
  lying.code = GW_RTN_ORDER | 1;
  lying.length = 0x7FFFFFFF;  // claims far more than the frame holds
  Bytes lie(sizeof lying);
  std::memcpy(lie.data(), &lying, sizeof lying);
  // Code 0x7700, then the packet's full length of 6, low byte first.
  Bytes marker = {0x00, 0x77, 6, 0, 0, 0};
  Bytes stream;
  stream.reserve(128);
  for (const Bytes& p : {Bytes{'j', 'u', 'n', 'k', GW_FRAME_MARK, 1, 2}, hugeHead})
    stream.insert(stream.end(), p.begin(), p.end());
  for (const Bytes& p : {lie, marker}) {
    const Bytes f = sim::GatewayFrame(p);
    stream.insert(stream.end(), f.begin(), f.end());
  }
  gateway->SendRaw(stream);
  ASSERT_TRUE(WaitFor(0x7700));
  EXPECT_EQ(conn->State(), GWS_CONNECTED);
  const auto lies = owner.Of(GW_RTN_ORDER | 1);
  // The connection still hands the lying packet to the owner. It is GwReadBody that rejects it, by
  // checking the claimed length against the real size, so handlers must go through that check and
  // not trust the head.
  ASSERT_EQ(lies.size(), 1u);
  ST_GwOrderReport report{};
  EXPECT_FALSE(GwReadBody(lies[0].data(), lies[0].size(), &report));
}

TEST_F(GatewayConnectionTest, EnvelopeWithBadChecksumIsDropped) {
  StartGateway();
  ASSERT_TRUE(Open());
  uint8_t fixed[8];
  GetGwFixedKey(fixed);
  const Bytes inner = {0x00, 0x76, 6, 0, 0, 0};
  Bytes env(GwEnvelopeSize(inner.size()));
  GwSealEnvelope(inner.data(), inner.size(), "11112222", fixed, env.data());
  Bytes bad = env;
  // Flipping every bit guarantees that the byte changes, whatever it was.
  bad[7] ^= 0xFF;
  const Bytes marker = {0x00, 0x77, 6, 0, 0, 0};
  Bytes stream = sim::GatewayFrame(bad);
  for (const Bytes& p : {env, marker}) {
    const Bytes f = sim::GatewayFrame(p);
    stream.insert(stream.end(), f.begin(), f.end());
  }
  gateway->SendRaw(stream);
  ASSERT_TRUE(WaitFor(0x7700));
  // The damaged envelope is sent first and the intact one second. Two packets here would mean the
  // damaged one got through, and none would mean it took the good one down with it.
  EXPECT_EQ(owner.Of(0x7600).size(), 1u);
}

TEST_F(GatewayConnectionTest, WatchdogDropsOnlyASilentLink) {
  StartGateway();
  ASSERT_TRUE(Open());
  owner.closed = 0;
  g_fakeNow += 91;
  conn->CheckAlive();  // the status packet arrived since the link came up
  EXPECT_EQ(conn->State(), GWS_CONNECTED);
  const int32_t before = conn->m_nPacketsIn;
  gateway->SendKeepAlive();
  ASSERT_TRUE(PumpMessagesUntil([&] { return conn->m_nPacketsIn > before; }, 5000));
  // 60 and 31 make 91 seconds since the last restart, the same span that ends the silent link
  // further down. Only the keep-alive makes the difference.
  g_fakeNow += 60;
  conn->CheckAlive();
  g_fakeNow += 31;
  conn->CheckAlive();  // a keep-alive is traffic
  EXPECT_EQ(conn->State(), GWS_CONNECTED);
  g_fakeNow -= 500;
  conn->CheckAlive();  // a clock set back only restarts the interval
  EXPECT_EQ(conn->State(), GWS_CONNECTED);
  g_fakeNow += 91;
  conn->CheckAlive();
  EXPECT_EQ(conn->State(), GWS_IDLE);
  EXPECT_FALSE(conn->GatewayLinkUp());
  EXPECT_EQ(conn->LastConnectTime(), 0);
  // The drop once posted nothing, and the panel went on showing the link up.
  PumpMessages();
  EXPECT_EQ(owner.closed, 1);
}

TEST_F(GatewayConnectionTest, TrafficCountersWrapAtTheirLimit) {
  StartGateway();
  ASSERT_TRUE(Open());
  conn->m_nBytesIn = INT32_MAX;
  conn->m_nPacketsIn = INT32_MAX;
  gateway->SendKeepAlive();
  const Bytes marker = {0x00, 0x77, 6, 0, 0, 0};
  gateway->SendRaw(sim::GatewayFrame(marker));
  ASSERT_TRUE(WaitFor(0x7700));
  // Both counters start at INT32_MAX, so the first step lands on INT32_MIN. Two packets give
  // INT32_MIN + 1. The bytes add 7, which is 6 for the marker and 1 for the keep-alive, giving
  // INT32_MIN + 6.
  EXPECT_EQ(conn->m_nPacketsIn, INT32_MIN + 1);
  EXPECT_EQ(conn->m_nBytesIn, INT32_MIN + 6);
}

TEST_F(GatewayConnectionTest, PeerCloseEndsInClosedMessage) {
  StartGateway();
  ASSERT_TRUE(Open());
  gateway->DropClients();
  ASSERT_TRUE(PumpMessagesUntil([&] { return owner.closed == 1; }, 5000));
  EXPECT_EQ(conn->State(), GWS_IDLE);
  EXPECT_EQ(conn->SendPacket("x", 1), 0);
}

TEST_F(GatewayConnectionTest, ConnectRules) {
  StartGateway();
  conn = std::make_unique<CGatewayConnection>(owner.GetSafeHwnd());
  EXPECT_EQ(conn->SendPacket("x", 1), 0);  // idle
  // A call refused for its arguments still counts as an attempt: the valid call on the next line
  // fails only because of this one. The call with port 0 likewise needs another 61 seconds after
  // it.
  EXPECT_EQ(conn->Connect("", gateway->Port()), 0);
  EXPECT_EQ(conn->Connect("127.0.0.1", gateway->Port()), 0);  // within 60 s of the last attempt
  g_fakeNow += 61;
  EXPECT_EQ(conn->Connect("127.0.0.1", 0), 0);
  g_fakeNow += 61;
  EXPECT_EQ(conn->Connect("127.0.0.1", gateway->Port()), 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return conn->IsConnected(); }, 5000));
  EXPECT_EQ(conn->SendPacket("x", -1), 0);
}

TEST_F(GatewayConnectionTest, RefusedConnectGoesIdleForTheNextPass) {
  uint16_t port = 0;
  // Binding to port 0 lets the system choose a free port, which is then closed again so that
  // connecting to it is refused.
  const int fd = sim::ListenLoopback(0, &port);
  ::close(fd);  // nothing listens there now
  conn = std::make_unique<CGatewayConnection>(owner.GetSafeHwnd());
  g_fakeNow += 61;
  ASSERT_EQ(conn->Connect("127.0.0.1", port), 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return conn->State() == GWS_IDLE; }, 5000));
  EXPECT_EQ(conn->LastConnectTime(), 0);
  EXPECT_EQ(owner.connected, 0);
}

TEST_F(GatewayConnectionTest, TeardownPurgesPartlySentQueue) {
  StartGateway();
  ASSERT_TRUE(Open());
  // The first 1024 bytes go at once; the rest waits for the socket's next write event.
  Send(BuildGwAccountRequest(GW_QRY_FUNDS, 1, 0, 7));
  const Bytes big(5000, 0x41);
  Send(big);
  Send(BuildGwAccountRequest(GW_QRY_ORDERS, 2, 0, 7));
  EXPECT_GT(conn->QueuedFrames(), 0);
  conn->DestroySocket();
  EXPECT_EQ(conn->QueuedFrames(), 0);
  // The gateway must have finished with the old link before its packet count is taken, or a late
  // packet from that link would be counted against the new one.
  ASSERT_TRUE(PumpMessagesUntil([&] { return gateway->ActiveSessions() == 0; }, 5000));

  const int before = gateway->PacketsIn();
  g_fakeNow += 61;
  ASSERT_EQ(conn->Connect("127.0.0.1", gateway->Port()), 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return conn->IsConnected(); }, 5000));
  Send(BuildGwAccountRequest(GW_SETTLEMENT_CONFIRM, 3, 0, 7));
  // The new link carries the hello and the new packet as whole frames, and nothing stale.
  ASSERT_TRUE(PumpMessagesUntil([&] { return gateway->PacketsIn() >= before + 2; }, 5000));
  // The condition is never true, so this simply pumps for 100 ms, giving a stale frame time to
  // arrive before the exact count is checked.
  PumpMessagesUntil([] { return false; }, 100);
  EXPECT_EQ(gateway->PacketsIn(), before + 2);
  EXPECT_EQ(conn->State(), GWS_CONNECTED);
  EXPECT_EQ(gateway->Hellos(), 2);
}

TEST_F(GatewayConnectionTest, LargeQueueDrainsInPieces) {
  StartGateway();
  ASSERT_TRUE(Open());
  Login("880001", "111111");  // the gateway takes frames this large only after a login
  ASSERT_TRUE(WaitFor(GW_RSP_LOGIN | 1));
  const int before = gateway->PacketsIn();
  const Bytes big(3000, 0x42);
  for (int i = 0; i < 50; ++i) Send(big);
  // The 150000 bytes cannot leave in one go, so the queue has to drain over many passes while
  // messages are pumped. Exact equality means no frame was lost, split in two or sent twice.
  ASSERT_TRUE(PumpMessagesUntil([&] { return gateway->PacketsIn() == before + 50; }, 10000));
  EXPECT_EQ(conn->QueuedFrames(), 0);
}

TEST_F(GatewayConnectionTest, SendsFromAnotherThreadPostOnePump) {
  StartGateway();
  ASSERT_TRUE(Open());
  const int before = gateway->PacketsIn();
  owner.pumps = 0;
  // The main thread pumps nothing until the worker has joined, so the first send's pump message is
  // still waiting when the second send comes. That second send must not post another, and the
  // single pump must send both packets.
  std::thread worker([&] {
    const Bytes q = BuildGwAccountRequest(GW_QRY_FUNDS, 9, 0, 7);
    conn->SendPacket(q.data(), static_cast<int>(q.size()));
    conn->SendPacket(q.data(), static_cast<int>(q.size()));
  });
  worker.join();
  EXPECT_EQ(conn->m_nPumpPosts, 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return gateway->PacketsIn() == before + 2; }, 5000));
  EXPECT_EQ(owner.pumps, 1);
  EXPECT_EQ(conn->m_nPumpPosts, 0);
}

// ---- Proxies ------------------------------------------------------------------------------------

// Gateway bytes that came in the same read as the proxy's answer once skipped the end of the
// pass: a handler that dropped the link left it idle without UM_GW_CLOSED, so no reconnect ran.
TEST_F(GatewayConnectionTest, GatewayBytesBehindTheProxyAnswerEndThePassLikeAnyRead) {
  uint16_t port = 0;
  const int listenFd = sim::ListenLoopback(0, &port);
  ASSERT_GE(listenFd, 0);
  // A SOCKS4 proxy whose grant and the gateway's first frame leave in one write.
  std::thread proxy([listenFd] {
    const int fd = ::accept(listenFd, nullptr, nullptr);
    // A SOCKS4 connect request with an empty user: version, command, two bytes of port, four of
    // address and the terminating zero make 9. SetUp leaves the user empty, which keeps this
    // length right.
    uint8_t request[9];
    if (fd >= 0 && sim::ReadExactly(fd, request, sizeof request)) {
      Bytes answer = {0, 0x5A, 0, 0, 0, 0, 0, 0};
      const Bytes frame = sim::GatewayFrame({0x00, 0x77, 6, 0, 0, 0});
      answer.insert(answer.end(), frame.begin(), frame.end());
      sim::WriteAll(fd, answer.data(), answer.size());
      // Holds the socket open until the connection closes its end. If the proxy closed first,
      // UM_GW_CLOSED could come from that and the test would prove nothing about the handler's
      // drop.
      for (uint8_t b; ::recv(fd, &b, 1, 0) > 0;) {
      }
    }
    if (fd >= 0) ::close(fd);
  });
  g_nProxyType = PROXY_SOCKS4;
  g_nProxyPort = port;
  conn = std::make_unique<CGatewayConnection>(owner.GetSafeHwnd());
  owner.conn = conn.get();
  owner.dropLinkOn = 0x7700;
  g_fakeNow += 61;
  ASSERT_EQ(conn->Connect("127.0.0.1", 7701), 1);
  EXPECT_TRUE(PumpMessagesUntil([&] { return owner.closed == 1; }, 5000));
  EXPECT_EQ(owner.Of(0x7700).size(), 1u);
  EXPECT_EQ(owner.connected, 1);
  EXPECT_EQ(conn->State(), GWS_IDLE);
  // Closing the connection ends the proxy's read loop. It has to come before the join, which would
  // otherwise hang if the link were still up.
  conn.reset();
  proxy.join();
  ::close(listenFd);
}

struct ProxyCase {
  const char* name;
  int32_t type;
  sim::ProxyOptions proxy;
  const char* target;  // the gateway's host as given to the proxy
  const char* user;
  const char* password;
  bool succeeds;
  bool targetDown = false;  // nothing listens where the proxy is sent
};

// Lets a failing test print the case by name; gtest would otherwise dump the struct's raw bytes.
void PrintTo(const ProxyCase& c, std::ostream* os) { *os << c.name; }

class GatewayProxyTest : public GatewayConnectionTest, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(GatewayProxyTest, Handshake) {
  const ProxyCase& c = GetParam();
  StartGateway();
  // Each case runs with the proxy's replies sent whole and then in pieces, so the handshake must
  // also cope with an answer that arrives over several reads.
  for (bool split : {false, true}) {
    sim::ProxyOptions po = c.proxy;
    po.splitReplies = split;
    sim::SimProxy proxy(po);
    ASSERT_TRUE(proxy.Start());
    g_nProxyType = c.type;
    g_nProxyPort = proxy.Port();
    g_strProxyUser = c.user;
    g_strProxyPwd = c.password;
    conn = std::make_unique<CGatewayConnection>(owner.GetSafeHwnd());
    owner.conn = conn.get();
    owner.packets.clear();
    owner.connected = 0;
    g_fakeNow += 61;
    // Both rounds share one gateway, so hellos are compared with the count before this attempt.
    const int hellos = gateway->Hellos();
    uint16_t port = gateway->Port();
    // Takes a free port and closes it at once, overwriting the real gateway's port, so the proxy
    // is sent where nobody listens.
    if (c.targetDown) ::close(sim::ListenLoopback(0, &port));
    ASSERT_EQ(conn->Connect(c.target, port), 1) << c.name;
    if (c.succeeds) {
      ASSERT_TRUE(PumpMessagesUntil([&] { return !owner.Of(GW_STATUS).empty(); }, 5000)) << c.name << split;
      EXPECT_EQ(owner.connected, 1) << c.name;
      EXPECT_EQ(conn->State(), GWS_CONNECTED) << c.name;
      EXPECT_EQ(gateway->Hellos(), hellos + 1) << c.name;
      std::string target = c.target;
      target += ':';
      target += std::to_string(gateway->Port());
      // For the localhost cases this shows that the name itself reached the proxy and was not
      // resolved on this side first.
      EXPECT_EQ(proxy.LastTarget(), target) << c.name;
    } else {
      ASSERT_TRUE(PumpMessagesUntil([&] { return conn->State() == GWS_IDLE; }, 5000)) << c.name << split;
      PumpMessagesUntil([] { return false; }, 50);
      EXPECT_EQ(owner.connected, 0) << c.name;
      EXPECT_EQ(gateway->Hellos(), hellos) << c.name;
      // Wrong credentials and a 403 status also fail the handshake, but the refusal count is
      // checked only for a refusing proxy or an unreachable target.
      if (c.targetDown || c.proxy.refuse) {
        EXPECT_EQ(proxy.Refusals(), 1) << c.name;
      }
    }
    // The comparison relies on both HTTP types being numbered above the SOCKS ones; a new type
    // given a higher number would be caught by it too.
    if (c.type >= PROXY_HTTP10 && *c.user && c.succeeds) {
      EXPECT_NE(proxy.LastHttpRequest().find("Proxy-Authorization: Basic "), std::string::npos);
    }
    conn.reset();
    proxy.Stop();
  }
}

sim::ProxyOptions Kind(sim::ProxyKind k) {
  sim::ProxyOptions o;
  o.kind = k;
  return o;
}
// A proxy set up with a user demands these credentials, so the same options serve the right, wrong
// and absent password cases.
sim::ProxyOptions WithUser(sim::ProxyKind k) {
  sim::ProxyOptions o = Kind(k);
  o.user = "proxyuser";
  o.password = "secret";
  return o;
}
sim::ProxyOptions Http(const char* status) {
  sim::ProxyOptions o = Kind(sim::ProxyKind::kHttp);
  o.httpStatus = status;
  return o;
}
sim::ProxyOptions Refusing(sim::ProxyKind k) {
  sim::ProxyOptions o = Kind(k);
  o.refuse = true;
  return o;
}

INSTANTIATE_TEST_SUITE_P(
    Proxies, GatewayProxyTest,
    ::testing::Values(
        ProxyCase{"socks4", PROXY_SOCKS4, Kind(sim::ProxyKind::kSocks4), "127.0.0.1", "", "", true},
        ProxyCase{"socks4a", PROXY_SOCKS4, Kind(sim::ProxyKind::kSocks4), "localhost", "", "", true},
        ProxyCase{"socks4 refused", PROXY_SOCKS4, Refusing(sim::ProxyKind::kSocks4), "127.0.0.1", "", "", false},
        ProxyCase{"socks5", PROXY_SOCKS5, Kind(sim::ProxyKind::kSocks5), "127.0.0.1", "", "", true},
        ProxyCase{"socks5 host name", PROXY_SOCKS5, Kind(sim::ProxyKind::kSocks5), "localhost", "", "", true},
        ProxyCase{"socks5 user", PROXY_SOCKS5, WithUser(sim::ProxyKind::kSocks5), "127.0.0.1", "proxyuser", "secret", true},
        ProxyCase{"socks5 wrong password", PROXY_SOCKS5, WithUser(sim::ProxyKind::kSocks5), "127.0.0.1", "proxyuser", "bad", false},
        ProxyCase{"socks5 asks a user of none", PROXY_SOCKS5, WithUser(sim::ProxyKind::kSocks5), "127.0.0.1", "", "", false},
        ProxyCase{"socks5 refused", PROXY_SOCKS5, Refusing(sim::ProxyKind::kSocks5), "127.0.0.1", "", "", false},
        ProxyCase{"http 1.0", PROXY_HTTP10, Kind(sim::ProxyKind::kHttp), "127.0.0.1", "", "", true},
        ProxyCase{"http 1.1 status", PROXY_HTTP10, Http("HTTP/1.1 200 OK"), "127.0.0.1", "", "", true},
        ProxyCase{"http type 4", PROXY_HTTP11, Http("HTTP/1.1 200 Connection established"), "localhost", "", "", true},
        ProxyCase{"http user", PROXY_HTTP10, WithUser(sim::ProxyKind::kHttp), "127.0.0.1", "proxyuser", "secret", true},
        ProxyCase{"http no credentials", PROXY_HTTP10, WithUser(sim::ProxyKind::kHttp), "127.0.0.1", "", "", false},
        ProxyCase{"http forbidden", PROXY_HTTP10, Http("HTTP/1.1 403 Forbidden"), "127.0.0.1", "", "", false},
        // A proxy that cannot reach the gateway refuses instead of granting a tunnel to nowhere.
        ProxyCase{"socks4 target down", PROXY_SOCKS4, Kind(sim::ProxyKind::kSocks4), "127.0.0.1", "", "", false, true},
        ProxyCase{"socks5 target down", PROXY_SOCKS5, Kind(sim::ProxyKind::kSocks5), "127.0.0.1", "", "", false, true},
        ProxyCase{"http target down", PROXY_HTTP10, Kind(sim::ProxyKind::kHttp), "127.0.0.1", "", "", false, true}),
    [](const ::testing::TestParamInfo<ProxyCase>& info) {
      // gtest accepts only letters, digits and underscores in test names, so "http 1.0" becomes
      // http_1_0. Case names must stay distinct after this replacement.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });
