/*
 * Runs a simulated CTP trading front over TCP. Each accepted connection gets a thread that sends a
 * hello, then reads, checks and dispatches frames until one of them ends the session. Login and
 * password change are SCRAM exchanges spread over several frames, with their state kept in the
 * Session; a finished login ties the session to its account's Book. Orders go to the book's
 * engine, and the resulting returns are appended to a numbered flow before they are pushed, so a
 * later subscription can replay them. m_mutex guards books, flows, verifiers and the session list,
 * while a ticker thread follows the exchanges' hours.
 */
#include "sim/ctp_front.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/afx/bytes.h"
#include "platform/afx/random.h"
#include "sim/gateway_codec.h"

namespace sim {

namespace {

using ctp::Bytes;
using ctp::PutField;

constexpr int32_t kErrEngineRefused = 31;  // the engine's other refusals (limits, tick, funds, closable)
// Salt bytes drawn at random for each account, so two accounts with the same password still get
// different verifiers.
constexpr size_t kSaltSize = 16;
// Applies to the verifiers derived at construction; a password change brings its own count in the
// client's new verifier.
constexpr uint32_t kIterations = 4096;

// Our own error numbers; 131, 140 and 141 come from the account's settings.
constexpr int32_t kErrNotLoggedIn = 1;
// Covers an unknown user or broker, a malformed first message and a failed proof.
constexpr int32_t kErrBadLogin = 3;
constexpr int32_t kErrDuplicateOrder = 22;
constexpr int32_t kErrCannotCancel = 26;
constexpr int32_t kErrBadInstrument = 16;
constexpr int32_t kErrBadVolume = 15;
constexpr int32_t kErrAuthFailed = 63;
constexpr int32_t kErrNotAuthenticated = 64;
constexpr int32_t kErrQueryRate = 90;
// Shared by the login password and the fund password, each with its own text.
constexpr int32_t kErrOldPassword = 12;
constexpr int32_t kErrAccountLocked = 45;
constexpr int32_t kErrOneTimeCode = 46;
constexpr int32_t kErrOneTimeCodeUsed = 47;
constexpr const char* kOneTimeCodeText = "动态密码错误";
constexpr const char* kOneTimeCodeUsedText = "动态密码已使用过, 请输入新的动态密码";

// An unlisted code gives an empty string rather than null, so the result can go straight into
// PutField.
const char* ExchangeName(char code) {
  switch (code) {
    case '0': return "SHFE";
    case '1': return "DCE";
    case '2': return "CZCE";
    case '5': return "CFFEX";
    case '3': return "INE";
    default: return "";
  }
}
// The position in this array is also the index into m_exchangeStatus. TickInstrumentStatus writes
// by it and OnForQuoteInsert looks up by it, so the order has to stay the same for both.
constexpr char kExchangeCodes[5] = {'0', '1', '2', '5', '3'};

// The status of an exchange at a second of the day: '0' before the auction, '1' auction,
// '2' continuous trading, '4' a break, '6' closed.
char StatusAt(char exchange, int second) {
  // Each range includes its start and excludes its end: 9:30:00 is second 34200, which is past the
  // 9:25 to 9:30 range and inside the one that starts at 9:30.
  auto in = [&](int h1, int m1, int h2, int m2) { return second >= h1 * 3600 + m1 * 60 && second < h2 * 3600 + m2 * 60; };
  // Exchange '5' opens later, has no mid-morning break and no night session, so it is settled here
  // before the hours shared by the other four.
  if (exchange == '5') {
    if (in(9, 25, 9, 30)) return '1';
    if (in(9, 30, 11, 30) || in(13, 0, 15, 0)) return '2';
    if (in(11, 30, 13, 0)) return '4';
    // The ranges above leave no gap from 9:25 to 15:00, so what is left is either before the
    // auction or after the close.
    return second < 9 * 3600 + 25 * 60 ? '0' : '6';
  }
  if (in(8, 55, 9, 0) || in(20, 55, 21, 0)) return '1';
  if (in(9, 0, 10, 15) || in(10, 30, 11, 30) || in(13, 30, 15, 0) || in(21, 0, 23, 0)) return '2';
  if (in(10, 15, 10, 30) || in(11, 30, 13, 30)) return '4';
  // The '6' covers 15:00 to 20:55 as well as 23:00 to midnight. After midnight the second count
  // starts again from 0, so the answer turns to '0'.
  return second < 8 * 3600 + 55 * 60 ? '0' : '6';
}

// The broker and investor of a record the front answers an account with.
template <class R>
void FillInvestor(const CtpAccount& a, R& r) {
  PutField(r.BrokerID, a.brokerId.c_str());
  PutField(r.InvestorID, a.userId.c_str());
}

}  // namespace

// One account's trading day: its engine plus the CTP records told to clients. Logged-in sessions
// hold a plain pointer to it, so a book must not be replaced or destroyed while sessions run.
struct SimCtpFront::Book {
  // Points into m_options.accounts, so that vector must not grow or be reordered after
  // construction.
  const CtpAccount* account = nullptr;
  std::unique_ptr<OrderBook> engine;
  // ReportEngine turns an engine order's index into an index here and Cancel goes the other way,
  // so an accepted insert appends exactly one record and none is ever erased.
  std::vector<CThostFtdcOrderField> orders;  // one per engine order, in its order
  std::vector<CThostFtdcTradeField> trades;
  std::vector<CThostFtdcExecOrderField> execOrders;
  std::vector<CThostFtdcOptionSelfCloseField> selfCloses;
  std::vector<CThostFtdcTransferSerialField> transfers;
  // Each entry is the push type and the raw record. The frame is encoded again for a replay, with
  // the sequence taken from the position, so entries must not be removed or moved.
  std::vector<std::pair<uint16_t, Bytes>> flow;  // sequence = index + 1
  // The highest OrderRef accepted so far, told to the client at login so that it can number its
  // next orders above it.
  int32_t maxOrderRef = 0;
};

// Book is defined in this source file alone, so code elsewhere reaches these two members through
// accessors. The references live as long as the book does.
std::vector<CThostFtdcTransferSerialField>& SimCtpFront::TransfersOf(Book& book) { return book.transfers; }
OrderBook& SimCtpFront::EngineOf(Book& book) { return *book.engine; }

// One connection, shared by m_sessions and its serving thread. That thread runs the login state by
// itself; book and the subscription flags are also read by threads that push, so they are set
// under m_mutex.
struct SimCtpFront::Session {
  int fd = -1;
  // Held for a whole frame, so a push from another thread cannot land in the middle of an answer.
  // Where both locks are needed, m_mutex is taken first.
  std::mutex writeMutex;
  // Once set, Write sends nothing more. The descriptor stays open until Serve closes it.
  std::atomic<bool> dropped{false};
  int32_t sessionId = 0;
  std::string authenticated;  // user id whose authentication holds
  Book* book = nullptr;       // set once logged in
  bool subscribedPrivate = false, subscribedPublic = false;
  // Present between the client's first and final message. Its absence tells OnPasswordVerifier
  // that the final message has been taken.
  std::unique_ptr<ScramServer> scram;
  // The request id of the exchange under way, for a login or a password change; the later frames
  // of the exchange must carry the same id.
  int32_t loginId = 0;
  // Kept from the first message because its one-time password is looked at after the password
  // proof, in OnClientFinal.
  CThostFtdcReqUserLoginField login{};
  // The account the exchange is about, also a pointer into m_options.accounts.
  const CtpAccount* pending = nullptr;
  bool updating = false;  // the SCRAM exchange proves the old password of an update
  // The outcome of the old password's proof, held until the frame with the new verifier arrives
  // and can be answered.
  bool updateProven = false;
  // Held back by OnClientFinal and sent once the new verifier is stored.
  std::string updateServerFinal;
  CThostFtdcUserPasswordUpdateField update{};
  // Proved its password, refused for a change the account needs: only a password update is taken.
  const CtpAccount* mustChange = nullptr;
  // Times of the queries admitted within the last second, oldest first, for the rate limit in
  // Query.
  std::deque<SimClock::time_point> queries;
};

CtpAccount OneTimeCodeAccount() {
  CtpAccount a;
  a.userId = "100004";
  a.password = "444444";
  a.name = "赵六";
  a.balance = 600000.0;
  // A list that is not empty is what switches the one-time check on: TakeOneTimeCode passes an
  // account without codes. Each code here is good for one login.
  a.oneTimeCodes = {"731562", "480917", "265043", "918374", "057286", "643109", "382750", "196428"};
  return a;
}

// Prepares a verifier, a book and a fund password for each account before any connection exists,
// so no lock is taken. m_quotes is built from m_options, which therefore has to be declared before
// it.
SimCtpFront::SimCtpFront(CtpFrontOptions options) : m_options(std::move(options)), m_quotes(m_options.quotes) {
  // Options join the other instruments in one quote table, so FindInstrument finds both kinds.
  for (const GatewayQuote& q : m_options.options) m_quotes.Set(q);
  // A chunk of 0 would keep OnQrySettlementInfo in its loop forever, and one larger than Content
  // would make its copy run past the field.
  m_options.statementChunk = std::clamp<size_t>(m_options.statementChunk, 1, sizeof(CThostFtdcSettlementInfoField::Content));
  for (const CtpAccount& a : m_options.accounts) {
    uint8_t salt[kSaltSize] = {};
    FillRandom(salt, sizeof salt);
    // Logins are checked against this verifier and not against a.password; a password change
    // replaces the entry here and leaves the account as configured.
    m_verifiers[a.userId] =
        DeriveScramVerifier(a.password, std::string_view(reinterpret_cast<const char*>(salt), sizeof salt), kIterations);
    auto book = std::make_unique<Book>();
    book->account = &a;
    // Every engine is handed the same two counters, so numbers drawn from them do not repeat
    // between accounts.
    book->engine = std::make_unique<OrderBook>(&m_quotes, a.balance, &m_nextEngineOrder, &m_nextTrade);
    for (const CtpPositionSeed& seed : a.positions) {
      const GatewayQuote* q = m_quotes.FindInstrument(seed.instrument);
      // A seed for an instrument without a quote is passed over, and the account starts without
      // that position.
      if (q == nullptr) continue;
      // '3' is the short side, the same code PositionsOf reports; any other value counts as long.
      const bool shortSide = seed.direction == '3';
      // The older and the today hands are seeded apart, the flag telling which is which, because
      // PositionsOf later reports them as separate records.
      if (seed.older > 0) book->engine->Seed(*q, shortSide, seed.older, false, seed.price);
      if (seed.today > 0) book->engine->Seed(*q, shortSide, seed.today, true, seed.price);
    }
    m_books[a.userId] = std::move(book);
    m_fundPasswords[a.userId] = a.fundPassword;
  }
  // Without a state directory m_dayFile stays null and nothing is saved or loaded. The file name
  // carries the trading day, so a new day looks for a file of its own. The callback captures this,
  // so the file object must not outlive the front.
  if (!m_options.stateDir.empty())
    m_dayFile = std::make_unique<DayStateFile>(m_options.stateDir, "ctp-" + std::to_string(m_options.tradingDay) + ".state",
                                               [this] { return DayStateImage(); });
}

SimCtpFront::~SimCtpFront() { Stop(); }

// The saved day is loaded before the listener starts, because LoadDayState replaces the books and
// a logged-in session would be left with a pointer to a destroyed one. Returns false when the
// listener cannot start, in which case no ticker runs.
bool SimCtpFront::Start(uint16_t port) {
  if (m_dayFile) {
    LoadDayState();
    m_dayFile->StartWriter();
  }
  // Puts the current exchange statuses into the public flow, behind any loaded records, before a
  // client can subscribe.
  TickInstrumentStatus();
  if (!m_listener.Start(port, [this](int fd) { Accept(fd); }, "ctp front", m_options.limits.acceptPauseMs))
    return false;
  m_tickStop = false;
  m_ticker = std::thread([this] {
    std::unique_lock lock(m_tickMutex);
    // The wait gives false after a second without a stop, which runs a tick, and true once
    // m_tickStop is set, which ends the thread without waiting out the second.
    while (!m_tickWake.wait_for(lock, std::chrono::seconds(1), [this] { return m_tickStop; })) {
      // Released during the tick so that Stop can set its flag meanwhile and m_tickMutex is not
      // held while m_mutex is being taken.
      lock.unlock();
      TickInstrumentStatus();
      lock.lock();
    }
  });
  return true;
}

// The order matters: first no new connections, then the ticker and the state writer end, then the
// clients are cut off and their threads joined. The flush comes last so that the file includes
// what the last handlers changed.
void SimCtpFront::Stop() {
  // Everything below depends on the listener's Stop returning true.
  if (!m_listener.Stop()) return;
  {
    std::lock_guard lock(m_tickMutex);
    // Set under the lock, or the ticker could test the flag, miss the notification and sleep on
    // for a full second.
    m_tickStop = true;
  }
  m_tickWake.notify_all();
  if (m_ticker.joinable()) m_ticker.join();
  if (m_dayFile) m_dayFile->StopWriter();
  // Shutting the sockets down makes the blocked reads fail, which is what lets the serving threads
  // finish and JoinAll return.
  DropClients();
  m_threads.JoinAll();
  if (m_dayFile) m_dayFile->Flush();
}

std::string SimCtpFront::StatePath() const { return m_dayFile ? m_dayFile->Path() : std::string(); }

namespace {

// Compared first on loading, so a file of another kind is refused before anything else in it is
// believed. Change it when the layout changes.
constexpr uint64_t kDayStateMagic = 0x3159414450544348ull;  // "HCTPDAY1"
// These four limits bound what a file may claim when it is read, so that a damaged count fails the
// load instead of sizing a huge vector.
constexpr uint32_t kStateAccounts = 1000;
constexpr uint32_t kStateRecords = 100000;
constexpr uint32_t kStateFlow = 1000000;
constexpr uint32_t kStateFlowRecord = 4096;

using Flow = std::vector<std::pair<uint16_t, Bytes>>;

// Writes the count, then a type and a string for each entry; GetFlow must read in the same order.
void PutFlow(StateWriter& out, const Flow& flow) {
  out.Put(static_cast<uint32_t>(flow.size()));
  for (const auto& [type, bytes] : flow) {
    out.Put(type);
    out.PutString(std::string(bytes.begin(), bytes.end()));
  }
}

// On false the flow may be partly filled, so the caller has to throw it away.
bool GetFlow(StateReader& in, Flow* flow) {
  uint32_t n = 0;
  if (!in.GetCount(&n, sizeof(uint16_t) + sizeof(uint32_t), kStateFlow)) return false;
  // Done after the count has passed its limit, since this is where the memory is taken.
  flow->resize(n);
  std::string bytes;
  for (auto& [type, record] : *flow) {
    if (!in.Get(&type) || !in.GetString(&bytes, kStateFlowRecord)) return false;
    record.assign(bytes.begin(), bytes.end());
  }
  return true;
}

}  // namespace

// Writes the fields in exactly the order LoadDayState reads them, so the two change together. One
// lock over the whole image keeps counters, flows and books of the same moment. Verifiers, fund
// passwords and used one-time codes are not part of it, so after a restart they begin again from
// the options.
std::vector<uint8_t> SimCtpFront::DayStateImage() const {
  StateWriter out;
  std::lock_guard lock(m_mutex);
  out.Put(kDayStateMagic);
  out.Put(m_options.tradingDay);
  out.Put(m_nextOrderSys);
  out.Put(m_nextTrade);
  out.Put(m_nextEngineOrder);
  out.Put(m_nextSession.load());
  PutFlow(out, m_publicFlow);
  out.Put(static_cast<uint32_t>(m_books.size()));
  for (const auto& [user, book] : m_books) {
    out.PutString(user);
    book->engine->Save(out);
    out.PutRecords(book->orders);
    out.PutRecords(book->trades);
    out.PutRecords(book->execOrders);
    out.PutRecords(book->selfCloses);
    out.PutRecords(book->transfers);
    PutFlow(out, book->flow);
    out.Put(book->maxOrderRef);
  }
  // A member of a local object is not moved on return by itself; without the explicit move the
  // whole image would be copied.
  return std::move(out.bytes);
}

// Reads everything into locals and takes it over once the whole file has proved sound, so a
// damaged file leaves the constructor's fresh books untouched.
void SimCtpFront::LoadDayState() {
  const std::vector<uint8_t> bytes = m_dayFile->Read();
  // Nothing was read, as on the first start of a day: the day starts afresh without a log line.
  if (bytes.empty()) return;
  StateReader in(bytes.data(), bytes.size());
  uint64_t magic = 0;
  int32_t day = 0, nextOrderSys = 0, nextTrade = 0, nextEngineOrder = 0, nextSession = 0;
  uint32_t count = 0;
  Flow publicFlow;
  // The chain stops at the first failure, so the reads keep their order and none follows a wrong
  // magic or day.
  if (!in.Get(&magic) || magic != kDayStateMagic || !in.Get(&day) || day != m_options.tradingDay ||
      !in.Get(&nextOrderSys) || !in.Get(&nextTrade) || !in.Get(&nextEngineOrder) || !in.Get(&nextSession) ||
      !GetFlow(in, &publicFlow) || !in.Get(&count) || count > kStateAccounts) {
    LogDrop("ctp front", "the day state file is damaged or of another day: the day starts afresh");
    return;
  }
  std::lock_guard lock(m_mutex);
  std::map<std::string, std::unique_ptr<Book>> loaded;
  bool whole = true;
  for (uint32_t i = 0; i < count && whole; ++i) {
    std::string user;
    if (!in.GetString(&user, 64)) {
      whole = false;
      break;
    }
    auto known = m_books.find(user);
    auto book = std::make_unique<Book>();
    // A user who is no longer configured still has to be parsed, to bring the reader to the next
    // account. The book is built with a balance of 0 and dropped afterwards.
    book->account = known != m_books.end() ? known->second->account : nullptr;
    book->engine = std::make_unique<OrderBook>(&m_quotes, book->account ? book->account->balance : 0,
                                               &m_nextEngineOrder, &m_nextTrade);
    if (!book->engine->Load(in) || !in.GetRecords(&book->orders, kStateRecords) ||
        !in.GetRecords(&book->trades, kStateRecords) || !in.GetRecords(&book->execOrders, kStateRecords) ||
        !in.GetRecords(&book->selfCloses, kStateRecords) || !in.GetRecords(&book->transfers, kStateRecords) ||
        !GetFlow(in, &book->flow) || !in.Get(&book->maxOrderRef) ||
        // The order records stand beside the engine's orders, one each.
        book->orders.size() != book->engine->Orders().size())
      whole = false;
    else if (book->account != nullptr)
      loaded[user] = std::move(book);
  }
  // Bytes left over after the last account count as damage too, as they mean that the layout was
  // not understood.
  if (!whole || !in.AtEnd()) {
    LogDrop("ctp front", "the day state file is damaged: the day starts afresh");
    return;
  }
  // Accounts that are configured but absent from the file keep the book the constructor made,
  // seeds included.
  for (auto& [user, book] : loaded) m_books[user] = std::move(book);
  m_publicFlow = std::move(publicFlow);
  // Counters may go up but not back. With a counter at 1 and a saved value of 57, the next order
  // gets 57, which the saved day had not used yet.
  m_nextOrderSys = std::max(m_nextOrderSys, nextOrderSys);
  m_nextTrade = std::max(m_nextTrade, nextTrade);
  m_nextEngineOrder = std::max(m_nextEngineOrder, nextEngineOrder);
  // Session ids have to go on as well: loaded orders carry the ids of earlier sessions, and a
  // reused id would make a new client's order references look like duplicates.
  m_nextSession = std::max(m_nextSession.load(), nextSession);
}

// Shuts down without closing. Each serving thread still uses its descriptor and closes it itself;
// closing here could let the number pass to a new connection in between.
void SimCtpFront::DropClients() {
  std::lock_guard lock(m_mutex);
  for (auto& s : m_sessions) ::shutdown(s->fd, SHUT_RDWR);
}

// Sends the bytes as given, without framing them, to every open session, logged in or not.
void SimCtpFront::SendRaw(const Bytes& bytes) {
  std::lock_guard lock(m_mutex);
  for (auto& s : m_sessions) Write(*s, bytes);
}

// An unknown user gives 0, the same as a user without orders.
int SimCtpFront::OrdersOf(const std::string& userId) const {
  std::lock_guard lock(m_mutex);
  auto it = m_books.find(userId);
  return it == m_books.end() ? 0 : static_cast<int>(it->second->orders.size());
}

// Also the sequence number of the newest private record; 0 for an empty flow or an unknown user.
int SimCtpFront::PrivateFlowLength(const std::string& userId) const {
  std::lock_guard lock(m_mutex);
  auto it = m_books.find(userId);
  return it == m_books.end() ? 0 : static_cast<int>(it->second->flow.size());
}

// Returns a copy, because serving threads go on appending to the original.
std::string SimCtpFront::Received() const {
  std::lock_guard lock(m_mutex);
  return m_received;
}

// Built from the configured balance and not from the engine, so the text stays the same all day
// and its opening and closing amounts are equal. It reads nothing but m_options and needs no lock.
// An unknown user gives an empty string.
std::string SimCtpFront::StatementOf(const std::string& userId) const {
  const CtpAccount* a = nullptr;
  for (const auto& acc : m_options.accounts)
    if (acc.userId == userId) a = &acc;
  if (a == nullptr) return {};
  char money[64];
  std::snprintf(money, sizeof money, "%.2f", a->balance);
  return "结算单 交易日 " + std::to_string(m_options.tradingDay) + "\r\n客户号 " + a->userId + " 客户名称 " + a->name +
         "\r\n期初结存 " + money + "\r\n出入金 0.00\r\n平仓盈亏 0.00\r\n期末结存 " + money +
         "\r\n以上内容请仔细核对, 如有疑问请与期货公司联系。\r\n";
}

// The result must fit 15 characters and a terminator; "%H:%M:%S" takes 8. Session threads and the
// ticker call this at the same time, hence localtime_r with a local buffer.
std::string SimCtpFront::Now(const char* format) const {
  const time_t now = m_options.clock();
  tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// Run once by Start and then about every second by the ticker. It turns the options' clock into a
// second of the day and records the exchanges whose status has changed since the last run.
void SimCtpFront::TickInstrumentStatus() {
  const time_t now = m_options.clock();
  tm local{};
  localtime_r(&now, &local);
  const int second = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  std::lock_guard lock(m_mutex);
  for (int i = 0; i < 5; ++i) {
    const char status = StatusAt(kExchangeCodes[i], second);
    // Transitions alone enter the flow. At 10:15:00 four exchanges go from '2' to '4' and get one
    // record each, while exchange '5' trades on and gets none.
    if (status == m_exchangeStatus[i]) continue;
    m_exchangeStatus[i] = status;
    CThostFtdcInstrumentStatusField f{};
    PutField(f.ExchangeID, ExchangeName(kExchangeCodes[i]));
    f.InstrumentStatus = status;
    PutField(f.EnterTime, Now("%H:%M:%S").c_str());
    // Appended before the frame is encoded, because the flow's new size is the sequence number the
    // frame carries.
    m_publicFlow.emplace_back(ctp::kRtnInstrumentStatus, BytesOfLE(f));
    MarkChanged();
    const Bytes frame = ctp::EncodePush(ctp::kRtnInstrumentStatus, static_cast<int32_t>(m_publicFlow.size()), &f, sizeof f);
    // Sessions that have not subscribed yet get this record from the replay in OnSubscribe.
    for (auto& s : m_sessions)
      if (s->subscribedPublic) Write(*s, frame);
  }
}

// Sends made-up order returns through the ordinary private flow. They belong to no engine order
// and enter no order list, so OrdersOf does not count them though PrivateFlowLength does. Returns
// 0 for an unknown user.
int SimCtpFront::PushOrderReturns(const std::string& userId, int count) {
  std::lock_guard lock(m_mutex);
  auto it = m_books.find(userId);
  if (it == m_books.end()) return 0;
  Book& book = *it->second;
  CThostFtdcOrderField o{};
  PutField(o.BrokerID, book.account->brokerId.c_str());
  PutField(o.InvestorID, userId.c_str());
  PutField(o.InstrumentID, "cu2601");
  PutField(o.ExchangeID, "SHFE");
  o.OrderStatus = '3';
  o.VolumeTotalOriginal = o.VolumeTotal = 1;
  std::vector<Bytes> pushes;
  for (int i = 0; i < count; ++i) {
    PutField(o.OrderRef, std::to_string(i + 1).c_str());
    o.SequenceNo = static_cast<int32_t>(book.flow.size() + 1);
    // The price carries the sending time in nanoseconds, so a receiver reading the same clock can
    // work out the delay. A double is exact up to 2^53, about 104 days of nanoseconds.
    o.LimitPrice = static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(SimClock::now().time_since_epoch()).count());
    // Emptied and sent in each round, so that a return leaves before the next one is stamped.
    pushes.clear();
    PushPrivate(book, ctp::kRtnOrder, &o, sizeof o, &pushes);
    SendPrivate(book, pushes);
  }
  return count;
}

// Sends one whole frame. A failed write marks the session and shuts the socket down, which makes
// Serve's read fail; the clean-up is left to that thread.
void SimCtpFront::Write(Session& s, const Bytes& bytes) {
  std::lock_guard lock(s.writeMutex);
  // Tested under the lock, so no frame can follow one that was cut short by a failed write.
  if (s.dropped) return;
  if (!WriteAll(s.fd, bytes.data(), bytes.size())) {
    s.dropped = true;
    ::shutdown(s.fd, SHUT_RDWR);
  }
}

// Records must be an array of count elements of size bytes each; it may be null when count is 0.
// With error 0 the given text is ignored.
void SimCtpFront::Answer(Session& s, uint16_t type, int32_t id, int32_t error, const char* text, const void* records,
                         size_t count, size_t size) {
  CThostFtdcRspInfoField info{};
  info.ErrorID = error;
  PutField(info.ErrorMsg, error ? text : "正确");
  // Long answers go out in frames of at most 256 records, the last one flagged.
  const auto* p = static_cast<const uint8_t*>(records);
  size_t done = 0;
  // The body runs at least once, so an answer without records still sends one frame, flagged as
  // the last because 0 of 0 are done.
  do {
    // 600 records go out as 256, 256 and 88, and the third frame alone carries the last flag.
    const size_t n = std::min<size_t>(count - done, 256);
    Write(s, ctp::EncodeAnswer(type, id, done + n == count, &info, p ? p + done * size : nullptr,
                               static_cast<uint16_t>(n), size));
    done += n;
  } while (done < count);
}

void SimCtpFront::Accept(int fd) {
  auto s = std::make_shared<Session>();
  s->fd = fd;
  s->sessionId = m_nextSession++;
  // Pushes are written while m_mutex is held, so a client that stops reading must not be able to
  // block a send without limit.
  SetSendTimeout(fd, m_options.limits.sendStallMs);
  ++m_connections;
  {
    std::lock_guard lock(m_mutex);
    // Listed before its thread starts, so that DropClients can reach it from the first moment. The
    // thread holds its own shared pointer and keeps the Session alive after it leaves the list.
    m_sessions.push_back(s);
  }
  m_threads.Start([this, s] { Serve(s); });
}

// Owns the connection from hello to close. Any failed read, bad length, bad frame or handler
// returning false leaves the loop for the clean-up below.
void SimCtpFront::Serve(std::shared_ptr<Session> session) {
  Session& s = *session;
  ctp::HelloBody hello{ctp::kWireVersion, m_options.frontId, s.sessionId, {}};
  PutField(hello.tradingDay, std::to_string(m_options.tradingDay).c_str());
  Write(s, ctp::EncodeFrame(ctp::kHello, &hello, sizeof hello));
  // Fixed once, so frames sent before login do not buy more time. After login each new frame gets
  // a fresh idle deadline instead.
  const auto loginBy = After(m_options.limits.loginTimeoutMs);
  for (;;) {
    const auto deadline = s.book ? After(m_options.limits.idleTimeoutMs) : loginBy;
    uint8_t head[ctp::kFrameHead];
    if (ReadExactlyBy(s.fd, head, sizeof head, deadline) != ReadResult::kOk) break;
    // The claimed length counts the 2 type bytes and the payload but not its own 4 bytes: a claim
    // of 10 means 8 payload bytes, and 2 means none.
    const auto claimed = LoadLE<uint32_t>(head);
    // Until login a lower cap holds, since the claim decides how much memory is set aside for the
    // payload.
    const uint32_t cap = s.book ? ctp::kMaxFrame : m_options.limits.preLoginFrameCap;
    if (claimed < 2 || claimed > cap) {
      LogDrop("ctp front", "a frame of a length it may not claim now");
      break;
    }
    ctp::Frame f;
    f.type = LoadLE<uint16_t>(head + 4);
    f.payload.resize(claimed - 2);
    // Uses the deadline of the head, so a payload that trickles in gains no extra time.
    if (!f.payload.empty() && ReadExactlyBy(s.fd, f.payload.data(), f.payload.size(), deadline) != ReadResult::kOk) break;
    {
      std::lock_guard lock(m_mutex);
      // The record of received bytes stops growing at 1 MiB. The size is tested before appending,
      // so the last frame may carry it past the mark.
      if (m_received.size() < (1u << 20)) {
        m_received.append(reinterpret_cast<const char*>(head), sizeof head);
        m_received += ReceivedPayload(f);
      }
    }
    size_t items = 0, at = 0;
    // Gives null for a good frame, and in at the offset of its record. Handlers load fixed-size
    // structs without measuring the payload themselves, so this has to come first.
    if (const char* why = ctp::CheckFrame(f, &items, &at)) {
      LogDrop("ctp front", why);
      break;
    }
    if (!Handle(s, f, items, at)) break;
  }
  {
    std::lock_guard lock(m_mutex);
    // Taken off the list under the lock and before the close. Pushes walk the list under the same
    // lock, so none can write to a descriptor number the system has already given to a new
    // connection.
    m_sessions.erase(std::remove(m_sessions.begin(), m_sessions.end(), session), m_sessions.end());
  }
  ::close(s.fd);
}

// Looks the type up in the table; what is not there goes to Query if it is a request, and
// otherwise ends the session.
bool SimCtpFront::Handle(Session& s, const ctp::Frame& f, size_t, size_t at) {
  // The frames a session may send, each its handler; false ends the session.
  static const struct {
    uint16_t type;
    bool (SimCtpFront::*handler)(const Incoming&);
  } kHandlers[] = {
      {ctp::kHeartbeat, &SimCtpFront::OnHeartbeat},
      {ctp::kReqAuthenticate, &SimCtpFront::OnAuthenticate},
      {ctp::kLoginFirst, &SimCtpFront::OnLoginFirst},
      {ctp::kClientFinal, &SimCtpFront::OnClientFinal},
      {ctp::kPasswordFirst, &SimCtpFront::OnPasswordFirst},
      {ctp::kPasswordVerifier, &SimCtpFront::OnPasswordVerifier},
      {ctp::kReqTradingAccountPasswordUpdate, &SimCtpFront::OnTradingAccountPasswordUpdate},
      {ctp::kSubscribe, &SimCtpFront::OnSubscribe},
      {ctp::kReqOrderInsert, &SimCtpFront::OnOrderRequest},
      {ctp::kReqOrderAction, &SimCtpFront::OnOrderRequest},
  };
  // The request id is the first 4 payload bytes, or 0 for a shorter payload such as an empty one.
  const Incoming r{s, f, f.payload.size() >= 4 ? LoadLE<int32_t>(f.payload.data()) : 0, f.payload.data() + at};
  for (const auto& h : kHandlers)
    if (h.type == f.type) return (this->*h.handler)(r);
  // Request types have 0x01 as their high byte: 0x0123 would go on to Query, 0x0223 would end the
  // session.
  if ((f.type & 0xFF00) != 0x0100) return false;  // only requests remain
  Query(s, f.type, r.id, r.record);
  return true;
}

// Answered before login as well, though it moves nothing but the idle deadline, which applies
// after login.
bool SimCtpFront::OnHeartbeat(const Incoming& r) {
  Write(r.s, ctp::EncodeFrame(ctp::kHeartbeat, nullptr, 0));
  return true;
}

// Matches the code and app id against the account of that broker and user. Login asks for the
// result later if the account has an authentication code.
bool SimCtpFront::OnAuthenticate(const Incoming& r) {
  ++m_authAttempts;
  const auto req = LoadLE<CThostFtdcReqAuthenticateField>(r.record);
  const std::string user = ctp::FieldText(req.UserID);
  const CtpAccount* a = nullptr;
  for (const auto& acc : m_options.accounts)
    if (acc.userId == user && acc.brokerId == ctp::FieldText(req.BrokerID)) a = &acc;
  CThostFtdcRspAuthenticateField rsp{};
  std::memcpy(rsp.BrokerID, req.BrokerID, sizeof rsp.BrokerID);
  std::memcpy(rsp.UserID, req.UserID, sizeof rsp.UserID);
  std::memcpy(rsp.UserProductInfo, req.UserProductInfo, sizeof rsp.UserProductInfo);
  std::memcpy(rsp.AppID, req.AppID, sizeof rsp.AppID);
  const bool ok = a && a->authCode == ctp::FieldText(req.AuthCode) && a->appId == ctp::FieldText(req.AppID);
  // One user at a time: a success for another user replaces the earlier one, while a failure
  // leaves it standing.
  if (ok) r.s.authenticated = user;
  Answer(r.s, ctp::kRspAuthenticate, r.id, ok ? 0 : kErrAuthFailed, "客户端认证失败", &rsp, 1, sizeof rsp);
  return true;
}

// The payload is the 4-byte id, the login record and then, up to the end, the client's first SCRAM
// message.
bool SimCtpFront::OnLoginFirst(const Incoming& r) {
  const auto req = LoadLE<CThostFtdcReqUserLoginField>(r.f.payload.data() + 4);
  const size_t head = 4 + sizeof req;
  Login(r.s, r.id, req, std::string(reinterpret_cast<const char*>(r.f.payload.data()) + head, r.f.payload.size() - head));
  return true;
}

// Takes the client's proof for whichever exchange is open, a login or a password change. Without
// an open one, or with another id, the session ends.
bool SimCtpFront::OnClientFinal(const Incoming& r) {
  if (!r.s.scram || r.id != r.s.loginId || r.s.pending == nullptr) return false;
  std::string serverFinal;
  const std::string text(reinterpret_cast<const char*>(r.f.payload.data()) + 4, r.f.payload.size() - 4);
  const auto check = r.s.scram->TakeClientFinal(text, serverFinal);
  // One proof per exchange: after a wrong one the client has to start over with a new first
  // message.
  r.s.scram.reset();
  if (r.s.updating) {
    // The new verifier follows at once; the answer waits for it.
    r.s.updateProven = check == ScramServer::Check::kProven;
    r.s.updateServerFinal = serverFinal;
    return true;
  }
  const CtpAccount* a = r.s.pending;
  r.s.pending = nullptr;
  // The one-time code is looked up, and so used up, after the password is proven; a mistyped
  // password does not cost the client its code.
  const bool proven = check == ScramServer::Check::kProven;
  // A wrong or reused one-time password counts as one wrong try, as a wrong password does.
  const int32_t codeError = proven ? TakeOneTimeCode(*a, r.s.login) : 0;
  // Counted once per finished login exchange with the combined outcome. When it returns true, the
  // locked answer goes out in place of every other one.
  if (m_passwordLock.Count(a->userId, proven && codeError == 0)) {
    Answer(r.s, ctp::kRspUserLogin, r.id, kErrAccountLocked, kAccountLockedText, nullptr, 0, 0);
    return true;
  }
  if (!proven) {
    Answer(r.s, ctp::kRspUserLogin, r.id, kErrBadLogin, "用户名或密码错误", nullptr, 0, 0);
    return true;
  }
  if (codeError != 0) {
    Answer(r.s, ctp::kRspUserLogin, r.id, codeError,
           codeError == kErrOneTimeCodeUsed ? kOneTimeCodeUsedText : kOneTimeCodeText, nullptr, 0, 0);
    return true;
  }
  // Sent ahead of the login answer, also when a password change will be demanded, so that the
  // client can check the server's proof in either case.
  Write(r.s, ctp::EncodeText(ctp::kServerFinal, r.id, serverFinal));
  bool changed;
  {
    std::lock_guard lock(m_mutex);
    changed = m_passwordChanged.count(a->userId) != 0;
  }
  // Such an account is turned away until its password has been changed during this run. With 140
  // configured, the login answers 140, OnPasswordVerifier records the change, and the next login
  // goes through.
  if (a->loginError && !changed) {
    r.s.mustChange = a;
    const char* text = a->loginError == 140 ? "首次登录必须修改密码" : a->loginError == 141 ? "密码已过期, 请修改密码"
                                                                                             : "密码强度不够, 请修改密码";
    Answer(r.s, ctp::kRspUserLogin, r.id, a->loginError, text, nullptr, 0, 0);
    return true;
  }
  CThostFtdcRspUserLoginField rsp{};
  PutField(rsp.TradingDay, std::to_string(m_options.tradingDay).c_str());
  PutField(rsp.LoginTime, Now("%H:%M:%S").c_str());
  PutField(rsp.BrokerID, a->brokerId.c_str());
  PutField(rsp.UserID, a->userId.c_str());
  rsp.FrontID = m_options.frontId;
  rsp.SessionID = r.s.sessionId;
  {
    std::lock_guard lock(m_mutex);
    // Set under the lock because SendPrivate reads it from other threads. From here on the session
    // has the larger frame cap and the idle deadline.
    r.s.book = m_books[a->userId].get();
    PutField(rsp.MaxOrderRef, std::to_string(r.s.book->maxOrderRef).c_str());
  }
  ++m_logins;
  Answer(r.s, ctp::kRspUserLogin, r.id, 0, "", &rsp, 1, sizeof rsp);
  return true;
}

// First of three steps of a password change: this message, the client's proof of the old password
// in OnClientFinal, and the new verifier in OnPasswordVerifier.
bool SimCtpFront::OnPasswordFirst(const Incoming& r) {
  const auto req = LoadLE<CThostFtdcUserPasswordUpdateField>(r.f.payload.data() + 4);
  const size_t head = 4 + sizeof req;
  const std::string clientFirst(reinterpret_cast<const char*>(r.f.payload.data()) + head, r.f.payload.size() - head);
  const std::string user = ctp::FieldText(req.UserID);
  auto scram = std::make_unique<ScramServer>();
  std::string nonce;
  // Taken from the session and not from the request, so a client can change the password of its
  // own account alone: the one logged in, or the one refused until a change.
  const CtpAccount* account = r.s.book != nullptr ? r.s.book->account : r.s.mustChange;
  // The order of the tests matters: account is checked before it is used, and the message has to
  // be parsed before User() has a name to give.
  if (account == nullptr || r.s.scram || user != account->userId || scram->TakeClientFirst(clientFirst) != nullptr ||
      scram->User() != user || !MakeScramNonce(nonce)) {
    Answer(r.s, ctp::kRspUserPasswordUpdate, r.id, kErrNotLoggedIn, "修改密码请求无效", nullptr, 0, 0);
    // A session with no account to change is ended; after any other refusal it stays open and may
    // try again.
    return account != nullptr;
  }
  std::string serverFirst;
  {
    // Another session may be replacing this account's verifier at the same moment.
    std::lock_guard lock(m_mutex);
    serverFirst = scram->ServerFirst(m_verifiers[user], nonce);
  }
  Write(r.s, ctp::EncodeText(ctp::kServerFirst, r.id, serverFirst));
  r.s.scram = std::move(scram);
  r.s.loginId = r.id;
  r.s.pending = account;
  // Steers the next client-final message into the update branch instead of the login one.
  r.s.updating = true;
  r.s.updateProven = false;
  r.s.update = req;
  return true;
}

bool SimCtpFront::OnPasswordVerifier(const Incoming& r) {
  const auto body = LoadLE<ctp::NewVerifierBody>(r.f.payload.data());
  // A scram still present means the proof has not been taken yet, so a verifier sent ahead of it
  // ends the session.
  if (!r.s.updating || r.s.scram || body.requestId != r.s.loginId) return false;
  const CtpAccount* account = r.s.pending;
  r.s.updating = false;
  r.s.pending = nullptr;
  // A failed proof is answered here and not in OnClientFinal, and the verifier that came along is
  // dropped.
  if (!r.s.updateProven) {
    Answer(r.s, ctp::kRspUserPasswordUpdate, body.requestId, kErrOldPassword, "原口令不匹配", &r.s.update, 1,
           sizeof r.s.update);
    return true;
  }
  ScramVerifier v;
  // The client has derived the verifier itself; salt, iteration count and both keys are stored as
  // received.
  v.salt.assign(reinterpret_cast<const char*>(body.salt), sizeof body.salt);
  v.iterations = body.iterations;
  std::memcpy(v.storedKey, body.storedKey, sizeof v.storedKey);
  std::memcpy(v.serverKey, body.serverKey, sizeof v.serverKey);
  {
    std::lock_guard lock(m_mutex);
    // Holds from the next exchange on; sessions already logged in to the account carry on.
    m_verifiers[account->userId] = v;
    // The change the login demanded is made: the next login with the new password goes in.
    if (r.s.mustChange == account) m_passwordChanged.insert(account->userId);
  }
  // A session that came here through a demanded change still has no book, so it has to log in
  // before it can do more.
  r.s.mustChange = nullptr;
  Write(r.s, ctp::EncodeText(ctp::kServerFinal, body.requestId, r.s.updateServerFinal));
  Answer(r.s, ctp::kRspUserPasswordUpdate, body.requestId, 0, "", &r.s.update, 1, sizeof r.s.update);
  return true;
}

// The fund password is compared as text in a single step, apart from the SCRAM login password. The
// request is copied without const so that it can be blanked before it is echoed.
bool SimCtpFront::OnTradingAccountPasswordUpdate(const Incoming& r) {
  auto req = LoadLE<CThostFtdcTradingAccountPasswordUpdateField>(r.record);
  if (r.s.book == nullptr) {
    Answer(r.s, ctp::kRspTradingAccountPasswordUpdate, r.id, kErrNotLoggedIn, "未登录", nullptr, 0, 0);
    return true;
  }
  bool ok;
  {
    std::lock_guard lock(m_mutex);
    // Refers into the map itself, so comparing and replacing happen under one lock and two changes
    // cannot both match the same old password.
    std::string& fund = m_fundPasswords[r.s.book->account->userId];
    ok = fund == ctp::FieldText(req.OldPassword);
    if (ok) fund = ctp::FieldText(req.NewPassword);
  }
  // The record goes back to the client as the answer, so both passwords are wiped from it first.
  std::memset(req.OldPassword, 0, sizeof req.OldPassword);
  std::memset(req.NewPassword, 0, sizeof req.NewPassword);
  Answer(r.s, ctp::kRspTradingAccountPasswordUpdate, r.id, ok ? 0 : kErrOldPassword, "原资金密码不匹配", &req, 1, sizeof req);
  return true;
}

// Replays what the client has missed and then turns live pushes on, all under one hold of m_mutex.
// A record added by another thread is therefore either in the replay or pushed afterwards, not
// lost or sent by both.
bool SimCtpFront::OnSubscribe(const Incoming& r) {
  if (r.s.book == nullptr) return false;
  const auto sub = LoadLE<ctp::SubscribeBody>(r.f.payload.data());
  std::lock_guard lock(m_mutex);
  // Any topic other than the private one is taken as the public flow.
  const bool priv = sub.topic == ctp::kTopicPrivate;
  const auto& flow = priv ? r.s.book->flow : m_publicFlow;
  // A last sequence of 5 from this trading day starts at index 5, which is sequence 6. Another day
  // or a negative number starts from the beginning, and a number beyond the flow replays nothing.
  const size_t from = sub.tradingDay == m_options.tradingDay ? static_cast<size_t>(std::max(0, int32_t{sub.lastSequence})) : 0;
  for (size_t i = from; i < flow.size(); ++i)
    Write(r.s, ctp::EncodePush(flow[i].first, static_cast<int32_t>(i + 1), flow[i].second.data(), flow[i].second.size()));
  (priv ? r.s.subscribedPrivate : r.s.subscribedPublic) = true;
  return true;
}

bool SimCtpFront::OnOrderRequest(const Incoming& r) {
  if (r.s.book == nullptr) {
    // An answer's type is its request's type plus 0x0100, as in Query.
    Answer(r.s, r.f.type + 0x0100, r.id, kErrNotLoggedIn, "未登录", nullptr, 0, 0);
    return true;
  }
  if (r.f.type == ctp::kReqOrderInsert)
    Insert(r.s, r.id, LoadLE<CThostFtdcInputOrderField>(r.record));
  else
    Cancel(r.s, r.id, LoadLE<CThostFtdcInputOrderActionField>(r.record));
  // Ends the session when Insert has dropped the link on purpose or a write has failed.
  return !r.s.dropped;
}

// First half of a login. It finds the account, tests the lock and the client authentication, and
// sends the server's first message; the password itself is judged in OnClientFinal.
void SimCtpFront::Login(Session& s, int32_t id, const CThostFtdcReqUserLoginField& req, const std::string& clientFirst) {
  ++m_loginAttempts;
  const std::string user = ctp::FieldText(req.UserID);
  const CtpAccount* a = nullptr;
  for (const auto& acc : m_options.accounts)
    if (acc.userId == user && acc.brokerId == ctp::FieldText(req.BrokerID)) a = &acc;
  if (a == nullptr) {
    Answer(s, ctp::kRspUserLogin, id, kErrBadLogin, "用户名或密码错误", nullptr, 0, 0);
    return;
  }
  if (m_passwordLock.Locked(a->userId)) {
    Answer(s, ctp::kRspUserLogin, id, kErrAccountLocked, kAccountLockedText, nullptr, 0, 0);
    return;
  }
  // An account without an authentication code skips this step. Otherwise the authentication must
  // be for this very user, not just for some user on the connection.
  if (!a->authCode.empty() && s.authenticated != user) {
    Answer(s, ctp::kRspUserLogin, id, kErrNotAuthenticated, "客户端未认证", nullptr, 0, 0);
    return;
  }
  auto scram = std::make_unique<ScramServer>();
  std::string nonce;
  if (scram->TakeClientFirst(clientFirst) != nullptr || scram->User() != user || !MakeScramNonce(nonce)) {
    Answer(s, ctp::kRspUserLogin, id, kErrBadLogin, "登录请求无效", nullptr, 0, 0);
    return;
  }
  std::string serverFirst;
  {
    std::lock_guard lock(m_mutex);
    serverFirst = scram->ServerFirst(m_verifiers[user], nonce);
  }
  Write(s, ctp::EncodeText(ctp::kServerFirst, id, serverFirst));
  s.scram = std::move(scram);
  s.loginId = id;
  s.login = req;
  s.pending = a;
}

// Gives 0 when the account uses no codes or the code is accepted, and otherwise the error to
// answer with.
int32_t SimCtpFront::TakeOneTimeCode(const CtpAccount& a, const CThostFtdcReqUserLoginField& req) {
  if (a.oneTimeCodes.empty()) return 0;
  const std::string code = ctp::FieldText(req.OneTimePassword);
  if (code.empty() || std::find(a.oneTimeCodes.begin(), a.oneTimeCodes.end(), code) == a.oneTimeCodes.end())
    return kErrOneTimeCode;
  std::lock_guard lock(m_mutex);
  // The insert tests and marks in one step under the lock, so two logins at once cannot both use a
  // code. The user id in the key keeps equal codes of two accounts apart.
  return m_usedCodes.insert(a.userId + " " + code).second ? 0 : kErrOneTimeCodeUsed;
}

// Records a return and encodes its frame but sends nothing, so that callers can acknowledge the
// request before SendPrivate. The first record of a flow gets sequence 1. Caller holds m_mutex.
void SimCtpFront::PushPrivate(Book& book, uint16_t type, const void* record, size_t size, std::vector<Bytes>* out) {
  const auto* p = static_cast<const uint8_t*>(record);
  book.flow.emplace_back(type, Bytes(p, p + size));
  MarkChanged();
  out->push_back(ctp::EncodePush(type, static_cast<int32_t>(book.flow.size()), record, size));
}

namespace {

OrderRequest RequestOf(const GatewayQuote& q, const CThostFtdcInputOrderField& in) {
  OrderRequest r;
  r.exchange = q.exchange;
  r.instrument = q.instrument;
  r.sell = in.Direction == '1';
  // '0' opens and '3' closes today's hands; every other flag is an ordinary close.
  r.offset = in.CombOffsetFlag[0] == '0' ? Offset::Open : in.CombOffsetFlag[0] == '3' ? Offset::CloseToday : Offset::Close;
  r.hedge = in.CombHedgeFlag[0] == '3';
  // A market order, type '1', goes to the engine with price 0 whatever LimitPrice says.
  r.price = in.OrderPriceType == '1' ? 0 : in.LimitPrice;
  r.quantity = in.VolumeTotalOriginal;
  // Time condition '1' means immediate: with volume condition '3' it is all or nothing (Fok), with
  // any other it takes what it can get (Fak). Every other time condition rests for the day.
  r.condition = in.TimeCondition != '1' ? TimeCondition::Day
                : in.VolumeCondition == '3' ? TimeCondition::Fok
                                            : TimeCondition::Fak;
  return r;
}

// The CTP status and its text of an engine order.
void SetStatus(const EngineOrder& e, CThostFtdcOrderField& o) {
  switch (e.state) {
    case kFilled: o.OrderStatus = '0'; PutField(o.StatusMsg, "全部成交"); break;
    case kPartFilled: o.OrderStatus = '1'; PutField(o.StatusMsg, "部分成交"); break;
    // CTP has one status for both; VolumeTraded shows whether something was filled before the
    // cancel.
    case kCancelled:
    case kPartCancelled: o.OrderStatus = '5'; PutField(o.StatusMsg, "已撤单"); break;
    default: o.OrderStatus = '3'; PutField(o.StatusMsg, "未成交"); break;
  }
  o.VolumeTraded = e.filled;
  // Falls to 0 as soon as the order stops working: an order for 5 cancelled after 2 fills ends
  // with VolumeTraded 2 and VolumeTotal 0.
  o.VolumeTotal = e.IsWorking() ? e.Open() : 0;
}

}  // namespace

// Turns engine events into order and trade returns in the book's flow, updating the stored order
// records on the way. Caller holds m_mutex and sends the collected frames.
void SimCtpFront::ReportEngine(Book& book, const EngineEvents& events, std::vector<Bytes>* pushes) {
  // Not reset between orders, so fills must come grouped in the order of events.changed. Changed
  // orders 7, 9 with fills 7, 7, 9 give order 7, two trades, order 9, one trade.
  size_t next = 0;
  for (const int32_t orderNo : events.changed) {
    const EngineOrder* e = book.engine->Order(orderNo);
    if (e == nullptr) continue;
    // The distance from the start of the engine's order array is the index of the matching record,
    // which works because Order() points into that same array.
    CThostFtdcOrderField& o = book.orders[static_cast<size_t>(e - book.engine->Orders().data())];
    // As a front tells it: the order's new state first, then the fills that brought it there.
    SetStatus(*e, o);
    if (o.OrderStatus == '5') PutField(o.CancelTime, Now("%H:%M:%S").c_str());
    // Has to equal the number PushPrivate is about to give, so nothing may be appended to the flow
    // in between.
    o.SequenceNo = static_cast<int32_t>(book.flow.size() + 1);
    PushPrivate(book, ctp::kRtnOrder, &o, sizeof o, pushes);
    for (; next < events.fills.size() && events.fills[next].orderNo == orderNo; ++next) {
      const EngineFill& f = events.fills[next];
      CThostFtdcTradeField t{};
      // The identifying fields come from the order record, so a client can match a trade to its
      // order by OrderRef or OrderSysID.
      std::memcpy(t.BrokerID, o.BrokerID, sizeof t.BrokerID);
      std::memcpy(t.InvestorID, o.InvestorID, sizeof t.InvestorID);
      std::memcpy(t.InstrumentID, o.InstrumentID, sizeof t.InstrumentID);
      std::memcpy(t.ExchangeID, o.ExchangeID, sizeof t.ExchangeID);
      std::memcpy(t.OrderRef, o.OrderRef, sizeof t.OrderRef);
      PutField(t.TradeID, std::to_string(f.tradeNo).c_str());
      t.Direction = o.Direction;
      std::memcpy(t.OrderSysID, o.OrderSysID, sizeof t.OrderSysID);
      t.OffsetFlag = o.CombOffsetFlag[0];
      t.HedgeFlag = o.CombHedgeFlag[0];
      t.Price = f.price;
      t.Volume = f.quantity;
      PutField(t.TradeDate, std::to_string(m_options.tradingDay).c_str());
      PutField(t.TradeTime, Now("%H:%M:%S").c_str());
      std::memcpy(t.OrderLocalID, o.OrderLocalID, sizeof t.OrderLocalID);
      t.SequenceNo = static_cast<int32_t>(book.flow.size() + 1);
      book.trades.push_back(t);
      PushPrivate(book, ctp::kRtnTrade, &t, sizeof t, pushes);
    }
  }
}

// Refusals answer with the request echoed and leave no trace in the book. An accepted order is
// recorded, reported as not yet filled, reported again with what the engine did to it, then
// acknowledged and pushed, all under one lock so that sequence and sending order agree.
void SimCtpFront::Insert(Session& s, int32_t id, const CThostFtdcInputOrderField& in) {
  const std::string instrument = ctp::FieldText(in.InstrumentID);
  // References are compared as numbers, so a space-padded "  12" is the same as "12".
  const int32_t ref = std::atoi(ctp::FieldText(in.OrderRef).c_str());
  std::vector<Bytes> pushes;
  std::lock_guard lock(m_mutex);
  Book& book = *s.book;
  const GatewayQuote* q = m_quotes.FindInstrument(instrument);
  if (q == nullptr) {
    Answer(s, ctp::kRspOrderInsert, id, kErrBadInstrument, "合约代码错误", &in, 1, sizeof in);
    return;
  }
  // A reference has to be unique within one session; another session may use the same number.
  for (const auto& o : book.orders)
    if (o.FrontID == m_options.frontId && o.SessionID == s.sessionId && std::atoi(o.OrderRef) == ref) {
      Answer(s, ctp::kRspOrderInsert, id, kErrDuplicateOrder, "报单重复", &in, 1, sizeof in);
      return;
    }
  const OrderRequest request = RequestOf(*q, in);
  int32_t orderNo = 0;
  EngineEvents events;
  // A returned value is the engine's reason for refusing; none means the order was taken.
  if (const auto why = book.engine->Insert(request, &orderNo, &events)) {
    // The engine gives a text but no number, so a quantity below 1 or above kMaxOrderHands is
    // recognised here and every other refusal gets the general code.
    const int32_t error = request.quantity < 1 || request.quantity > kMaxOrderHands ? kErrBadVolume : kErrEngineRefused;
    Answer(s, ctp::kRspOrderInsert, id, error, why->c_str(), &in, 1, sizeof in);
    return;
  }
  // Raised by accepted orders alone, and not lowered: reference 7 after 12 leaves 12.
  book.maxOrderRef = std::max(book.maxOrderRef, ref);
  CThostFtdcOrderField o{};
  std::memcpy(o.BrokerID, in.BrokerID, sizeof o.BrokerID);
  std::memcpy(o.InvestorID, in.InvestorID, sizeof o.InvestorID);
  std::memcpy(o.InstrumentID, in.InstrumentID, sizeof o.InstrumentID);
  PutField(o.ExchangeID, ExchangeName(q->exchange));
  std::memcpy(o.OrderRef, in.OrderRef, sizeof o.OrderRef);
  o.Direction = in.Direction;
  std::memcpy(o.CombOffsetFlag, in.CombOffsetFlag, sizeof o.CombOffsetFlag);
  std::memcpy(o.CombHedgeFlag, in.CombHedgeFlag, sizeof o.CombHedgeFlag);
  o.TimeCondition = in.TimeCondition;
  o.VolumeCondition = in.VolumeCondition;
  o.LimitPrice = in.LimitPrice;
  o.VolumeTotalOriginal = in.VolumeTotalOriginal;
  o.VolumeTotal = in.VolumeTotalOriginal;
  // The engine may already have filled the order, but the first return shows it as untouched. An
  // order filled at once is told as status '3', then '0', then its trade, in three consecutive
  // sequences.
  o.OrderStatus = '3';
  // Counts within this account's book, while OrderSysID below comes from one counter for the whole
  // front.
  PutField(o.OrderLocalID, std::to_string(book.orders.size() + 1).c_str());
  PutField(o.OrderSysID, std::to_string(m_nextOrderSys++).c_str());
  PutField(o.InsertDate, std::to_string(m_options.tradingDay).c_str());
  PutField(o.InsertTime, Now("%H:%M:%S").c_str());
  o.FrontID = m_options.frontId;
  o.SessionID = s.sessionId;
  PutField(o.StatusMsg, "未成交");
  o.SequenceNo = static_cast<int32_t>(book.flow.size() + 1);
  // Must come before ReportEngine, which finds this record by the engine order's index and would
  // otherwise reach past the end.
  book.orders.push_back(o);
  PushPrivate(book, ctp::kRtnOrder, &o, sizeof o, &pushes);
  ReportEngine(book, events, &pushes);
  // The returns stay in the flow, so a client that connects again and subscribes learns there that
  // its order was taken.
  if (m_faults.dropOnInsert) {
    // Taken and in the flow, but this link hears nothing of it.
    s.dropped = true;
    ::shutdown(s.fd, SHUT_RDWR);
    return;
  }
  const Bytes ack = BytesOfLE(id);
  // The acknowledgement leaves before the pushes, so the sending client hears that its request was
  // taken before it sees the order's returns.
  Write(s, ctp::EncodeFrame(ctp::kAck, ack.data(), ack.size()));
  SendPrivate(book, pushes);
}

// Reaches every subscribed session of the account, not just the one that asked. Caller holds
// m_mutex. The faults alter order and number of frames but not their sequence numbers, so a client
// can still sort them and discard repeats.
void SimCtpFront::SendPrivate(Book& book, std::vector<Bytes>& pushes) {
  // Reverses the caller's vector in place.
  if (m_faults.reorder) std::reverse(pushes.begin(), pushes.end());
  const int times = m_faults.duplicate ? 2 : 1;
  for (auto& s : m_sessions) {
    if (s->book != &book || !s->subscribedPrivate) continue;
    for (const Bytes& frame : pushes)
      for (int i = 0; i < times; ++i) Write(*s, frame);
  }
}

// Finds the order by front, session, reference and instrument as given in the request, so an order
// from an earlier or another session of the account can be cancelled too.
void SimCtpFront::Cancel(Session& s, int32_t id, const CThostFtdcInputOrderActionField& in) {
  std::vector<Bytes> pushes;
  std::lock_guard lock(m_mutex);
  Book& book = *s.book;
  const int32_t ref = std::atoi(ctp::FieldText(in.OrderRef).c_str());
  for (size_t i = 0; i < book.orders.size(); ++i) {
    const CThostFtdcOrderField& o = book.orders[i];
    if (o.FrontID != in.FrontID || o.SessionID != in.SessionID || std::atoi(o.OrderRef) != ref ||
        ctp::FieldText(o.InstrumentID) != ctp::FieldText(in.InstrumentID))
      continue;
    EngineEvents events;
    // The engine refuses when this returns something. The loop ends there and falls to the same
    // answer as an order that was not found.
    if (book.engine->Cancel(book.engine->Orders()[i].orderNo, &events)) break;
    ReportEngine(book, events, &pushes);
    const Bytes ack = BytesOfLE(id);
    Write(s, ctp::EncodeFrame(ctp::kAck, ack.data(), ack.size()));
    SendPrivate(book, pushes);
    return;
  }
  Answer(s, ctp::kRspOrderAction, id, kErrCannotCancel, "报单已全成交或已撤销, 不能再撤", &in, 1, sizeof in);
}

// All quotes are stored before the first engine steps, so no account is matched against a
// half-updated market. Fills go out as ordinary private returns.
void SimCtpFront::SetQuotes(const std::vector<GatewayQuote>& quotes) {
  std::lock_guard lock(m_mutex);
  for (const GatewayQuote& q : quotes) m_quotes.Set(q);
  for (auto& [user, book] : m_books) {
    EngineEvents events;
    book->engine->Step(&events);
    std::vector<Bytes> pushes;
    ReportEngine(*book, events, &pushes);
    SendPrivate(*book, pushes);
  }
}

// Values each position with its current quote; one without a quote is left out. Caller holds
// m_mutex.
std::vector<CThostFtdcInvestorPositionField> SimCtpFront::PositionsOf(const Book& book) const {
  std::vector<CThostFtdcInvestorPositionField> out;
  for (const EnginePosition& p : book.engine->Positions()) {
    const GatewayQuote* q = m_quotes.Find(p.exchange, p.instrument);
    if (q == nullptr || p.position <= 0) continue;
    // The older and the today part as separate records, as a front reports them.
    for (int part = 0; part < 2; ++part) {
      // A position with 3 older and 2 today hands gives two records, and a part with no hands
      // gives none.
      const int32_t hands = part == 0 ? p.Older() : p.today;
      if (hands <= 0) continue;
      CThostFtdcInvestorPositionField r{};
      PutField(r.InstrumentID, p.instrument.c_str());
      PutField(r.BrokerID, book.account->brokerId.c_str());
      PutField(r.InvestorID, book.account->userId.c_str());
      PutField(r.ExchangeID, ExchangeName(p.exchange));
      r.PosiDirection = p.shortSide ? '3' : '2';
      r.HedgeFlag = '1';
      r.Position = hands;
      r.YdPosition = part == 0 ? hands : 0;
      r.TodayPosition = part == 0 ? 0 : hands;
      // Cost is price times hands times multiplier, and margin is a share of it: 2 hands at 100
      // with multiplier 5 cost 1000, and a ratio of 0.1 makes the margin 100.
      r.PositionCost = r.OpenCost = p.OpenPrice() * hands * q->multiplier;
      r.UseMargin = r.PositionCost * q->marginRatio;
      FreezeOptionHands(m_options.options, book.execOrders, r, part == 1);
      out.push_back(r);
    }
  }
  return out;
}

// The requests of a logged-in account: each its handler, and whether the handler runs under the
// books' lock.
void SimCtpFront::Query(Session& s, uint16_t type, int32_t id, const uint8_t* record) {
  const uint16_t rsp = type + 0x0100;
  if (s.book == nullptr) {
    Answer(s, rsp, id, kErrNotLoggedIn, "未登录", nullptr, 0, 0);
    return;
  }
  const ctp::FrameShape* shape = ctp::ShapeOf(type);
  // The rate limit and the withhold fault touch the types marked as queries; other requests pass
  // straight on.
  if (shape && shape->query) {
    // The client gets no answer at all, and the query does not count towards the rate.
    if (m_faults.withhold) return;
    const auto now = SimClock::now();
    while (!s.queries.empty() && now - s.queries.front() >= std::chrono::seconds(1)) s.queries.pop_front();
    // A sliding second: with a limit of 1 and a query at 0.0 s, one at 0.4 s is refused and one at
    // 1.0 s passes. Refused queries are not noted, so trying again does not lengthen the wait.
    if (static_cast<int>(s.queries.size()) >= m_options.queriesPerSecond) {
      Answer(s, rsp, id, kErrQueryRate, "查询过于频繁, 请稍后再试", nullptr, 0, 0);
      return;
    }
    s.queries.push_back(now);
  }
  static const struct {
    uint16_t type;
    // A handler marked true must not take m_mutex itself; one marked false takes it where it
    // touches a book's records.
    bool locked;
    void (SimCtpFront::*handler)(const Request&);
  } kHandlers[] = {
      {ctp::kReqQrySettlementInfo, false, &SimCtpFront::OnQrySettlementInfo},
      {ctp::kReqSettlementInfoConfirm, false, &SimCtpFront::OnSettlementInfoConfirm},
      {ctp::kReqQryInvestor, false, &SimCtpFront::OnQryInvestor},
      {ctp::kReqQryTradingCode, false, &SimCtpFront::OnQryTradingCode},
      {ctp::kReqQryTradingAccount, false, &SimCtpFront::OnQryTradingAccount},
      {ctp::kReqQryInvestorPosition, false, &SimCtpFront::OnQryInvestorPosition},
      {ctp::kReqQryInstrumentMarginRate, false, &SimCtpFront::OnQryInstrumentMarginRate},
      {ctp::kReqQryOrder, false, &SimCtpFront::OnQryOrder},
      {ctp::kReqQryTrade, false, &SimCtpFront::OnQryTrade},
      {ctp::kReqQryNotice, false, &SimCtpFront::OnQryNotice},
      {ctp::kReqQryTradingNotice, false, &SimCtpFront::OnQryTradingNotice},
      {ctp::kReqQueryCFMMCTradingAccountToken, false, &SimCtpFront::OnQueryCFMMCTradingAccountToken},
      {ctp::kReqExecOrderInsert, true, &SimCtpFront::OnExecOrderInsert},
      {ctp::kReqExecOrderAction, true, &SimCtpFront::OnExecOrderAction},
      {ctp::kReqForQuoteInsert, true, &SimCtpFront::OnForQuoteInsert},
      {ctp::kReqOptionSelfCloseInsert, true, &SimCtpFront::OnOptionSelfCloseInsert},
      {ctp::kReqOptionSelfCloseAction, true, &SimCtpFront::OnOptionSelfCloseAction},
      {ctp::kReqQryOptionSelfClose, true, &SimCtpFront::OnQryOptionSelfClose},
      {ctp::kReqQryContractBank, true, &SimCtpFront::OnQryContractBank},
      {ctp::kReqQryAccountregister, true, &SimCtpFront::OnQryAccountregister},
      {ctp::kReqQueryBankAccountMoneyByFuture, true, &SimCtpFront::OnQueryBankAccountMoneyByFuture},
      {ctp::kReqQryTransferSerial, true, &SimCtpFront::OnQryTransferSerial},
      {ctp::kReqFromBankToFutureByFuture, true, &SimCtpFront::OnTransfer},
      {ctp::kReqFromFutureToBankByFuture, true, &SimCtpFront::OnTransfer},
  };
  const Request q{s, type, rsp, id, record, *s.book->account, *s.book};
  for (const auto& h : kHandlers) {
    if (h.type != type) continue;
    if (!h.locked) {
      (this->*h.handler)(q);
      return;
    }
    std::lock_guard lock(m_mutex);
    (this->*h.handler)(q);
    return;
  }
  // An unknown request type is answered with an error and the session goes on.
  Answer(s, rsp, id, kErrNotLoggedIn, "不支持的请求", nullptr, 0, 0);
}

// An account's private return of a request it took: the return into its flow, the acknowledgement,
// then the pushes. Caller holds m_mutex.
void SimCtpFront::TakePrivate(const Request& q, uint16_t push, const void* record, size_t size) {
  std::vector<Bytes> pushes;
  PushPrivate(q.book, push, record, size, &pushes);
  Acknowledge(q);
  SendPrivate(q.book, pushes);
}

// Carries the request id alone and stands for "taken"; a refusal goes through Answer instead.
void SimCtpFront::Acknowledge(const Request& q) {
  const Bytes ack = BytesOfLE(q.id);
  Write(q.s, ctp::EncodeFrame(ctp::kAck, ack.data(), ack.size()));
}

void SimCtpFront::OnQrySettlementInfo(const Request& q) {
  const std::string text = StatementOf(q.a.userId);
  std::vector<CThostFtdcSettlementInfoField> parts;
  // Cut by bytes, so a character may be split between two parts and the client has to join them by
  // SequenceNo before decoding. A text of 1200 bytes with a chunk of 500 gives 500, 500 and 200.
  for (size_t pos = 0; pos < text.size(); pos += m_options.statementChunk) {
    CThostFtdcSettlementInfoField r{};
    PutField(r.TradingDay, std::to_string(m_options.tradingDay).c_str());
    r.SettlementID = 1;
    FillInvestor(q.a, r);
    r.SequenceNo = static_cast<int32_t>(parts.size() + 1);
    const size_t n = std::min(m_options.statementChunk, text.size() - pos);
    std::memcpy(r.Content, text.data() + pos, n);
    parts.push_back(r);
  }
  Answer(q.s, q.rsp, q.id, 0, "", parts.data(), parts.size(), sizeof(CThostFtdcSettlementInfoField));
}

// The confirmation is counted and answered but not kept in the book, and Insert does not ask for
// it.
void SimCtpFront::OnSettlementInfoConfirm(const Request& q) {
  ++m_confirms;
  CThostFtdcSettlementInfoConfirmField r{};
  FillInvestor(q.a, r);
  PutField(r.ConfirmDate, std::to_string(m_options.tradingDay).c_str());
  PutField(r.ConfirmTime, Now("%H:%M:%S").c_str());
  Answer(q.s, q.rsp, q.id, 0, "", &r, 1, sizeof r);
}

void SimCtpFront::OnQryInvestor(const Request& q) {
  CThostFtdcInvestorField r{};
  PutField(r.InvestorID, q.a.userId.c_str());
  PutField(r.BrokerID, q.a.brokerId.c_str());
  PutField(r.InvestorName, q.a.name.c_str());
  Answer(q.s, q.rsp, q.id, 0, "", &r, 1, sizeof r);
}

void SimCtpFront::OnQryTradingCode(const Request& q) {
  CThostFtdcTradingCodeField r[5] = {};
  for (int i = 0; i < 5; ++i) {
    PutField(r[i].InvestorID, q.a.userId.c_str());
    PutField(r[i].BrokerID, q.a.brokerId.c_str());
    PutField(r[i].ExchangeID, ExchangeName(kExchangeCodes[i]));
    // An 8 followed by at most the last six characters of the user id: 12345678 becomes 8345678,
    // while a shorter id is used whole.
    PutField(r[i].ClientID, ("8" + q.a.userId.substr(q.a.userId.size() > 6 ? q.a.userId.size() - 6 : 0)).c_str());
  }
  Answer(q.s, q.rsp, q.id, 0, "", r, 5, sizeof r[0]);
}

void SimCtpFront::OnQryTradingAccount(const Request& q) {
  CThostFtdcTradingAccountField r{};
  PutField(r.BrokerID, q.a.brokerId.c_str());
  PutField(r.AccountID, q.a.userId.c_str());
  PutField(r.CurrencyID, "CNY");
  // Taken here because the table runs this handler without the lock.
  std::lock_guard lock(m_mutex);
  // Comes before Funds() is read; the amounts assigned below replace whatever it wrote to those
  // fields.
  SyncBankFunds(q.book, &r);
  const EngineFunds f = q.s.book->engine->Funds();
  r.CurrMargin = f.margin;
  r.FrozenMargin = f.frozenMargin;
  r.PreBalance = f.balance;
  r.CloseProfit = f.closeProfit;
  r.PositionProfit = f.positionProfit;
  r.Available = f.available;
  r.WithdrawQuota = r.Available;
  Answer(q.s, q.rsp, q.id, 0, "", &r, 1, sizeof r);
}

void SimCtpFront::OnQryInvestorPosition(const Request& q) {
  std::lock_guard lock(m_mutex);
  const auto v = PositionsOf(*q.s.book);
  Answer(q.s, q.rsp, q.id, 0, "", v.data(), v.size(), sizeof(CThostFtdcInvestorPositionField));
}

void SimCtpFront::OnQryInstrumentMarginRate(const Request& q) {
  const auto req = LoadLE<CThostFtdcQryInstrumentMarginRateField>(q.record);
  const std::string instrument = ctp::FieldText(req.InstrumentID);
  CThostFtdcInstrumentMarginRateField r{};
  const GatewayQuote* known = m_quotes.FindInstrument(instrument);
  std::memcpy(r.InstrumentID, req.InstrumentID, sizeof r.InstrumentID);
  // The name was copied raw from the request, so the terminator is forced in case the client
  // filled the whole field.
  r.InstrumentID[sizeof r.InstrumentID - 1] = 0;
  FillInvestor(q.a, r);
  r.HedgeFlag = req.HedgeFlag;
  r.LongMarginRatioByMoney = known ? known->marginRatio : 0;
  // An unknown instrument is no error: the answer succeeds with no records.
  Answer(q.s, q.rsp, q.id, 0, "", &r, known ? 1 : 0, sizeof r);
}

void SimCtpFront::OnQryOrder(const Request& q) {
  std::lock_guard lock(m_mutex);
  // A reference to the live list, so the lock has to last until Answer has sent the records.
  const auto& v = q.s.book->orders;
  Answer(q.s, q.rsp, q.id, 0, "", v.data(), v.size(), sizeof(CThostFtdcOrderField));
}

void SimCtpFront::OnQryTrade(const Request& q) {
  std::lock_guard lock(m_mutex);
  const auto& v = q.s.book->trades;
  Answer(q.s, q.rsp, q.id, 0, "", v.data(), v.size(), sizeof(CThostFtdcTradeField));
}

void SimCtpFront::OnQryNotice(const Request& q) {
  CThostFtdcNoticeField r{};
  PutField(r.BrokerID, q.a.brokerId.c_str());
  PutField(r.Content, "模拟期货公司提示: 请注意交易风险, 理性投资。");
  Answer(q.s, q.rsp, q.id, 0, "", &r, 1, sizeof r);
}

void SimCtpFront::OnQryTradingNotice(const Request& q) {
  CThostFtdcTradingNoticeInfoField r{};
  FillInvestor(q.a, r);
  PutField(r.SendTime, Now("%H:%M:%S").c_str());
  PutField(r.FieldContent, "您的账户今日无追加保证金通知。");
  Answer(q.s, q.rsp, q.id, 0, "", &r, 1, sizeof r);
}

// Answers in two frames, first the request's echo and then the token as a push.
void SimCtpFront::OnQueryCFMMCTradingAccountToken(const Request& q) {
  CThostFtdcQueryCFMMCTradingAccountTokenField r{};
  FillInvestor(q.a, r);
  Answer(q.s, q.rsp, q.id, 0, "", &r, 1, sizeof r);
  CThostFtdcCFMMCTradingAccountTokenField t{};
  PutField(t.BrokerID, q.a.brokerId.c_str());
  PutField(t.ParticipantID, (q.a.brokerId + "_01").c_str());
  PutField(t.AccountID, q.a.userId.c_str());
  t.KeyID = 7;
  PutField(t.Token, "T0K3NSIM");
  // Goes to the asking session alone, subscribed or not. With sequence 0 and no place in the flow,
  // it is not replayed later.
  Write(q.s, ctp::EncodePush(ctp::kRtnCFMMCTradingAccountToken, 0, &t, sizeof t));
}

// The option requests share one pattern: build a view of the book, let the rule function decide,
// and hand its reply to ReplyOption. The table already holds m_mutex for them.
void SimCtpFront::OnExecOrderInsert(const Request& q) {
  const auto in = LoadLE<CThostFtdcInputExecOrderField>(q.record);
  CtpOptionBook b = OptionBookOf(q.book, q.s.sessionId);
  ReplyOption(q, ExecOrderInsert(b, in), &in, sizeof in);
}

void SimCtpFront::OnExecOrderAction(const Request& q) {
  const auto in = LoadLE<CThostFtdcInputExecOrderActionField>(q.record);
  CtpOptionBook b = OptionBookOf(q.book, q.s.sessionId);
  ReplyOption(q, ExecOrderAction(b, in), &in, sizeof in);
}

void SimCtpFront::OnForQuoteInsert(const Request& q) {
  const auto in = LoadLE<CThostFtdcInputForQuoteField>(q.record);
  CtpOptionBook b = OptionBookOf(q.book, q.s.sessionId);
  const GatewayQuote* option = FindOption(b, ctp::FieldText(in.InstrumentID));
  // Stays 0 when the instrument is no known option. Otherwise it is the status from the latest
  // tick, found by the exchange's position in kExchangeCodes.
  char status = 0;
  for (size_t i = 0; option != nullptr && i < sizeof kExchangeCodes; ++i)
    if (kExchangeCodes[i] == option->exchange) status = m_exchangeStatus[i];
  ReplyOption(q, ForQuoteInsert(b, in, status), &in, sizeof in);
}

void SimCtpFront::OnOptionSelfCloseInsert(const Request& q) {
  const auto in = LoadLE<CThostFtdcInputOptionSelfCloseField>(q.record);
  CtpOptionBook b = OptionBookOf(q.book, q.s.sessionId);
  ReplyOption(q, SelfCloseInsert(b, in), &in, sizeof in);
}

void SimCtpFront::OnOptionSelfCloseAction(const Request& q) {
  const auto in = LoadLE<CThostFtdcInputOptionSelfCloseActionField>(q.record);
  CtpOptionBook b = OptionBookOf(q.book, q.s.sessionId);
  ReplyOption(q, SelfCloseAction(b, in), &in, sizeof in);
}

void SimCtpFront::OnQryOptionSelfClose(const Request& q) {
  Answer(q.s, q.rsp, q.id, 0, "", q.book.selfCloses.data(), q.book.selfCloses.size(), sizeof(CThostFtdcOptionSelfCloseField));
}

// Returns a copy made under the lock; an unknown user gives an empty list.
std::vector<CThostFtdcExecOrderField> SimCtpFront::ExecOrdersOf(const std::string& userId) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_books.find(userId);
  return found == m_books.end() ? std::vector<CThostFtdcExecOrderField>() : found->second->execOrders;
}

