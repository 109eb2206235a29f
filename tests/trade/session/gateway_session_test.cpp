// One gateway account's session over loopback against the simulated gateway: hello, exchange
// states, login and funds query, the login again after a dropped link, refusals and short answers.
#include "trade/session/gateway_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "core/futures_varieties.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"
#include "sim/gateway_server.h"
#include "trade/session/gateway_wire.h"

namespace {

// An upper bound for each wait, in milliseconds. A wait ends as soon as its condition holds, so a
// passing test does not take this long.
constexpr int kWaitMs = 5000;

// Stands in for the panel: one account, the session's packets and what the session told.
class Panel : public CWnd, public GatewaySessionListener {
 public:
  ST_TradeAccount account;
  std::unique_ptr<CGatewaySession> session;
  // Packet codes in order of arrival, with the success bit still in them, so a count has to ask
  // for the code with that bit.
  std::vector<uint16_t> codes;
  int loggedIn = 0;
  std::vector<std::string> texts;

  int GwAccountCount() const override { return 1; }
  ST_TradeAccount* GwAccountAt(int) override { return &account; }
  void OnGwLoggedIn(ST_TradeAccount&) override { ++loggedIn; }
  void OnGwLoginRefused(ST_TradeAccount&, const char* text) override { texts.emplace_back(text); }

  int Count(uint16_t code) const {
    int n = 0;
    for (uint16_t c : codes) n += c == code;
    return n;
  }

  // Connection and session work through window messages, so nothing in these tests moves on unless
  // messages are pumped. A packet is recorded and given to the session, which calls back into the
  // listener methods above.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The session is null before Start and again during teardown, while posted messages may still
    // be delivered.
    CGatewayConnection* c = session ? session->Connection() : nullptr;
    switch (message) {
      case UM_GW_PACKET: {
        const auto* in = reinterpret_cast<const ST_GwIncoming*>(lParam);
        // The code is the first two bytes, low byte first. It is noted before the session acts on
        // the packet, so a test also sees packets the session ignores.
        codes.push_back(static_cast<uint16_t>(in->pBuffer[0] | in->pBuffer[1] << 8));
        return session->OnPacket(account, in->pBuffer, static_cast<size_t>(in->nLength));
      }
      case UM_GW_SENDPUMP:
        // A message may still come from the connection of a replaced session. Its pointer is
        // compared but not dereferenced, and a message that does not match is dropped.
        if (c != nullptr && reinterpret_cast<CGatewayConnection*>(lParam) == c) {
          c->PumpSend();
          --c->m_nPumpPosts;
        }
        return 0;
      default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
  }
};

class GatewaySessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    // The gateway starts first because its port is known only then and goes into the server entry.
    ASSERT_TRUE(gateway.Start());
    ST_TradeServer s{};
    std::strcpy(s.name, "sim");
    std::strcpy(s.address, "127.0.0.1");
    s.port = gateway.Port();
    g_arrTradeServer.Add(s);
    ASSERT_TRUE(panel.CreateMessageOnly());
    panel.account.accountId = 7;
    // The index of the entry just added. That holds only while the global list is empty at the
    // start of each test, which is why TearDown clears it.
    panel.account.server = 0;
  }
  void TearDown() override {
    // The session goes first, while its window still exists. Messages already posted are then
    // pumped with no session to reach, and after that the window can be destroyed.
    panel.session.reset();
    PumpMessages();
    panel.DestroyWindow();
    g_arrTradeServer.RemoveAll();
    gateway.Stop();
  }

  void Start(const char* user, const char* password) {
    std::strcpy(panel.account.userId, user);
    std::strcpy(panel.account.password, password);
    // The new session is built before the old one is destroyed, so a test may call Start again for
    // a further login. It takes user and password from the account, so they are copied in
    // beforehand.
    panel.session = std::make_unique<CGatewaySession>(panel.GetSafeHwnd(), &panel);
    ASSERT_TRUE(panel.session->Start(panel.account));
  }

  sim::SimGateway gateway;
  Panel panel;
};

