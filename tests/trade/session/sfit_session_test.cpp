/*
 * Runs session objects against a simulated CTP front inside the test process and checks what
 * reaches the book, the message ring and the posted codes. A test sets options_, starts the front,
 * opens a session on the front's port, then pumps: the pump stands in for the panel's timer and
 * returns once a condition on the book or the front holds. Orders travel from the store through
 * the desk and the session to the front, and their returns come back into the same store. Exchange
 * states, the trade ini path, the CTP settings and the proxy settings are process-wide, so tests
 * share them.
 */
#include "trade/session/sfit_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/app_paths.h"
#include "core/messages.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/profile.h"
#include "platform/ctp/ctp_wire.h"
#include "platform/ctp/flow_files.h"
#include "platform/net/proxy_handshake.h"
#include "sim/ctp_front.h"
#include "tests/support/temp_dir.h"
#include "trade/session/exchange_status.h"
#include "trade/session/order_desk.h"
#include "trade/session/sfit_book.h"

namespace {

// The simulator's instruments, each with multiplier 10.
bool SimContract(char exchange, const char* instrument, SfitContract* out) {
  static const struct {
    char exchange;
    const char* instrument;
  } kKnown[] = {{'0', "cu2601"}, {'1', "m2605"}, {'2', "SR601"}, {'3', "sc2602"}, {'5', "IF2601"}};
  for (const auto& k : kKnown) {
    if (k.exchange != exchange || std::strcmp(k.instrument, instrument) != 0) continue;
    *out = {};
    out->key.market = static_cast<uint8_t>(exchange);
    // Six bytes hold "cu2601" without its NUL, and for a five-letter code such as "m2605" they
    // take the NUL along. The record was cleared just before, so nothing from an earlier contract
    // remains behind the code.
    std::memcpy(out->key.code, instrument, 6);
    out->multiplier = 10;
    return true;
  }
  return false;
}

// The book with what the panel would do around it: the ring, the posted codes, and the user who
// confirms every statement at once.
// The store the book writes, made before it.
struct StoreHolder {
  CTradeStore store;
};

// Bases are built in the order listed and destroyed in reverse, so the store exists before
// SfitBook is given its address and is still there while SfitBook is taken down. Listing SfitBook
// first would break both.
class RecordingBook : public StoreHolder, public SfitBook, public OrderDeskListener {
 public:
  RecordingBook() : SfitBook(&store, &SimContract) {
    // Both hooks take the mutex because the session may call them while the test thread is reading
    // the ring or the posted codes.
    addMessage = [this](const std::string& text, int type) {
      std::lock_guard lock(mutex_);
      ring_.push_back({text, type});
    };
    post = [this](WPARAM code, LPARAM l) {
      std::lock_guard lock(mutex_);
      posted_.push_back({code, l});
    };
  }
  void OnSfitStatement(uint8_t, const char*, std::string text) override {
    {
      // The lock covers the append alone. confirm sends requests on the sessions, and if one of
      // those reported back through addMessage or post while the lock was held, the thread would
      // wait for itself, since std::mutex is not recursive.
      std::lock_guard lock(mutex_);
      statements_.push_back(std::move(text));
    }
    if (confirm) confirm();
  }
  // Searches everything collected since the fixture was made. The ring is not emptied between
  // steps, so a text that was found once is found from then on.
  bool RingHas(const std::string& part) {
    std::lock_guard lock(mutex_);
    for (const auto& m : ring_)
      if (m.first.find(part) != std::string::npos) return true;
    return false;
  }
  int PostedCount(WPARAM code) {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& p : posted_) n += p.first == code;
    return n;
  }
  // Hands out a copy, so the caller can compare and index the statements without holding the lock.
  std::vector<std::string> Statements() {
    std::lock_guard lock(mutex_);
    return statements_;
  }
  std::function<void()> confirm;
  // The order desk's texts go to the ring like the session's.
  void AddOrderMessage(const std::string& text, uint8_t type) override { addMessage(text, type); }
  // Send reads this right after a failed order to learn the reason. An empty ring gives an empty
  // string.
  std::string LastText() {
    std::lock_guard lock(mutex_);
    return ring_.empty() ? std::string() : ring_.back().first;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, int>> ring_;
  std::vector<std::pair<WPARAM, LPARAM>> posted_;
  std::vector<std::string> statements_;
};

class SfitSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<TempDir>("shuohe_sfit_");
    // Points the process-wide ini path into this test's own folder, so days written by one test
    // are not found by the next.
    g_strTradeIni = dir_->File("DiDerav.ini").c_str();
    options_.limits.loginTimeoutMs = 10000;
    CtpApiSettings s;
    // A high query rate and short reconnect times keep the tests quick. The settings are global,
    // so they are put in place before a session is opened.
    s.queriesPerSecond = 1000;
    s.reconnectDelayMs = 50;
    s.connectTimeoutMs = 2000;
    s.flowSaveMs = 0;
    SetCtpApiSettings(s);
  }
  void TearDown() override {
    // The sessions go first: they hold the book's address and a link to the front. Were the front
    // closed before them, they would see a disconnect and start reconnecting in the middle of the
    // teardown.
    sessions_.clear();
    front_.reset();
  }
  void StartFront() {
    // Port 0 lets the system pick a free port, which Open reads back through Port(), so the front
    // has to be started before a session is opened. A failed ASSERT in here leaves only this
    // helper, not the calling test.
    front_ = std::make_unique<sim::SimCtpFront>(options_);
    ASSERT_TRUE(front_->Start(0));
  }
  // A session of the simulator's account `index` with the book and its account record.
  CSfitSession* Open(size_t index, const char* password = nullptr, const char* authCode = nullptr,
                     uint32_t rememberedRef = 0, int32_t rememberedDay = 0) {
    const sim::CtpAccount& a = options_.accounts[index];
    ST_TradeAccount record;
    record.broker = 0;
    // The account id is the index plus one: Open(0) makes account 1 and Open(1) account 2. Buy and
    // the flow folder test count on these ids.
    record.accountId = static_cast<uint16_t>(index + 1);
    record.slot = static_cast<uint16_t>(index);
    std::strncpy(record.userId, a.userId.c_str(), sizeof record.userId - 1);
    record.brokerType = BROKER_CTP;
    book_.AddAccount(record);
    SfitAccountBlock block;
    block.brokerId = a.brokerId;
    block.userId = a.userId;
    // A null password or authCode means the simulator account's own, so a test passes one only to
    // have it refused.
    block.password = password ? password : a.password;
    block.broker = 0;
    block.accountId = record.accountId;
    block.rememberedOrderRef = rememberedRef;
    block.rememberedTradingDay = rememberedDay;
    SfitSessionSetup setup;
    setup.fronts = {"tcp://127.0.0.1:" + std::to_string(front_->Port())};
    setup.authCode = authCode ? authCode : a.authCode;
    setup.flowRoot = dir_->Path().string();
    // The forget time of 2000 ms and the retry bound of 500 ms both lie well inside Pump's 10 s
    // limit, so a test can wait for a query to be given up and asked again.
    setup.timings.gapMs = 20;
    setup.timings.forgetMs = 2000;
    setup.timings.retryBoundMs = 500;
    sessions_.push_back(std::make_unique<CSfitSession>(block, setup, &book_));
    CSfitSession* s = sessions_.back().get();
    {
      // Send finds the account by this session pointer, so the pointer must be in the record
      // before the first order. The store's account lock guards the write.
      CSingleLock lock(&book_.store.m_mutexAccount, TRUE);
      book_.store.m_arrAccount[book_.AccountCount() - 1].session = s;
    }
    book_.confirm = [this] {
      // Walks sessions_ at the time of the call, so a statement for one session sends the
      // confirmation on all sessions open by then.
      for (auto& session : sessions_) session->Spi()->SendSettlementInfoConfirm();
    };
    return s;
  }
  // Runs the panel's timer every 5 ms until done holds; false after 10 s.
  bool Pump(const std::function<bool()>& done) {
    // The condition is tested before the timer runs, so one that already holds returns true at
    // once with no timer step. After a timeout the result is false and the caller decides whether
    // to stop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // Nothing else in these tests plays the timer: without this step queries waiting for their
      // turn would stay queued, and without the next one failed orders would not be worked off in
      // the book.
      for (auto& s : sessions_) s->Spi()->RunRequestQueue();
      book_.ApplyOrderFailures();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  bool Ready(CSfitSession* s) {
    // All three parts are needed. Between two queries nothing is outstanding although a bit is
    // still pending, and while the last query is on its way no bit is pending although its answer
    // is missing.
    return Pump([&] { return s->Spi()->OrdersReady() && !s->Spi()->HasOutstanding() && s->Spi()->PendingBits() == 0; });
  }
  // An order of the simulator's second account, the one without positions.
  ST_WtOrder Buy(const char* instrument, double price, int qty) {
    // Slot 1 and account id 2 are the values Open(1) writes into its account record. The flags are
    // left at their default, and tests that sell or close set them afterwards.
    ST_WtOrder o;
    o.slot = 1;
    o.accountId = 2;
    o.exchange = '0';
    ctp::PutField(o.instrument, instrument);
    o.price = price;
    o.qty = qty;
    o.status = WT_ST_SENT;
    return o;
  }
  // The order as the panel sends it: appended to the store, then sent by the desk. Its index, or
  // -1 when it failed (*why then holds the "报单失败" line).
  int Send(CSfitSession* s, ST_WtOrder o, std::string* why) {
    CTradeStore& store = book_.store;
    // The account lock is taken before the order lock, here and at the cancels in the tests below.
    // Keep that order: two threads taking the pair in opposite orders can block each other for
    // good.
    CSingleLock accounts(&store.m_mutexAccount, TRUE);
    CSingleLock orders(&store.m_mutexOrder, TRUE);
    ST_TradeAccount* account = nullptr;
    for (int i = 0; i < store.m_arrAccount.GetSize(); ++i)
      if (store.m_arrAccount[i].session == s) account = &store.m_arrAccount[i];
    if (account == nullptr) return -1;
    ST_WtOrder* added = desk_.AddPendingOrder();
    *added = o;
    // The new order is the last in the array. With two orders already there, the index is 2 and
    // the size 3. If the desk fails the order and takes it out, the size falls back to 2, which is
    // no longer above the index, and Send returns -1.
    const int index = store.m_arrOrder.GetSize() - 1;
    desk_.SendOrder(*added, *account);
    if (store.m_arrOrder.GetSize() > index) return index;
    *why = book_.LastText();
    return -1;
  }
  int RecordsOfRef(int32_t ref) {
    // Zero means the order was taken out again, one is the normal case, and two would mean that a
    // return was stored as a second order instead of updating the first.
    int n = 0;
    for (const ST_WtOrder& o : book_.Orders()) n += o.orderRef == ref;
    return n;
  }

  // The front receives the options when it is constructed, so a test changes them before
  // StartFront. Members are destroyed from the bottom up: sessions_ comes last in the list because
  // the sessions use the book, and desk_ follows book_ because it keeps its address.
  sim::CtpFrontOptions options_;
  std::unique_ptr<sim::SimCtpFront> front_;
  std::unique_ptr<TempDir> dir_;
  RecordingBook book_;
  COrderDesk desk_{&book_.store, &book_};
  std::vector<std::unique_ptr<CSfitSession>> sessions_;
};