// The values are given by position, so they must follow the member order of CtpOptionBook. The
// last one is the next flow sequence at this moment, so a view is built anew for each request and
// used before anything else is appended. Caller holds m_mutex.
CtpOptionBook SimCtpFront::OptionBookOf(Book& book, int32_t sessionId) {
  return {*book.engine,      m_quotes,       m_options.options,          book.execOrders,
          book.selfCloses,    m_options.frontId, sessionId,              m_options.tradingDay,
          Now("%H:%M:%S"),    &m_nextOrderSys, static_cast<int32_t>(book.flow.size() + 1)};
}

// A refusal echoes the request and changes no flow. A success records its returns first, then
// acknowledges, then pushes, the same order as an order insert.
void SimCtpFront::ReplyOption(const Request& q, const CtpOptionReply& reply, const void* echo, size_t size) {
  if (reply.error != 0) {
    Answer(q.s, q.rsp, q.id, reply.error, reply.text.c_str(), echo, 1, size);
    return;
  }
  std::vector<Bytes> pushes;
  for (const auto& e : reply.execPushes) PushPrivate(q.book, ctp::kRtnExecOrder, &e, sizeof e, &pushes);
  for (const auto& c : reply.selfClosePushes) PushPrivate(q.book, ctp::kRtnOptionSelfClose, &c, sizeof c, &pushes);
  Acknowledge(q);
  SendPrivate(q.book, pushes);
  // PushPrivate has marked the change for each record already; this covers a reply that brings no
  // pushes.
  MarkChanged();
}

void SimCtpFront::SettleOptions() {
  std::lock_guard lock(m_mutex);
  for (auto& [user, book] : m_books) {
    // No session asked for the settlement, so the view gets session id 0.
    CtpOptionBook b = OptionBookOf(*book, 0);
    std::vector<Bytes> pushes;
    for (const auto& e : SettleExecOrders(b)) PushPrivate(*book, ctp::kRtnExecOrder, &e, sizeof e, &pushes);
    // Accounts without a subscribed session miss nothing, as the returns wait in their flow for
    // the next subscription.
    SendPrivate(*book, pushes);
  }
  MarkChanged();
}

}  // namespace sim