TEST_F(GatewaySessionTest, LogsInAsksTheFundsOnceAndLogsInAgainAfterADrop) {
  Start("880001", "111111");
  // Waiting for the login alone would not do, since the funds answer comes in a later packet.
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel.loggedIn == 1 && panel.Count(GW_RSP_QRY_FUNDS | 1) == 1; },
                                kWaitMs));
  EXPECT_EQ(gateway.Hellos(), 1);
  EXPECT_STREQ(panel.account.name, "ZhangSan");
  EXPECT_EQ(panel.account.tradingDay, 20260105);
  EXPECT_TRUE(panel.session->Connection()->GatewayLinkUp());

  gateway.DropClients();
  // The dropped link is noticed through messages too, so the test pumps until the connection knows
  // of it before it starts again.
  ASSERT_TRUE(PumpMessagesUntil([&] { return !panel.session->Connection()->IsConnected(); }, kWaitMs));
  EXPECT_FALSE(panel.session->Connection()->GatewayLinkUp());
  // The reconnect's hello brings the states again, and they the login: funds were asked just now.
  ASSERT_TRUE(panel.session->Start(panel.account));
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel.loggedIn == 2; }, kWaitMs));
  EXPECT_EQ(gateway.Hellos(), 2);
  EXPECT_EQ(gateway.Logins(), 2);
  // The condition cannot come true, so this pumps for the full 100 ms and gives an unwanted second
  // funds answer time to arrive before the count is checked.
  PumpMessagesUntil([] { return false; }, 100);
  EXPECT_EQ(panel.Count(GW_RSP_QRY_FUNDS | 1), 1);
}

TEST_F(GatewaySessionTest, ARefusedLoginSaysWhyAndLogsNothingIn) {
  Start("880001", "999999");
  ASSERT_TRUE(PumpMessagesUntil([&] { return !panel.texts.empty(); }, kWaitMs));
  // The text starts with the user id and continues with the reason the gateway gave.
  EXPECT_EQ(panel.texts[0], "880001登录失败:资金帐号或密码错误");
  EXPECT_EQ(panel.loggedIn, 0);
  // The funds query belongs to a successful login, so a refused one must not lead to an answer.
  EXPECT_EQ(panel.Count(GW_RSP_QRY_FUNDS | 1), 0);
}

// Five wrong passwords in a row lock the account, the right one then too; a right password
// before the fifth starts the count again. Each login counts once.
TEST_F(GatewaySessionTest, FiveWrongPasswordsInARowLockTheAccount) {
  const struct {
    const char* password;
    const char* text;  // empty: logged in
    // The gateway's count after the step. Four wrong passwords give 1 to 4 and the right one puts
    // it back to 0. Four more give 1 to 4 again and the fifth locks the account at 5. The last
    // step has the right password but is refused, and the count stays at 5.
    int failures;
  } steps[] = {{"999999", "资金帐号或密码错误", 1}, {"999999", "资金帐号或密码错误", 2}, {"999999", "资金帐号或密码错误", 3},
               {"999999", "资金帐号或密码错误", 4}, {"111111", "", 0},                   {"999999", "资金帐号或密码错误", 1},
               {"999999", "资金帐号或密码错误", 2}, {"999999", "资金帐号或密码错误", 3}, {"999999", "资金帐号或密码错误", 4},
               {"999999", sim::kAccountLockedText, 5}, {"111111", sim::kAccountLockedText, 5}};
  int step = 0;
  for (const auto& s : steps) {
    // Logins add up over the steps, so success shows as a rise above this value, while the texts
    // are cleared for each step.
    const int before = panel.loggedIn;
    panel.texts.clear();
    Start("880001", s.password);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !panel.texts.empty() || panel.loggedIn > before; }, kWaitMs)) << step;
    // An empty text in the table means that no refusal was told, so the expected string is then
    // empty as well, without the user id in front.
    EXPECT_EQ(panel.texts.empty() ? std::string() : panel.texts[0], *s.text ? std::string("880001登录失败:") + s.text : "")
        << "step " << step;
    // The exact number matters: a login sent twice in one step would count two failures.
    EXPECT_EQ(gateway.PasswordFailures("880001"), s.failures) << "step " << step;
    ++step;
  }
  // Failures are kept per user, so another user's count is untouched.
  EXPECT_EQ(gateway.PasswordFailures("880002"), 0);
}