TEST_F(SfitSessionTest, LoginConfirmsTheStatementAndMergesThePositions) {
  StartFront();
  CSfitSession* s = Open(0);
  ASSERT_TRUE(Ready(s));
  EXPECT_EQ(front_->AuthAttempts(), 1);
  EXPECT_EQ(front_->Confirms(), 1);
  ASSERT_EQ(book_.Statements().size(), 1u);
  EXPECT_EQ(book_.Statements()[0], front_->StatementOf("100001"));
  EXPECT_TRUE(s->Spi()->IsConfirmed());
  EXPECT_EQ(s->Spi()->TradingDay(), options_.tradingDay);
  EXPECT_EQ(book_.PostedCount(TN_LOGIN_POSITIONS_DONE), 1);
  // The front reports cu2601 as an older record of 3 and a today record of 2.
  const auto positions = book_.Positions();
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_STREQ(positions[0].instrument, "cu2601");
  // The two cu2601 records become one: 3 + 2 = 5 hands, with the 2 of today also counted apart.
  // The unary plus makes a plain value of the field, since gtest takes its arguments by reference
  // and would print a small integer type as a character.
  EXPECT_EQ(+positions[0].longQty, 5);
  EXPECT_EQ(+positions[0].longToday, 2);
  EXPECT_EQ(+positions[1].shortQty, 1);
  EXPECT_EQ(+book_.AccountAt(0).state, ACC_STATE_CTP_LOGGED_IN);
  EXPECT_EQ(+book_.AccountAt(0).exchangeMarks[0], '0');
}

