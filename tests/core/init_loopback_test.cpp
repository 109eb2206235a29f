/*
 * Runs login, the initial-data requests and one quote push over a loopback TCP connection, and
 * checks that the resulting tables match, byte for byte, those built by feeding the packets in
 * directly. A message-only window collects what the communication library delivers, and the test
 * itself passes those packets to the parsers. Nothing arrives unless messages are pumped, so each
 * wait pumps until the expected state or a timeout.
 */
#include <unistd.h>

#include <fstream>
#include <memory>

#include "market_fixture.h"
#include "platform/comm/comm.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"
#include "core/code_tables.h"
#include "core/quote_store.h"
#include "sim/market_service.h"
#include "sim/quote_server.h"

namespace {

class PacketRecorder : public CWnd {
 public:
  LRESULT OnCommEvent(WPARAM wParam, LPARAM lParam) {
    const auto* e = reinterpret_cast<const ST_CommEvent*>(lParam);
    if (wParam != 0) return 0;
    if (e->nKind == COMM_LOGGED_IN) loggedIn = true;
    // The bytes are copied out here so the test can parse them once the pump has returned; events
    // that are not complete are skipped.
    if (e->nKind == COMM_DATA && e->nState == COMM_STATE_COMPLETE && e->pData)
      packets.emplace_back(e->pData, e->pData + e->nReceived);
    return 0;
  }
  bool loggedIn = false;
  std::vector<SimPacket> packets;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PacketRecorder, CWnd)
  ON_REGISTERED_MESSAGE(UM_COMM_EVENT, OnCommEvent)
END_MESSAGE_MAP()

// Sends the initial-data requests through the communication library.
struct CommHost : RecordingHost {
  void SendRequest(const uint8_t* data, size_t length) override {
    RecordingHost::SendRequest(data, length);
    RvSendData(handle, data, static_cast<int32_t>(length));
  }
  int32_t handle = 0;
};

class InitLoopback : public MarketFixture {
 protected:
  void SetUp() override {
    MarketFixture::SetUp();
    EnsureWidgetApplication();
    server_ = std::make_unique<QuoteServer>();
    server_->AddAccount("guest", "guest");
    server_->SetPacketHandler([this](int client, const uint8_t* p, size_t n) {
      for (const SimPacket& reply : AnswerMarketRequest(sim_, p, n)) server_->Push(client, reply.data(), reply.size());
    });
    ASSERT_TRUE(server_->Start());
    std::string profile = dir_ + "/viDadevi.cfg";
    // The port is known only once the server has started, so the profile is written after Start
    // and before the library reads it.
    std::ofstream(profile) << "[行情主站]\n可选站数=1\n当前站=0\nName0=sim\nAddress0=127.0.0.1\nPort0=" << server_->Port()
                           << "\n";
    ASSERT_TRUE(RvDllInit(profile.c_str()));
    ASSERT_TRUE(recorder_.CreateMessageOnly());
  }
  void TearDown() override {
    // Connections close while the window still exists, and the pump then drains events already
    // queued for it before it is destroyed.
    RvCloseAll(recorder_.GetSafeHwnd());
    PumpMessages();
    recorder_.DestroyWindow();
    server_->Stop();
    MarketFixture::TearDown();
  }
  std::unique_ptr<QuoteServer> server_;
  PacketRecorder recorder_;
};

TEST_F(InitLoopback, LoginRequestsBuildTheSameTablesAsTheSimulatorsPackets) {
  LoadMarket();
  std::string direct = SnapshotTables();
  // Emptied so that a later match cannot come from tables left by the direct load.
  FreeInitDataTables();

  CommHost host;
  CInitData init(&host);
  ST_RvConnect block{"行情主站", "TCP/IP", "guest", "guest", 11, recorder_.GetSafeHwnd(), &host.handle, 421};
  ASSERT_NE(RvConnect(&block), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return recorder_.loggedIn; }, 5000));
  init.RequestInitData(sim_.DataTime());
  ASSERT_EQ(host.requests.size(), 2u);
  ASSERT_TRUE(PumpMessagesUntil([&] { return recorder_.packets.size() == 2; }, 10000));
  // Both replies are in before the first is processed, and they are processed in order of arrival.
  for (const SimPacket& p : recorder_.packets) EXPECT_TRUE(init.ProcInitData(p.data(), p.size()));
  EXPECT_EQ(SnapshotTables(), direct);
  EXPECT_FALSE(init.m_bQhInitPending);

  std::vector<int> clients = server_->LoggedInClients();
  ASSERT_EQ(clients.size(), 1u);
  SimPacket push = EncodeRandomPush(sim_, 100, 100, 5);
  ASSERT_TRUE(server_->Push(clients[0], push.data(), push.size()));
  ASSERT_TRUE(PumpMessagesUntil([&] { return recorder_.packets.size() == 3; }, 5000));
  // A changed generation shows that the push was applied to the quotes, beyond merely being
  // accepted.
  int16_t generation = g_nHqGeneration;
  EXPECT_TRUE(OnPushQuote(recorder_.packets[2].data(), recorder_.packets[2].size()));
  EXPECT_NE(g_nHqGeneration, generation);
}

}  // namespace