// An answer whose own length stops before its body is ignored, whatever the bytes after it.
TEST_F(GatewaySessionTest, ALoginAnswerShorterThanItsBodyIsIgnored) {
  Start("880001", "111111");
  ASSERT_TRUE(PumpMessagesUntil([&] { return panel.loggedIn == 1; }, kWaitMs));
  // 18 is the head alone and 42 is one byte short of the full 43. All 43 bytes are present in both
  // rounds, so a reader that went by the received size would accept them.
  for (uint32_t own : {18u, 42u}) {
    std::vector<uint8_t> p(43, 0);
    const uint16_t code = GW_RSP_LOGIN | GW_SUCCESS_BIT;
    std::memcpy(p.data(), &code, 2);
    std::memcpy(p.data() + 2, &own, 4);
    // The packet carries the account's own id at offset 16, so a foreign id cannot be the reason
    // it is ignored.
    std::memcpy(p.data() + 16, &panel.account.accountId, 2);
    std::memcpy(p.data() + 18, "Intruder", 8);
    EXPECT_EQ(panel.session->OnPacket(panel.account, p.data(), p.size()), 0);
  }
  EXPECT_EQ(panel.loggedIn, 1);
  EXPECT_STREQ(panel.account.name, "ZhangSan");
}

}  // namespace

namespace {

// The clock given to the connection, in seconds. One test moves it forward and nothing sets it
// back, so tests may rely on differences but not on the value.
int32_t g_answersNow = 1767225600;
int32_t AnswersNow() { return g_answersNow; }

// Knows every instrument, so no answer is dropped for an unknown contract. At most six bytes of
// the code are copied, and the output is cleared first so that a shorter code ends in zeros.
bool AnyContract(char exchange, const char* instrument, SfitContract* out) {
  *out = {};
  out->key.market = static_cast<uint8_t>(exchange);
  std::memcpy(out->key.code, instrument, std::min<size_t>(std::strlen(instrument), 6));
  out->multiplier = 5;
  return true;
}

// The answers as the store keeps them, fed by hand: no link is needed for what is not sent.
class GatewayAnswers : public ::testing::Test, public GatewaySessionListener {
 protected:
  void SetUp() override {
    EnsureApplication();
    // The clock is global to the connection class, so TearDown has to take it out again for later
    // tests.
    CGatewayConnection::SetClock(AnswersNow);
    ST_TradeAccount a;
    // The same id that Reply writes into the head of each packet.
    a.accountId = 7;
    store.AddAccount(a);
    session.SetContractLookup(&AnyContract);
  }
  void TearDown() override { CGatewayConnection::SetClock(nullptr); }

  int GwAccountCount() const override { return store.m_arrAccount.GetSize(); }
  ST_TradeAccount* GwAccountAt(int i) override { return &store.m_arrAccount[i]; }
  CTradeStore* GwStore() override { return &store; }

  // Builds an answer from a packed body struct, copied byte for byte, so the body must be plain
  // data. The head is filled in order: code, length, sequence, aux, count, two zeros and the
  // account id 7. A bare uint8_t{0} serves where no real body is needed.
  template <typename Body>
  std::vector<uint8_t> Reply(uint16_t code, uint16_t seq, uint16_t aux, const Body& body, int16_t count = 1) {
    ST_GwReplyHead h{code, static_cast<uint32_t>(sizeof h + sizeof body), seq, aux, count, 0, 0, 7};
    std::vector<uint8_t> p(sizeof h + sizeof body);
    std::memcpy(p.data(), &h, sizeof h);
    std::memcpy(p.data() + sizeof h, &body, sizeof body);
    return p;
  }
  // Calls the session directly, past the connection and the frame reader, so the packet is handled
  // before the call returns and no pumping is needed.
  void Feed(const std::vector<uint8_t>& p) { session.OnPacket(store.m_arrAccount[0], p.data(), p.size()); }
  // An order sent with that sequence, still without its number.
  void Sent(uint16_t seq) {
    ST_WtOrder o;
    o.accountId = 7;
    o.exchange = '0';
    std::strcpy(o.instrument, "cu2601");
    o.qty = 2;
    o.status = WT_ST_SENT;
    // The sequence is what ties the insert answer to this order, because the gateway's order
    // number is not known until that answer comes.
    o.orderRef = seq;
    store.AddOrder(o);
  }
  ST_GwOrderReport Report(int32_t orderNo, char status, int32_t filled) {
    ST_GwOrderReport r{};
    r.exchange = '0';
    std::strcpy(r.instrument, "cu2601");
    r.quantity = 2;
    r.orderNo = orderNo;
    r.status = status;
    r.filledQuantity = filled;
    // Keeps filled and open quantity adding up to the ordered 2.
    r.openQuantity = 2 - filled;
    return r;
  }
  std::vector<uint8_t> InsertAnswer(uint16_t seq, int32_t orderNo) {
    return Reply(GW_RSP_ORDER_INSERT | GW_SUCCESS_BIT, seq, 0, ST_GwRspOrderInsertBody{orderNo, WT_ST_QUEUED, 0});
  }
  // One trade that fills both lots at once, so nothing stays open and the status is filled.
  ST_GwTradeReport Fill(int32_t tradeNo, int32_t orderNo) {
    ST_GwTradeReport t{};
    t.exchange = '0';
    std::strcpy(t.instrument, "cu2601");
    t.price = 72010;
    t.quantity = 2;
    t.tradeNo = tradeNo;
    t.orderNo = orderNo;
    t.openQuantity = 0;
    t.status = WT_ST_FILLED;
    return t;
  }