TEST_F(SfitSessionTest, StatementRecordsWithoutTheirNulJoinWhole) {
  // A piece of 501 bytes fills the content field of a CTP settlement record to its last byte and
  // leaves no room for a NUL. Joining the pieces as C strings would read past the field.
  options_.statementChunk = 501;
  StartFront();
  CSfitSession* s = Open(1);
  ASSERT_TRUE(Ready(s));
  ASSERT_EQ(book_.Statements().size(), 1u);
  EXPECT_EQ(book_.Statements()[0], front_->StatementOf("100002"));
}

TEST_F(SfitSessionTest, ConfirmedDayOfAccountDateSkipsTheStatement) {
  StartFront();
  // The ini already names the front's trading day as confirmed, and it must do so before the
  // session logs in. Only showing the statement is skipped: the confirmation still goes to the
  // front once.
  WritePrivateProfileString("AccountDate", "Js100002_0", std::to_string(options_.tradingDay).c_str(), g_strTradeIni,
                            ProfileCreate::Allow);
  CSfitSession* s = Open(1);
  ASSERT_TRUE(Ready(s));
  EXPECT_TRUE(book_.Statements().empty());
  EXPECT_EQ(front_->Confirms(), 1);
}

TEST_F(SfitSessionTest, ReconnectAuthenticatesAndLogsInAfresh) {
  StartFront();
  CSfitSession* s = Open(0);
  ASSERT_TRUE(Ready(s));
  const int32_t session = s->Spi()->SessionId();
  front_->DropClients();
  // Waits for the reconnect text first, because right after the drop the session may still look
  // ready from its old login. Calling Ready alone could pass before the link is seen to be gone.
  ASSERT_TRUE(Pump([&] { return book_.RingHas("100001 交易登录（重连）成功"); }));
  EXPECT_EQ(book_.PostedCount(TN_DISCONNECTED), 1);
  EXPECT_EQ(front_->AuthAttempts(), 2);
  EXPECT_EQ(front_->Logins(), 2);
  EXPECT_NE(s->Spi()->SessionId(), session);
  // A re-login keeps the day's statement confirmed.
  ASSERT_TRUE(Ready(s));
  EXPECT_EQ(front_->Confirms(), 1);
  EXPECT_EQ(book_.Statements().size(), 1u);
}

TEST_F(SfitSessionTest, RefusedLoginIsNotRetriedOnReconnect) {
  struct Case {
    const char* name;
    const char* password;
    const char* authCode;
    int auths;
  } cases[] = {{"authentication", nullptr, "WRONGCODE", 1}, {"password", "bad", nullptr, 1}};
  for (const Case& c : cases) {
    StartFront();
    CSfitSession* s = Open(0, c.password, c.authCode);
    ASSERT_TRUE(Pump([&] { return book_.PostedCount(TN_LOGIN_FAILED) == 1; })) << c.name;
    EXPECT_TRUE(book_.RingHas("交易登录失败")) << c.name;
    const int connections = front_->Connections();
    front_->DropClients();
    // One connection more than before the drop proves that the session is back on a new link, so
    // the counts below are read after the reconnect and not before it.
    ASSERT_TRUE(Pump([&] { return front_->Connections() > connections; })) << c.name;
    // Give the new link time to send what it would send.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(front_->AuthAttempts(), c.auths) << c.name;
    // A login is sent only after an accepted authentication, so the wrong code gives 0 login
    // attempts and the wrong password gives 1. The front is made anew for each case, which starts
    // its counters at zero.
    EXPECT_EQ(front_->LoginAttempts(), c.authCode ? 0 : 1) << c.name;
    EXPECT_FALSE(s->Spi()->OrdersReady()) << c.name;
    sessions_.clear();
    front_.reset();
  }
}

TEST_F(SfitSessionTest, RememberedOrderRefOfTheSameDayIsPassedBy100) {
  StartFront();
  CSfitSession* s = Open(1, nullptr, nullptr, 500, options_.tradingDay);
  ASSERT_TRUE(Ready(s));
  // 500 + 100 = 600. The margin keeps clear of references that were used after the last one was
  // remembered, and it applies because the remembered day is the front's trading day.
  EXPECT_EQ(s->Spi()->NextOrderRef(), 600u);
}

TEST_F(SfitSessionTest, NewOrdersWaitForTheOrdersAndTradesOfTheLogin) {
  StartFront();
  CSfitSession* s = Open(1);
  ASSERT_TRUE(Pump([&] { return s->Spi()->PositionsReceived(); }));
  front_->Faults().withhold = true;
  std::string why;
  // Something is outstanding while the orders bit is already cleared: the orders query has left
  // the queue and its answer is being held back. In this state the session must not take a new
  // order.
  ASSERT_TRUE(Pump([&] { return s->Spi()->HasOutstanding() && (s->Spi()->PendingBits() & SFIT_Q_ORDERS) == 0; }));
  EXPECT_LT(Send(s, Buy("cu2601", 72010, 1), &why), 0);
  EXPECT_NE(why.find("报单失败"), std::string::npos);
  EXPECT_NE(why.find("正在核对委托和成交"), std::string::npos);
  // The refusal came from this side, before anything was sent, so the front has not seen an order.
  EXPECT_EQ(front_->OrdersOf("100002"), 0);
  front_->Faults().withhold = false;
  // The withheld query is forgotten and asked again.
  s->Spi()->SendQryOrder();
  ASSERT_TRUE(Ready(s));
  EXPECT_GE(Send(s, Buy("cu2601", 72010, 1), &why), 0);
  ASSERT_TRUE(Pump([&] { return front_->OrdersOf("100002") == 1; }));
}

TEST_F(SfitSessionTest, DropBetweenInsertAndAnswerLeavesOneOrderAndOneRecord) {
  StartFront();
  CSfitSession* s = Open(1);
  ASSERT_TRUE(Ready(s));
  front_->Faults().dropOnInsert = true;
  std::string why;
  const int index = Send(s, Buy("cu2601", 70000, 1), &why);
  ASSERT_GE(index, 0);
  // The reference is given while the order is being sent, so it is read from the stored record and
  // not from the order the test passed in.
  const ST_WtOrder o = book_.Orders()[static_cast<size_t>(index)];
  ASSERT_TRUE(Pump([&] { return book_.PostedCount(TN_DISCONNECTED) == 1; }));
  front_->Faults().dropOnInsert = false;
  ASSERT_TRUE(Pump([&] { return book_.RingHas("交易登录（重连）成功"); }));
  ASSERT_TRUE(Ready(s));
  EXPECT_EQ(front_->OrdersOf("100002"), 1);
  EXPECT_EQ(RecordsOfRef(o.orderRef), 1);
  for (const ST_WtOrder& r : book_.Orders())
    if (r.orderRef == o.orderRef) {
      // A buy at 70000 lies below the ask and rests. After the new login the queried order has to
      // find the existing record by its reference and move it to queued, and not add another
      // record.
      EXPECT_EQ(+r.status, WT_ST_QUEUED);
    }
}