  CTradeStore store;
  // There is no window, so the handle is 0. The session is declared after the store it works on
  // and is therefore destroyed before it.
  CGatewaySession session{0, this};
};

TEST_F(GatewayAnswers, AReportAheadOfItsInsertAnswerIsKeptThenAppliedOrExpired) {
  // In the first case the answer comes within the keeping time, and the kept cancellation is
  // applied after it. In the second the report is one second too old, so the order stays queued as
  // the answer says. Both ways nothing stays kept.
  const struct {
    const char* name;
    int32_t wait;  // seconds between the report and the answer
    char status;   // of the order after the answer
  } cases[] = {{"replayed", 5, WT_ST_CANCELLED}, {"expired", GW_KEPT_SECONDS + 1, WT_ST_QUEUED}};
  uint16_t seq = 300;
  for (const auto& c : cases) {
    Sent(seq);
    // The sequence makes the number unique, 5300 and then 5301, so the second round cannot match
    // the order of the first.
    const int32_t orderNo = 5000 + seq;
    Feed(Reply(GW_RTN_ORDER | GW_SUCCESS_BIT, 0, 0, Report(orderNo, WT_ST_CANCELLED, 0)));
    const int last = store.m_arrOrder.GetSize() - 1;
    EXPECT_EQ(session.KeptReports(), 1u) << c.name;
    g_answersNow += c.wait;
    // The answer gives the order its number, and only then can the kept report be matched to it.
    Feed(InsertAnswer(seq, orderNo));
    EXPECT_EQ(session.KeptReports(), 0u) << c.name;
    // The unary plus hands the macro a plain value instead of a reference to the field.
    EXPECT_EQ(+store.m_arrOrder[last].orderNo, orderNo) << c.name;
    EXPECT_EQ(+store.m_arrOrder[last].status, c.status) << c.name;
    ++seq;
  }
}

TEST_F(GatewayAnswers, ARepeatedFillIsKeptOnceAndAHostileSlotByteChangesNothing) {
  Sent(400);
  Feed(InsertAnswer(400, 6000));
  // The same trade number 77 comes three times as a report and once more as a query answer. Both
  // ways lead to the same trade list, so the number must be recognised across them.
  for (int i = 0; i < 3; ++i) Feed(Reply(GW_RTN_TRADE | GW_SUCCESS_BIT, 0, 0, Fill(77, 6000)));
  Feed(Reply(GW_RSP_QRY_TRADES | GW_SUCCESS_BIT, 1, 0, Fill(77, 6000)));
  EXPECT_EQ(store.m_arrTrade.GetSize(), 1);
  EXPECT_EQ(+store.m_arrOrder[0].status, WT_ST_FILLED);
  EXPECT_EQ(+store.m_arrOrder[0].openQty, 0);
  // Quick slots 0 and 1 only: slot 2 would have written past them.
  const ST_TradeAccount before = store.m_arrAccount[0];
  ST_GwRspMaxVolumeBody mv{'0', 0, 72000, 9};
  g_nQhCodes = 1;
  // aux names the quick slot. Slot 2 must leave the record as it was, while slot 1 with the same
  // body stores the 9 hands, so the slot is what made the difference.
  Feed(Reply(GW_RSP_MAX_VOLUME | GW_SUCCESS_BIT, 0, 2, mv));
  EXPECT_EQ(std::memcmp(&before, &store.m_arrAccount[0], sizeof(ST_TradeAccountRec)), 0);
  Feed(Reply(GW_RSP_MAX_VOLUME | GW_SUCCESS_BIT, 0, 1, mv));
  EXPECT_EQ(+store.m_arrAccount[0].quickOpenable[1], 9);
  g_nQhCodes = 0;
}

// Each side-form answer once inserted a record when its aux was 0: every query added a copy.
TEST_F(GatewayAnswers, SideFormPositionAnswersUpdateTheRecordTheyFind) {
  ST_GwPositionSide side{};
  side.exchange = '0';
  std::strcpy(side.instrument, "cu2601");
  side.position = 3;
  side.closable = 2;
  side.lastPrice = 72000;
  // Each query is one side record followed by an answer with aux 0xFFFF that ends the list. Three
  // rounds must leave one record. The frozen quantity is derived as position less closable, 3 - 2
  // = 1.
  for (int query = 0; query < 3; ++query) {
    Feed(Reply(GW_RSP_QRY_POSITIONS | GW_POSITION_SIDE_BIT | GW_SUCCESS_BIT, 1, 0, side, 1));
    Feed(Reply(GW_RSP_QRY_POSITIONS | GW_POSITION_SIDE_BIT | GW_SUCCESS_BIT, 1, 0xFFFF, ST_GwPositionSide{}, 1));
  }
  ASSERT_EQ(store.m_arrPosition.GetSize(), 1);
  EXPECT_EQ(+store.m_arrPosition[0].longQty, 3);
  EXPECT_EQ(+store.m_arrPosition[0].longFrozen, 1);

  // The list names only the sides held: one without the long side closed it, an empty one all.
  side.flags = 0x01;
  side.position = side.closable = 1;
  Feed(Reply(GW_RSP_QRY_POSITIONS | GW_POSITION_SIDE_BIT | GW_SUCCESS_BIT, 1, 0, side, 1));
  Feed(Reply(GW_RSP_QRY_POSITIONS | GW_POSITION_SIDE_BIT | GW_SUCCESS_BIT, 1, 0xFFFF, ST_GwPositionSide{}, 1));
  ASSERT_EQ(store.m_arrPosition.GetSize(), 1);
  EXPECT_EQ(+store.m_arrPosition[0].longQty, 0);
  EXPECT_EQ(+store.m_arrPosition[0].longFrozen, 0);
  EXPECT_EQ(+store.m_arrPosition[0].shortQty, 1);
  // With count 0 the closing answer stands for an empty list, and the record is removed.
  Feed(Reply(GW_RSP_QRY_POSITIONS | GW_POSITION_SIDE_BIT | GW_SUCCESS_BIT, 1, 0xFFFF, ST_GwPositionSide{}, 0));
  EXPECT_EQ(store.m_arrPosition.GetSize(), 0);
}

// Damaged answers of every kind reach the store's handlers: each takes only what its packet holds.
TEST_F(GatewayAnswers, DamagedAnswersOfEveryKindChangeOnlyWhatFits) {
  Sent(500);
  ST_GwPositionSide side{};
  side.exchange = '0';
  std::strcpy(side.instrument, "cu2601");
  ST_GwPositionRec full{};
  full.exchange = '0';
  std::strcpy(full.instrument, "cu2601");
  // One packet per kind of answer, with sequences and order numbers that fit together: the order
  // sent with 500 becomes 7000 and is then reported, filled and cancelled. Store and session are
  // kept over the rounds, so later packets meet whatever earlier ones left.
  const std::vector<std::vector<uint8_t>> good = {
      InsertAnswer(500, 7000),
      Reply(GW_RTN_ORDER | GW_SUCCESS_BIT, 0, 0, Report(7000, WT_ST_QUEUED, 0)),
      Reply(GW_RTN_ORDER_CANCELLED | GW_SUCCESS_BIT, 0, 0, Report(7000, WT_ST_CANCELLED, 0)),
      Reply(GW_RSP_QRY_ORDERS | GW_SUCCESS_BIT, 1, 0, Report(7001, WT_ST_QUEUED, 0), 1),
      Reply(GW_RTN_TRADE | GW_SUCCESS_BIT, 0, 0, Fill(88, 7000)),
      Reply(GW_RSP_QRY_TRADES | GW_SUCCESS_BIT, 1, 0, Fill(89, 7001), 1),
      Reply(GW_RSP_QRY_POSITIONS | GW_POSITION_SIDE_BIT | GW_SUCCESS_BIT, 1, 0, side),
      Reply(GW_RSP_QRY_POSITIONS | GW_SUCCESS_BIT, 1, 1, full, 2),
      Reply(GW_RSP_QRY_FUNDS | GW_SUCCESS_BIT, 1, 0, ST_GwFundsRec{}),
      Reply(GW_RSP_MAX_VOLUME | GW_SUCCESS_BIT, 1, 0, ST_GwRspMaxVolumeBody{'0', 0, 1, 1}),
      Reply(GW_NOTICE | GW_SUCCESS_BIT, 0, 0, ST_GwNoticeBody{{}, 4, 40}),
      Reply(GW_TRADING_CODE | GW_SUCCESS_BIT, 0, 0x0401, uint8_t{0}),
      Reply(GW_RSP_ORDER_CANCEL | GW_SUCCESS_BIT, 500, 7000, uint8_t{0}),
  };
  // A fixed seed repeats the same damage on each run.
  std::mt19937 rng(28);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> p = good[rng() % good.size()];
    // The bits are flipped before the packet is cut, so the packet is not empty when its size is
    // used as a divisor.
    for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) p[rng() % p.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
    if (rng() % 3 == 0) p.resize(rng() % (p.size() + 1));
    // Puts the account id back where the packet still reaches that far, so a flipped bit there
    // does not address another account.
    if (p.size() >= 16) std::memcpy(p.data() + 16, &store.m_arrAccount[0].accountId, 2);
    Feed(p);
  }
  // One order was sent and a round feeds one packet, so at most 3000 can be added to it. Reports
  // that match no order are capped on their own.
  EXPECT_LE(store.m_arrOrder.GetSize(), 3001);
  EXPECT_LE(session.KeptReports(), GW_KEPT_MAX);
}

}  // namespace