TEST_F(SfitSessionTest, DuplicatedAndReorderedPushesKeepOneFillAndStatesForward) {
  StartFront();
  CSfitSession* s = Open(1);
  ASSERT_TRUE(Ready(s));
  front_->Faults().duplicate = true;
  front_->Faults().reorder = true;
  ST_WtOrder o = Buy("cu2601", 72010, 2);
  std::string why;
  ASSERT_GE(Send(s, o, &why), 0);
  ASSERT_TRUE(Pump([&] { return !book_.Trades().empty(); }));
  ASSERT_TRUE(Pump([&] {
    // The fill and the order's final state come as separate pushes, and with reorder on either may
    // arrive first. Both are awaited before the link is dropped.
    for (const ST_WtOrder& r : book_.Orders())
      if (r.status == WT_ST_FILLED) return true;
    return false;
  }));
  // The queried orders and trades of a new login repeat them all once more.
  front_->DropClients();
  ASSERT_TRUE(Pump([&] { return book_.RingHas("交易登录（重连）成功"); }));
  ASSERT_TRUE(Ready(s));
  EXPECT_EQ(book_.Trades().size(), 1u);
  ASSERT_EQ(book_.Orders().size(), 1u);
  EXPECT_EQ(+book_.Orders()[0].status, WT_ST_FILLED);
  // Two hands were bought in one fill. Counting the repeated push again would give 4, and a late
  // queued push must not pull the state back from filled.
  EXPECT_EQ(+book_.Orders()[0].filledQty, 2);
}

TEST_F(SfitSessionTest, EachAccountKeepsItsOwnFlowFolderAndResumePoint) {
  StartFront();
  CSfitSession* a = Open(0);
  CSfitSession* b = Open(1);
  ASSERT_TRUE(Ready(a));
  ASSERT_TRUE(Ready(b));
  EXPECT_NE(a->FlowFolder(), b->FlowFolder());
  std::string why;
  ASSERT_GE(Send(b, Buy("cu2601", 70000, 1), &why), 0);
  // NextOrderRef minus one is the reference just sent. Waiting for queued makes sure the order's
  // returns have reached this account's private flow before the session is closed.
  ASSERT_TRUE(Pump([&] { return RecordsOfRef(static_cast<int32_t>(b->Spi()->NextOrderRef()) - 1) == 1 &&
                                book_.Orders().back().status == WT_ST_QUEUED; }));
  // The sessions are closed before the files are read, so no session is still writing its resume
  // point.
  sessions_.clear();
  std::string damaged;
  const ctp::FlowPoint first = ctp::ReadFlowPoint(SfitFlowFolder(dir_->Path().c_str(), 1), &damaged);
  const ctp::FlowPoint second = ctp::ReadFlowPoint(SfitFlowFolder(dir_->Path().c_str(), 2), &damaged);
  EXPECT_EQ(first.tradingDay, options_.tradingDay);
  EXPECT_EQ(second.tradingDay, options_.tradingDay);
  EXPECT_EQ(first.lastPrivate, front_->PrivateFlowLength("100001"));
  EXPECT_EQ(second.lastPrivate, front_->PrivateFlowLength("100002"));
  // Only the second account sent an order, so its private flow is longer. Equal numbers would
  // suggest that both accounts used one folder.
  EXPECT_GT(second.lastPrivate, first.lastPrivate);
}

TEST(SfitFrontAddresses, SocksSuffixRidesOnEveryFrontAndHttpIsSkipped) {
  const int32_t type = g_nProxyType;
  // The proxy settings are global, so the type is kept and put back at the end. The "@" in the
  // password is expected to go into the address as it stands, without escaping.
  g_nProxyType = PROXY_SOCKS5;
  g_strProxyUser = "u";
  g_strProxyPwd = "p@ss";
  g_strProxyHost = "127.0.0.1";
  g_nProxyPort = 1080;
  EXPECT_EQ(SfitFrontAddresses({"tcp://a:1", "tcp://b:2"}),
            (std::vector<std::string>{"tcp://a:1 sock5://u:p@ss@127.0.0.1:1080", "tcp://b:2 sock5://u:p@ss@127.0.0.1:1080"}));
  g_nProxyType = PROXY_HTTP11;
  EXPECT_EQ(SfitFrontAddresses({"tcp://a:1"}), std::vector<std::string>{"tcp://a:1"});
  g_nProxyType = type;
  g_strProxyPwd = "";
}

}  // namespace

namespace {

// The orders of one account go out and come back over the CTP peer, the same table as the
// gateway's: fills, parts, market orders per exchange, every refusal, closes of today's hands on
// SHFE and DCE, and a cancel; and what only CTP orders carry, fill-and-kill and fill-or-kill.
TEST_F(SfitSessionTest, OrdersComeBackFilledPartFilledRefusedOrCancelled) {
  // The state is set for all exchanges before the orders go out. The array is global, so the test
  // zeroes it again at its end.
  for (int x = 0; x < EXCHANGE_COUNT; ++x) g_abExchangeState[x] = 8;
  StartFront();
  sim::GatewayQuote thin = sim::DefaultGatewayQuotes()[1];  // m2605, 3 hands on the ask
  thin.askVolume = 3;
  sim::GatewayQuote thinSugar = sim::DefaultGatewayQuotes()[2];  // SR601, 2 hands on the ask
  thinSugar.askVolume = 2;
  front_->SetQuotes({thin, thinSugar});
  CSfitSession* s = Open(1);
  ASSERT_TRUE(Ready(s));
  // The rows share one account and build on each other, so their order matters. The first buys 2
  // cu2601, of which a later row closes one as today's. The m2605 row fills 3 of 5, and two later
  // rows close one each. Fill-and-kill leaves 2 SR601, which is why closing 3 of them is refused.
  const struct {
    const char* name;
    char exchange;
    const char* instrument;
    uint8_t flags;
    double price;
    int qty;
    char status;  // 0: refused, the order is gone and the ring says why
    int filled;
    const char* told;
    uint8_t timeCondition = WT_TC_DAY;
  } cases[] = {
      {"a crossing buy fills", '0', "cu2601", 0, 72010, 2, WT_ST_FILLED, 2, ""},
      {"fill-or-kill beyond the ask is cancelled whole", '2', "SR601", 0, 5501, 4, WT_ST_CANCELLED, 0, "", WT_TC_FOK},
      {"fill-and-kill takes the ask, the rest is cancelled", '2', "SR601", 0, 5501, 4, WT_ST_CANCELLED, 2, "", WT_TC_FAK},
      {"more than the ask holds fills in part", '1', "m2605", 0, 2801, 5, WT_ST_PART_FILLED, 3, ""},
      {"price 0 on DCE fills at the bid", '1', "m2605", WT_SELL | WT_CLOSE, 0, 1, WT_ST_FILLED, 1, ""},
      {"price 0 on SHFE is refused", '0', "cu2601", WT_SELL | WT_CLOSE, 0, 1, 0, 0, "不支持市价"},
      {"off the tick", '0', "cu2601", 0, 72005, 1, 0, 0, "最小变动价位"},
      {"beyond the limits", '0', "cu2601", 0, 90000, 1, 0, 0, "涨跌停板"},
      {"closing more than is held", '2', "SR601", WT_SELL | WT_CLOSE, 5500, 3, 0, 0, "可平仓位不足"},
      {"funds short", '5', "IF2601", 0, 3800.2, 1000, 0, 0, "可用资金不足"},
      {"close-today on SHFE takes today's hands", '0', "cu2601", WT_SELL | WT_CLOSE_TODAY, 72000, 1, WT_ST_FILLED, 1, ""},
      {"close-today on DCE goes as a close", '1', "m2605", WT_SELL | WT_CLOSE_TODAY, 2800, 1, WT_ST_FILLED, 1, ""},
      {"a buy below the ask rests", '0', "cu2601", 0, 71000, 1, WT_ST_QUEUED, 0, ""},
  };
  int resting = -1;
  for (const auto& c : cases) {
    ST_WtOrder o = Buy(c.instrument, c.price, c.qty);
    o.exchange = c.exchange;
    o.flags = c.flags;
    o.timeCondition = c.timeCondition;
    std::string why;
    const int index = Send(s, o, &why);
    ASSERT_GE(index, 0) << c.name << ": " << why;
    const int32_t ref = book_.Orders()[static_cast<size_t>(index)].orderRef;
    if (c.status == 0) {
      // These orders pass the desk and are refused afterwards by the front. Send has therefore
      // returned an index, and the test waits until the record with that reference is gone.
      EXPECT_TRUE(Pump([&] { return RecordsOfRef(ref) == 0; })) << c.name;
      EXPECT_TRUE(book_.RingHas(c.told)) << c.name;
      continue;
    }
    EXPECT_TRUE(Pump([&] {
      for (const ST_WtOrder& r : book_.Orders())
        if (r.orderRef == ref) return r.status == c.status && r.filledQty == c.filled;
      return false;
    })) << c.name;
    if (c.exchange == '1' && (c.flags & WT_CLOSE_TODAY)) {
      for (const ST_WtOrder& r : book_.Orders()) {
        if (r.orderRef != ref) continue;
        // The order was sent as close-today and its record must now carry the plain close bit
        // alone. The mask leaves the sell bit out of the comparison.
        EXPECT_EQ(r.flags & (WT_CLOSE | WT_CLOSE_TODAY), WT_CLOSE) << c.name;
      }
    }
    // Keeps the index of the last row that was not refused. The cancel below needs a resting
    // order, so the resting buy must remain the last row of the table.
    resting = index;
  }
  // One trade each for the crossing buy, the fill-and-kill, the part fill, the market close on DCE
  // and the two close-today rows: six. Refused, resting and wholly cancelled orders add none.
  EXPECT_EQ(book_.Trades().size(), 6u);
  ST_WtOrder rest = book_.Orders()[static_cast<size_t>(resting)];
  {
    CSingleLock accounts(&book_.store.m_mutexAccount, TRUE);
    CSingleLock orders(&book_.store.m_mutexOrder, TRUE);
    desk_.CancelOrder(book_.store.m_arrOrder[resting], true);
  }
  EXPECT_TRUE(Pump([&] {
    for (const ST_WtOrder& r : book_.Orders())
      if (r.orderRef == rest.orderRef) return r.status == WT_ST_CANCELLED;
    return false;
  }));
  std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
}

}  // namespace