namespace {

// The openable hands the gateway names give the margin per unit of value at the account's funds.
TEST_F(GatewayAnswers, OpenableHandsSetTheMarginRatioOnlyWhenTheFundsGrew) {
  // The margin code looks contracts up in global tables. They are replaced by tables of one entry,
  // contract 0 of variety 0 with lot size 10, and the old ones are put back at the end.
  ST_CodeRec codes[1] = {};
  codes[0].market = '0';
  std::memcpy(codes[0].code, "CU01", 4);
  ST_QhContract contracts[1] = {};
  contracts[0].varity = 0;
  ST_CodeRec* savedCodes = g_pQhCodes;
  ST_QhContract* savedContracts = g_pQhContracts;
  const std::vector<ST_FutVarity> savedVarieties = g_futVarities;
  g_pQhCodes = codes;
  g_pQhContracts = contracts;
  g_nQhCodes = 1;
  g_futVarities.assign(1, ST_FutVarity{});
  g_futVarities[0].lotSize = 10;
  ST_TradeAccount& a = store.m_arrAccount[0];
  const struct {
    double available;
    int32_t hands;
    // Funds / price / lot size / hands. The first step gives 100000 / 5000 / 10 / 4 = 0.5. The
    // second would give 0.8 but has fewer funds, so 0.5 stays. The third has more and gives 120000
    // / 5000 / 10 / 3 = 0.8. The last has zero hands, which cannot be divided by, so 0.8 stays.
    double ratio;  // afterwards
  } steps[] = {
      {100000, 4, 100000.0 / 5000 / 10 / 4},  // appended
      {80000, 2, 100000.0 / 5000 / 10 / 4},   // fewer funds than the ratio was made from: kept
      {120000, 3, 120000.0 / 5000 / 10 / 3},  // more: taken
      {150000, 0, 120000.0 / 5000 / 10 / 3},  // no hands: nothing to tell
  };
  for (const auto& s : steps) {
    // The ratio is made from the funds at the moment the answer arrives, so they are set before it
    // is fed.
    a.funds.available = s.available;
    Feed(Reply(GW_RSP_MAX_VOLUME | GW_SUCCESS_BIT, 0, 0, ST_GwRspMaxVolumeBody{'0', 0, 5000.0, s.hands}));
    ASSERT_NE(a.marginRatios, nullptr);
    // Later answers for the same contract change the entry in place and do not append another.
    ASSERT_EQ(a.marginRatios->GetSize(), 1);
    EXPECT_DOUBLE_EQ((*a.marginRatios)[0].ratio, s.ratio) << s.available;
  }
  // A market byte outside the futures markets names no contract.
  Feed(Reply(GW_RSP_MAX_VOLUME | GW_SUCCESS_BIT, 0, 0, ST_GwRspMaxVolumeBody{'A', 0, 5000.0, 9}));
  EXPECT_EQ(+a.quickOpenable[0], 0);  // as the answer with no hands left it
  g_pQhCodes = savedCodes;
  g_pQhContracts = savedContracts;
  g_nQhCodes = 0;
  g_futVarities = savedVarieties;
}

}  // namespace