namespace {

// With a state folder the front keeps each account's day across its restarts: the session that
// comes back is answered the same orders and fills, its flow goes on where it was, and a resting
// order can still be cancelled. A damaged file, or one of another day, is refused and the day
// starts afresh.
TEST_F(SfitSessionTest, TheDayComesBackWholeAfterTheFrontRestartsAndADamagedFileIsRefused) {
  for (int x = 0; x < EXCHANGE_COUNT; ++x) g_abExchangeState[x] = 8;
  TempDir state("ctp_state_");
  // Set before StartFront, since the front takes its options when it is made. The second front and
  // the damaged ones further down are given the same folder.
  options_.stateDir = state.Path().string();
  StartFront();
  CSfitSession* s = Open(1);
  ASSERT_TRUE(Ready(s));
  std::string why;
  ASSERT_EQ(Send(s, Buy("cu2601", 72010, 2), &why), 0) << why;
  ASSERT_EQ(Send(s, Buy("cu2601", 71000, 1), &why), 1) << why;
  ASSERT_TRUE(Pump([&] {
    const auto orders = book_.Orders();
    return book_.Trades().size() == 1 && orders.size() == 2 && orders[0].status == WT_ST_FILLED &&
           orders[1].status == WT_ST_QUEUED;
  }));
  const std::vector<ST_WtOrder> before = book_.Orders();
  const ST_CjTrade fill = book_.Trades()[0];
  const int flow = front_->PrivateFlowLength("100002");
  // Port and path are read while the front still exists. The second front must listen on the same
  // port, because the session reconnects to the address it was given in Open.
  const uint16_t port = front_->Port();
  const std::string path = front_->StatePath();
  front_.reset();
  std::string image;
  ASSERT_TRUE(ReadWholeFile(path, image));
  {
    CSingleLock trades(&book_.store.m_mutexTrade, TRUE);
    CSingleLock orders(&book_.store.m_mutexOrder, TRUE);
    // Emptying the store makes sure that what is compared later came from the restarted front and
    // is not left over. The indexes are rebuilt because the orders and trades they pointed to are
    // gone.
    book_.store.m_arrOrder.RemoveAll();
    book_.store.m_arrTrade.RemoveAll();
    book_.store.RebuildCtpIndexes();
  }
  front_ = std::make_unique<sim::SimCtpFront>(options_);
  ASSERT_TRUE(front_->Start(port));
  EXPECT_EQ(front_->OrdersOf("100002"), 2);
  // Checked right after the start: orders and flow length come from the state file. With a shorter
  // flow the session's resume point would lie beyond the front's end.
  EXPECT_EQ(front_->PrivateFlowLength("100002"), flow);
  ASSERT_TRUE(Pump([&] { return book_.RingHas("交易登录（重连）成功"); }));
  ASSERT_TRUE(Ready(s));
  ASSERT_TRUE(Pump([&] { return book_.Orders().size() == 2 && book_.Trades().size() == 1; }));
  const std::vector<ST_WtOrder> after = book_.Orders();
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(+after[i].orderNo, +before[i].orderNo) << i;
    EXPECT_EQ(+after[i].sysOrderNo, +before[i].sysOrderNo) << i;
    EXPECT_EQ(+after[i].status, +before[i].status) << i;
    EXPECT_EQ(+after[i].filledQty, +before[i].filledQty) << i;
  }
  EXPECT_EQ(+book_.Trades()[0].tradeNo, +fill.tradeNo);
  {
    CSingleLock accounts(&book_.store.m_mutexAccount, TRUE);
    CSingleLock orders(&book_.store.m_mutexOrder, TRUE);
    desk_.CancelOrder(book_.store.m_arrOrder[1], true);
  }
  EXPECT_TRUE(Pump([&] { return book_.Orders()[1].status == WT_ST_CANCELLED; }));
  // New fills and orders take numbers the day has not used.
  ASSERT_EQ(Send(s, Buy("cu2601", 72010, 1), &why), 2) << why;
  ASSERT_TRUE(Pump([&] { return book_.Trades().size() == 2; }));
  // A number used earlier in the day could be taken for a repeat of the old fill and be dropped by
  // the book.
  EXPECT_GT(+book_.Trades()[1].tradeNo, +fill.tradeNo);
  EXPECT_GT(+book_.Orders()[2].sysOrderNo, +before[1].sysOrderNo);
  sessions_.clear();
  front_.reset();

  // Each entry spoils a fresh copy of the image in one way, so the damages do not add up. The byte
  // offsets 0, 8 and 28 follow the layout of the state file and have to move with it.
  const struct {
    const char* name;
    std::function<void(std::string&)> damage;
  } damages[] = {
      {"cut in half", [](std::string& b) { b.resize(b.size() / 2); }},
      {"cut by one byte", [](std::string& b) { b.pop_back(); }},
      {"one byte more", [](std::string& b) { b.push_back('\0'); }},
      {"another mark", [](std::string& b) { b[0] ^= 0x20; }},
      {"another day", [](std::string& b) { b[8] ^= 1; }},
      {"a flow claiming more than the file holds", [](std::string& b) { std::memset(&b[28], 0xFF, 4); }},
  };
  for (const auto& d : damages) {
    std::string bytes = image;
    d.damage(bytes);
    ASSERT_TRUE(WriteFileAtomic(path, bytes.data(), bytes.size()));
    sim::SimCtpFront damaged(options_);
    ASSERT_TRUE(damaged.Start(0)) << d.name;
    // The undamaged image held two orders. Zero orders and an empty flow show that the file is
    // refused as a whole and not read up to the damaged place.
    EXPECT_EQ(damaged.OrdersOf("100002"), 0) << d.name;
    EXPECT_EQ(damaged.PrivateFlowLength("100002"), 0) << d.name;
  }
  std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
}

}  // namespace

namespace {

// What a CTP fill brings about goes out over the front once: a close flagged to reverse opens the
// same hands the same way when it is done, however often the front repeats its returns.
TEST_F(SfitSessionTest, AFilledCloseFlaggedReverseOpensOnceOverTheFront) {
  for (int x = 0; x < EXCHANGE_COUNT; ++x) g_abExchangeState[x] = 8;
  StartFront();
  // The book sends the follow-up order through this desk, so it is set before the close goes out.
  book_.SetOrderDesk(&desk_);
  CSfitSession* s = Open(1);
  ASSERT_TRUE(Ready(s));
  std::string why;
  ASSERT_EQ(Send(s, Buy("m2605", 2801, 2), &why), 0) << why;
  ASSERT_TRUE(Pump([&] { return book_.Trades().size() == 1; }));
  front_->Faults().duplicate = true;
  ST_WtOrder close = Buy("m2605", 2790, 2);
  close.exchange = '1';
  close.flags = WT_SELL | WT_CLOSE;
  close.originState = WT_FOLLOWUP_REVERSE;
  ASSERT_EQ(Send(s, close, &why), 1) << why;
  // Three orders and three trades: the opening buy, the close, and the sale that the reverse flag
  // brings about.
  ASSERT_TRUE(Pump([&] { return book_.Trades().size() == 3 && front_->OrdersOf("100002") == 3; }));
  ASSERT_TRUE(Pump([&] { return book_.Orders().size() == 3 && book_.Orders()[2].status == WT_ST_FILLED; }));
  // Leaves time for repeated returns of the close to arrive. A second follow-up would show as a
  // fourth order at the front.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Pump([] { return true; });
  EXPECT_EQ(front_->OrdersOf("100002"), 3);
  const std::vector<ST_WtOrder> orders = book_.Orders();
  ASSERT_EQ(orders.size(), 3u);
  // The flags are the sell bit alone, with no close bit: the follow-up opens a short position of
  // the 2 hands that were closed.
  EXPECT_EQ(+orders[2].flags, WT_SELL);
  EXPECT_EQ(+orders[2].qty, 2);
  EXPECT_EQ(+orders[1].followUp, 2);
  std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
}

}  // namespace

namespace {

// Frames of that type among everything the front received.
int FramesOfType(const std::string& received, uint16_t type) {
  int n = 0;
  // A frame starts with a 4-byte length that does not count itself, followed by the 2-byte type. A
  // length of 20 therefore puts the next frame 24 bytes on. The loop stops when less than a full
  // frame head is left.
  for (size_t at = 0; at + ctp::kFrameHead <= received.size();) {
    uint32_t length = 0;
    uint16_t t = 0;
    std::memcpy(&length, received.data() + at, sizeof length);
    std::memcpy(&t, received.data() + at + 4, sizeof t);
    n += t == type;
    at += 4 + length;
  }
  return n;
}

// A market order has no price to freeze margin at: its return asks the front for the funds again
// rather than leaving them as they stood.
TEST_F(SfitSessionTest, AMarketOrdersReturnAsksTheFundsAgain) {
  for (int x = 0; x < EXCHANGE_COUNT; ++x) g_abExchangeState[x] = 8;
  StartFront();
  CSfitSession* s = Open(1);
  ASSERT_TRUE(Ready(s));
  // The login has already asked for the funds, so the test compares with this count and not with
  // zero. Price 0 makes the order a market order.
  const int before = FramesOfType(front_->Received(), ctp::kReqQryTradingAccount);
  ST_WtOrder o = Buy("m2605", 0, 1);
  o.exchange = '1';
  std::string why;
  ASSERT_EQ(Send(s, o, &why), 0) << why;
  EXPECT_TRUE(Pump([&] { return FramesOfType(front_->Received(), ctp::kReqQryTradingAccount) > before; }));
  std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
}

}  // namespace
