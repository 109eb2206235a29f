/*
 * Answers request packets from one simulated market and pushes its changes to clients, either when
 * called or from a timer thread. The server calls OnPacket on its own thread; the packet's first
 * two bytes choose the part that answers, the replies are built under mutex_ and pushed after it
 * is released. The market, the chart, deal and news parts and the records of past requests share
 * that mutex. Subscriptions decide who receives entry pushes and which stocks and contracts random
 * pushes follow. The timer thread has a mutex of its own for stopping and must end before the
 * service is destroyed.
 */
#include "sim/quote_service.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <chrono>
#include <utility>
#include <cstring>
#include <ctime>

#include "platform/afx/bytes.h"
#include "sim/chart_service.h"
#include "sim/deal_service.h"
#include "sim/info_service.h"
#include "sim/market_service.h"
#include "sim/report_service.h"

namespace {

constexpr uint16_t kInfoIndexRequest = 0x0B20;

constexpr uint16_t kZqInitFull = 0x101;
constexpr uint16_t kZqInitSince = 0x111;
constexpr uint16_t kQhInit = 0x8101;
constexpr uint16_t kSubscribe = 0x340;
constexpr uint16_t kNotice = 0xC00;
// What a feedback or notice request may carry, and the user whose requests are notices.
constexpr size_t kMostUserText = 5000;
constexpr size_t kMostUserId = 20;
constexpr const char* kAdminUser = "admin";
constexpr uint16_t kReleasePanes = 0x5000;
constexpr uint16_t kNewsCatchUp = 0x6A10;
constexpr size_t kReqHead = 12;
constexpr size_t kInitRequest = 19;
// One market byte, then six bytes holding a stock code or a contract index.
constexpr size_t kWireKey = 7;
constexpr int kSnapshotStocks = 400;

// The claimed length is separate from the text's real size, so that SendBadPacket can announce
// more than it sends. Bytes 2 to 9 stay zero.
SimPacket Notice(const std::string& text, int32_t claimed) {
  SimPacket p(14 + text.size(), 0);
  StoreLE(p.data(), kNotice);
  StoreLE(p.data() + 10, claimed);
  std::memcpy(p.data() + 14, text.data(), text.size());
  return p;
}

// The stock of a market byte and 6-byte code, -1 for none.
int FindStock(const CSimMarket& market, uint8_t marketByte, const char* code) {
  // Compares exactly six bytes and needs no terminator, so code may point straight into a packet.
  const std::vector<SimStock>& stocks = market.Stocks();
  for (size_t i = 0; i < stocks.size(); ++i)
    if (stocks[i].market == marketByte && std::memcmp(stocks[i].code, code, 6) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace

// Replaces both lists with at most two stocks and the first contract that passes the test below.
// What the market lacks is left out. RebuildFollowed uses this as its base before it adds the
// subscribed keys.
void QuoteService::DefaultFollowed(const CSimMarket& market, std::vector<int>* stocks, std::vector<int>* contracts) {
  stocks->clear();
  contracts->clear();
  for (auto [marketByte, code] : {std::pair<uint8_t, const char*>{0x10, "0A0001"}, {0x11, "600000"}}) {
    int s = FindStock(market, marketByte, code);
    if (s >= 0) stocks->push_back(s);
  }
  const std::vector<SimContract>& list = market.Contracts();
  for (size_t c = 0; c < list.size(); ++c) {
    const SimContract& ct = list[c];
    if (ct.market == '0' && std::memcmp(ct.code, "117", 3) == 0 && market.Series()[static_cast<size_t>(ct.series)].order == 1) {
      contracts->push_back(static_cast<int>(c));
      break;
    }
  }
}

std::vector<int> QuoteService::FollowedStocks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return followedStocks_;
}

std::vector<int> QuoteService::FollowedContracts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return followedContracts_;
}

// Encodes under the lock and sends after releasing it, because SendToAll takes the same mutex,
// which is not recursive.
void QuoteService::PushEntries(const std::vector<int>& stocks, const std::vector<int>& contracts) {
  SimPacket p;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    p = EncodeEntriesPush(market_, stocks, contracts);
  }
  SendToAll(p, !options_.pushUnsubscribed);
}

// An index outside the market changes nothing and returns 0.
int QuoteService::SetStockLastPrice(int stock, int32_t price) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stock < 0 || stock >= static_cast<int>(market_.Stocks().size())) return 0;
    market_.SetStockLastPrice(stock, price);
    // The chart and deal parts take in the new price under the same lock as the change, before the
    // push leaves.
    chart_->Observe(market_);
    deals_->Observe(market_);
  }
  PushEntries({stock}, {});
  std::lock_guard<std::mutex> lock(mutex_);
  return options_.pushUnsubscribed ? static_cast<int>(server_.LoggedInClients().size()) : static_cast<int>(subscribed_.size());
}

int QuoteService::SetContractLastPrice(int contract, int32_t price) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (contract < 0 || contract >= static_cast<int>(market_.Contracts().size())) return 0;
    market_.SetContractLastPrice(contract, price);
    chart_->Observe(market_);
  }
  PushEntries({}, {contract});
  std::lock_guard<std::mutex> lock(mutex_);
  return options_.pushUnsubscribed ? static_cast<int>(server_.LoggedInClients().size()) : static_cast<int>(subscribed_.size());
}

// Moves the quote by delta, where SetContractLastPrice sets a price outright.
int QuoteService::ShiftContractQuote(int contract, int32_t delta) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (contract < 0 || contract >= static_cast<int>(market_.Contracts().size())) return 0;
    market_.ShiftContractQuote(contract, delta);
    chart_->Observe(market_);
  }
  PushEntries({}, {contract});
  std::lock_guard<std::mutex> lock(mutex_);
  return options_.pushUnsubscribed ? static_cast<int>(server_.LoggedInClients().size()) : static_cast<int>(subscribed_.size());
}

bool QuoteService::StepContractPath() {
  int32_t price;
  int c;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    c = options_.pathContract;
    if (c < 0 || c >= static_cast<int>(market_.Contracts().size()) || pathStep_ >= options_.pricePath.size()) return false;
    // The base is read on the first step only, and every offset counts from it, not from the step
    // before: base 1000 with offsets 10 and -5 gives 1010, then 995.
    if (pathStep_ == 0) pathBase_ = market_.Contracts()[static_cast<size_t>(c)].words[8];
    price = pathBase_ + options_.pricePath[pathStep_++];
  }
  // Called after the lock is released, since SetContractLastPrice takes mutex_ itself.
  SetContractLastPrice(c, price);
  return true;
}

void QuoteService::SetContractPath(int contract, std::vector<int32_t> offsets) {
  std::lock_guard<std::mutex> lock(mutex_);
  options_.pathContract = contract;
  options_.pricePath = std::move(offsets);
  // Going back to step 0 also makes the next step read a fresh base price.
  pathStep_ = 0;
}

QuoteService::QuoteService(QuoteServer& server, QuoteServiceOptions options)
    : server_(server), options_(options), market_(options.seed, options.tradingDate, options.dataTime),
      chart_(std::make_unique<CSimChartService>(options.seed)), deals_(std::make_unique<CSimDeals>()),
      news_(std::make_unique<CSimNews>(options.seed, market_, options.dataTime, options.news)) {
  chart_->SetInfoIndexFault(options_.infoIndexFault);
  // The order matters: the clock is switched before the chart is seeded from the market, and the
  // deals are seeded from the chart.
  if (options_.marketClock) {
    market_.UseMarketClock(options_.marketClockOffset);
    chart_->SeedToday(market_);
    deals_->Seed(market_, *chart_);
  }
  DefaultFollowed(market_, &followedStocks_, &followedContracts_);
  // Set last, because the server thread may call OnPacket as soon as the handler is in place.
  server_.SetPacketHandler([this](int client, const uint8_t* p, size_t size) { OnPacket(client, p, size); });
}

// The timer thread uses the members and the server, so it ends first. Clearing the handler then
// waits for a running OnPacket, because the server calls it under the lock that SetPacketHandler
// takes.
QuoteService::~QuoteService() {
  StopTimers();
  server_.SetPacketHandler(nullptr);
}

// Runs on the server thread under the server's lock: never call into the server holding mutex_.
// A subscription is counted once it took effect, so that a test seeing the count sees its keys.
void QuoteService::OnPacket(int client, const uint8_t* p, size_t size) {
  // The server delivers no packet shorter than 12 bytes, so the type can be read without a size
  // check.
  uint16_t type = LoadLE<uint16_t>(p);
  if (type == kSubscribe) OnSubscribe(client, p, size);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++requests_[type];
    if (size >= 4) windowIds_[type] = LoadLE<uint16_t>(p + 2);
    // Keeps the latest kKeptRecords types by discarding the oldest.
    if (requestOrder_.size() == kKeptRecords) requestOrder_.erase(requestOrder_.begin());
    requestOrder_.push_back(type);
    // The time is the int32 at offset 13; a shorter request is still counted but leaves the
    // recorded time alone.
    if (size >= kInitRequest && (type == kZqInitFull || type == kZqInitSince || type == kQhInit || type == kNewsCatchUp)) {
      requestTimes_[type] = LoadLE<int32_t>(p + 13);
    }
    if (type == kInfoIndexRequest) lastInfoIndex_.assign(p, p + size);
  }
  if (type == kSubscribe) return;
  if (type == kReleasePanes) {
    OnReleasePanes(p, size);
    return;
  }
  if (type == kSimBigOrderRequest) {
    // The replies are gathered under mutex_ and pushed outside it, and the branches below follow
    // the same pattern.
    std::vector<SimPacket> replies;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      replies = bigOrders_.Answer(client, p, size);
    }
    for (const SimPacket& reply : replies) server_.Push(client, reply.data(), reply.size());
    return;
  }
  if (type == kNotice) {
    OnUserMessage(client, p, size);
    return;
  }
  // The first test that matches takes the request; what none of them claims reaches the ranking,
  // report and market answers at the end.
  if (IsIndexTrendRequest(type)) {
    std::vector<SimPacket> replies;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      replies = indexTrends_.Answer(market_, *chart_, p, size);
    }
    for (const SimPacket& reply : replies) server_.Push(client, reply.data(), reply.size());
    return;
  }
  if (CSimChartService::IsChartRequest(type)) {
    std::vector<SimPacket> replies;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      replies = chart_->Answer(market_, client, p, size);
      if (holdChart_ || options_.chartDelayMs > 0) {
        // The latest possible time marks a reply that waits for ReleaseChartReplies; holding takes
        // precedence over the fixed delay.
        const auto due = holdChart_ ? std::chrono::steady_clock::time_point::max()
                                    : std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.chartDelayMs);
        for (SimPacket& r : replies) {
          // A full queue loses its oldest reply to make room for the new one.
          if (heldChart_.size() == kMaxHeldReplies) heldChart_.erase(heldChart_.begin());
          heldChart_.push_back({client, std::move(r), due});
        }
        replies.clear();
      }
    }
    if (replies.empty()) {
      timerWake_.notify_all();
      return;
    }
    for (const SimPacket& reply : replies) server_.Push(client, reply.data(), reply.size());
    return;
  }
  if (type == 0xDFFF) {
    std::vector<SimPacket> replies;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      replies = AnswerDownload(market_, *chart_, p, size, options_.download);
    }
    for (const SimPacket& reply : replies) server_.Push(client, reply.data(), reply.size());
    return;
  }
  if (CSimNews::IsNewsRequest(type)) {
    std::vector<SimPacket> replies;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      replies = news_->Answer(p, size);
    }
    for (const SimPacket& reply : replies) server_.Push(client, reply.data(), reply.size());
    return;
  }
  if (CSimDeals::IsDealRequest(type)) {
    std::vector<SimPacket> replies;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Brings the deals up to the present market before they answer.
      deals_->Observe(market_);
      replies = deals_->Answer(market_, p, size);
    }
    for (const SimPacket& reply : replies) server_.Push(client, reply.data(), reply.size());
    return;
  }
  if (IsSimInfoRequest(type)) {
    std::vector<SimPacket> replies;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      replies = AnswerSimInfoRequest(market_, p, size);
    }
    for (const SimPacket& reply : replies) server_.Push(client, reply.data(), reply.size());
    return;
  }
  // Silences the ranking, report and market requests that get this far, not only the init ones.
  // They have already been counted above.
  if (withholdInit_) return;
  std::vector<SimPacket> replies;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (IsRankingPageRequest(type)) {
      // The minute records take in the present market before the ranking page is built from them.
      minutes_.Observe(market_);
      replies = AnswerRankingPage(market_, minutes_, p, size, options_.rankFault);
    } else {
      replies = IsReportRequest(type) ? AnswerReportRequest(market_, p, size) : AnswerMarketRequest(market_, p, size);
    }
  }
  for (const SimPacket& reply : replies) server_.Push(client, reply.data(), reply.size());
}

// The caller holds mutex_, as the market is read here.
QuoteService::HeldKey QuoteService::Resolve(const SimWireKey& key) const {
  HeldKey held;
  // The market byte decides how the other six are read: from 0x30 up they begin with an int32
  // contract index, while 0x10 or 0x11 means a stock code to look up.
  if (key.market >= '0') {
    int32_t index = LoadLE<int32_t>(key.rest);
    if (index >= 0 && index < static_cast<int32_t>(market_.Contracts().size())) held.contract = index;
  } else {
    held.stock = FindStock(market_, key.market, reinterpret_cast<const char*>(key.rest));
  }
  return held;
}

// Starts again from the defaults, so keys no longer held disappear. A key that is in a slot and in
// the list, or is already a default, is added once. The caller holds mutex_.
void QuoteService::RebuildFollowed() {
  DefaultFollowed(market_, &followedStocks_, &followedContracts_);
  auto add = [this](const HeldKey& k) {
    for (auto [list, i] : {std::pair{&followedStocks_, k.stock}, std::pair{&followedContracts_, k.contract}})
      if (i >= 0 && std::find(list->begin(), list->end(), i) == list->end()) list->push_back(i);
  };
  for (const HeldKey& k : slots_) add(k);
  for (const HeldKey& k : list_) add(k);
}

// subscribe -> uint16 0x340, int16 window, uint32 requester, uint8 mask, uint8 list + 3, int16 n, n x 7-byte key
// The keys are first one per slot whose mask bit is set, in slot order, then the list. A slot not in
// the mask keeps its key (a list-only request has mask 0); the list replaces the one held.
void QuoteService::OnSubscribe(int client, const uint8_t* p, size_t size) {
  if (size < kReqHead) return;
  int16_t n = LoadLE<int16_t>(p + 10);
  // A negative n is refused before the cast could turn it into a huge count. The size must match
  // exactly: n = 3 needs 12 + 21 = 33 bytes.
  if (n < 0 || size != kReqHead + kWireKey * static_cast<size_t>(n)) return;
  // Mask bits beyond the slots are ignored here.
  const auto slotMask = static_cast<uint8_t>(p[8] & ((1u << kFollowedSlots) - 1));
  // Each slot bit uses up one key. With two bits set and n = 5, the first two keys fill those
  // slots and the other three form the list.
  if (std::popcount(slotMask) > n) return;
  SimSubscription s;
  // The mask and the list count are kept as sent, for LastSubscription; the list's real length
  // follows from n.
  s.slotMask = p[8];
  s.listCountPlus3 = p[9];
  s.keys.resize(static_cast<size_t>(n));
  for (int16_t i = 0; i < n; ++i) {
    const uint8_t* k = p + kReqHead + kWireKey * static_cast<size_t>(i);
    s.keys[static_cast<size_t>(i)].market = k[0];
    std::memcpy(s.keys[static_cast<size_t>(i)].rest, k + 1, 6);
  }
  std::vector<SimPacket> snapshot;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Named keys the market does not hold are left out.
    size_t next = 0;
    for (int slot = 0; slot < kFollowedSlots; ++slot)
      if (slotMask & (1u << slot)) slots_[slot] = Resolve(s.keys[next++]);
    list_.clear();
    for (; next < s.keys.size(); ++next) list_.push_back(Resolve(s.keys[next]));
    RebuildFollowed();
    // Moves the keys away, so they have to be resolved into slots_ and list_ before this.
    lastSubscription_ = std::move(s);
    subscribed_.insert(client);
    int stockCount = static_cast<int>(market_.Stocks().size());
    // Splits the stocks over several packets: 1000 stocks give three, starting at 0, 400 and 800.
    // The contracts follow in one packet of their own.
    for (int first = 0; first < stockCount; first += kSnapshotStocks)
      snapshot.push_back(EncodeSnapshotPush(market_, first, kSnapshotStocks, 0, 0));
    snapshot.push_back(EncodeSnapshotPush(market_, 0, 0, 0, static_cast<int>(market_.Contracts().size())));
  }
  // The server holds its lock until the handler returns, so pushes from other threads queue behind
  // this snapshot.
  for (const SimPacket& packet : snapshot) server_.Push(client, packet.data(), packet.size());
}

// release panes -> uint16 0x5000, uint16 0, uint32 0, uint16 code, uint16 n, n x uint16 pane
void QuoteService::OnReleasePanes(const uint8_t* p, size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The first test guards the read of the count at offset 10. Two panes need exactly 12 + 4 = 16
  // bytes; any other size is counted as refused and not recorded.
  if (size < kReqHead || size != kReqHead + 2 * static_cast<size_t>(LoadLE<uint16_t>(p + 10))) {
    ++refusedReleases_;
    return;
  }
  SimReleasePanes r;
  r.code = LoadLE<uint16_t>(p + 8);
  r.panes.resize(LoadLE<uint16_t>(p + 10));
  for (size_t i = 0; i < r.panes.size(); ++i) r.panes[i] = LoadLE<uint16_t>(p + kReqHead + 2 * i);
  if (released_.size() == kKeptRecords) released_.erase(released_.begin());
  released_.push_back(std::move(r));
}

std::vector<SimReleasePanes> QuoteService::ReleasedPanes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return released_;
}

int QuoteService::RefusedReleases() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refusedReleases_;
}

std::vector<uint16_t> QuoteService::RequestOrder() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requestOrder_;
}

// 0x0C00 -> 6 bytes, uint16 U at 8, uint16 T at 10, T bytes of text and a zero, U bytes of the target
void QuoteService::OnUserMessage(int client, const uint8_t* p, size_t size) {
  // A packet too short for its two lengths leaves both at 0.
  const size_t u = size >= 12 ? LoadLE<uint16_t>(p + 8) : 0, t = size >= 12 ? LoadLE<uint16_t>(p + 10) : 0;
  // The sizes are checked before the terminator is read. A text of 5 bytes and a target of 3 need
  // 12 + 5 + 1 + 3 = 21 bytes, with the zero at index 17.
  if (size < 12 || t == 0 || t > kMostUserText || u > kMostUserId || size != 12 + t + 1 + u || p[12 + t] != 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++refusedUserMessages_;
    return;
  }
  // The sender's name comes from the login, not from the packet, and is looked up before mutex_ is
  // taken.
  SimUserMessage m{server_.ClientUser(client), std::string(reinterpret_cast<const char*>(p + 12), t),
                   std::string(reinterpret_cast<const char*>(p + 13 + t), u)};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (userMessages_.size() == kKeptMessages) userMessages_.erase(userMessages_.begin());
    userMessages_.push_back(m);
  }
  // Messages from every user are recorded above, but only this user's go on to clients as notices.
  if (m.from != kAdminUser) return;
  const SimPacket notice = Notice(m.text, static_cast<int32_t>(m.text.size()));
  // An empty target means all logged-in clients. A named user gets the notice on each connection,
  // and a user who is not logged in gets none.
  if (m.target.empty()) SendToAll(notice, false);
  else for (int c : server_.ClientsOfUser(m.target)) server_.Push(c, notice.data(), notice.size());
}

std::vector<SimUserMessage> QuoteService::UserMessages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return userMessages_;
}

int QuoteService::RefusedUserMessages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refusedUserMessages_;
}

// The ids are copied first, so mutex_ is free while the server is called.
void QuoteService::SendToAll(const SimPacket& p, bool subscribedOnly) {
  std::vector<int> clients;
  if (subscribedOnly) {
    std::lock_guard<std::mutex> lock(mutex_);
    clients.assign(subscribed_.begin(), subscribed_.end());
  } else {
    clients = server_.LoggedInClients();
  }
  std::vector<int> gone;
  for (int c : clients) {
    // A failed push can mean a closed connection or a full outbox; the server drops the client in
    // the second case too.
    if (!server_.Push(c, p.data(), p.size())) gone.push_back(c);
  }
  if (subscribedOnly && !gone.empty()) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The server gives each connection a new id, so a stale id removed here cannot belong to a
    // later client.
    for (int c : gone) subscribed_.erase(c);
  }
}

int QuoteService::PushOnce() {
  SimPacket p;
  size_t reached;
  std::map<int, std::vector<SimPacket>> bigOrderPushes;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // With no subscriber and pushes meant for subscribers only, nothing is encoded or observed on
    // this tick.
    if (subscribed_.empty() && !options_.pushUnsubscribed) return 0;
    p = EncodeRandomPush(market_, options_.pushStocks, options_.pushFutures, options_.fullEvery, followedStocks_,
                         followedContracts_);
    // The observers run after the encoding call and under the same lock, so they all see one state
    // of the market.
    chart_->Observe(market_);
    deals_->Observe(market_);
    minutes_.Observe(market_);
    indexTrends_.Observe(market_);
    bigOrders_.Observe(market_);
    // Taken out under the lock and sent after it, sorted by the client that asked.
    bigOrderPushes = bigOrders_.TakePushes();
    reached = subscribed_.size();
  }
  // A full outbox drops the rest of this push's orders; a client that is gone asks no more.
  for (const auto& [client, packets] : bigOrderPushes) {
    for (const SimPacket& packet : packets)
      if (!server_.Push(client, packet.data(), packet.size())) break;
    // Checked after the pushes, so a client lost during them is noticed at once. The list is
    // fetched before mutex_ is taken.
    const std::vector<int> clients = server_.LoggedInClients();
    if (std::find(clients.begin(), clients.end(), client) == clients.end()) {
      std::lock_guard<std::mutex> lock(mutex_);
      bigOrders_.Forget(client);
    }
  }
  if (options_.pushUnsubscribed) {
    SendToAll(p, false);
    return static_cast<int>(server_.LoggedInClients().size());
  }
  SendToAll(p, true);
  std::lock_guard<std::mutex> lock(mutex_);
  // Subscribers lost while sending lower the second number, and clients that joined meanwhile must
  // not raise the result: from 3, one loss gives 2, while one newcomer leaves it at 3.
  return static_cast<int>(std::min(reached, subscribed_.size()));
}

// Returns how many clients were logged in just before sending, not how many pushes succeeded.
int QuoteService::SendNotice(const std::string& text) {
  std::vector<int> clients = server_.LoggedInClients();
  SendToAll(Notice(text, static_cast<int32_t>(text.size())), false);
  return static_cast<int>(clients.size());
}

int QuoteService::SendContractUpdate(int index, int32_t priceBase) {
  SimPacket p;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= static_cast<int>(market_.Contracts().size())) return 0;
    // The change and its encoding share one lock, so no other change can come between them.
    market_.ChangeContract(index, priceBase);
    p = EncodeQhUpdate(market_, {index}, market_.QuoteTime());
  }
  std::vector<int> clients = server_.LoggedInClients();
  SendToAll(p, false);
  return static_cast<int>(clients.size());
}

// Each case breaks one particular thing in a packet, which then goes to all logged-in clients
// whether subscribed or not.
int QuoteService::SendBadPacket(SimBadPacket kind) {
  SimPacket p;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (kind) {
      case SimBadPacket::kPushCountsTooHigh: {
        p = EncodeSnapshotPush(market_, 0, 3, 0, 0);
        // Claims five stocks where the packet was encoded for three.
        StoreLE<int16_t>(p.data() + 2, 5);
        break;
      }
      case SimBadPacket::kPushBadMarket: {
        p = EncodeSnapshotPush(market_, 100, 1, 0, 0);
        p[7] = 0x30;  // market byte of the only entry
        break;
      }
      case SimBadPacket::kZqInitTruncated:
        p = EncodeZqInit(market_);
        // Keeps the first 591 bytes. This cuts only if the packet is longer, because resize would
        // pad a shorter one with zeros.
        p.resize(274 + 31 * 10 + 7);
        break;
      case SimBadPacket::kQhInitTruncated:
        p = EncodeQhInit(market_);
        // Keeps the first 22 + 147 + 11 = 180 bytes, on the same condition.
        p.resize(22 + 49 * 3 + 11);
        break;
      case SimBadPacket::kUpdateBadIndex: {
        p = EncodeQhUpdate(market_, {0}, market_.QuoteTime());
        // Valid indexes end one below the contract count, so the count itself is the first that
        // names nothing.
        StoreLE(p.data() + 22 + 33, static_cast<int16_t>(market_.Contracts().size()));
        break;
      }
      case SimBadPacket::kNoticeTooLong:
        // Claims 4000 bytes for a text of four characters.
        p = Notice("主站维护", 4000);
        break;
    }
  }
  std::vector<int> clients = server_.LoggedInClients();
  SendToAll(p, false);
  return static_cast<int>(clients.size());
}

// Does nothing while the timer thread runs. After StopTimers the flag has to be cleared, or a new
// thread would end at once.
void QuoteService::StartTimers() {
  if (timer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(timerMutex_);
    timersStop_ = false;
  }
  timer_ = std::thread([this] { TimerLoop(); });
}

void QuoteService::StopTimers() {
  if (!timer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(timerMutex_);
    // Set under timerMutex_, so the change cannot fall between the loop's check of the flag and
    // its going to sleep, where the wake-up would be lost.
    timersStop_ = true;
  }
  timerWake_.notify_all();
  timer_.join();
}

void QuoteService::TimerLoop() {
  using Clock = std::chrono::steady_clock;
  // An interval of zero or less switches its timer off, as each use below tests for that first.
  auto start = Clock::now();
  auto nextPush = start + std::chrono::milliseconds(options_.pushIntervalMs);
  auto nextDrop = start + std::chrono::seconds(options_.dropEverySeconds);
  auto nextBad = start + std::chrono::seconds(options_.malformedEverySeconds);
  auto nextNews = start + std::chrono::milliseconds(options_.newsIntervalMs);
  // Starting from the seed makes the series of news counts the same in each run with that seed.
  uint32_t newsCount = options_.seed;
  int badKind = 0;
  std::unique_lock<std::mutex> lock(timerMutex_);
  while (!timersStop_) {
    // Sleeps for a second at most, even with every timer off.
    auto next = Clock::now() + std::chrono::seconds(1);
    if (options_.pushIntervalMs > 0) next = std::min(next, nextPush);
    if (options_.dropEverySeconds > 0) next = std::min(next, nextDrop);
    if (options_.malformedEverySeconds > 0) next = std::min(next, nextBad);
    if (options_.newsIntervalMs > 0) next = std::min(next, nextNews);
    if (options_.chartDelayMs > 0) {
      // Takes mutex_ inside timerMutex_, so timerMutex_ must not be taken by code that already
      // holds mutex_.
      std::lock_guard<std::mutex> held(mutex_);
      for (const HeldReply& r : heldChart_) next = std::min(next, r.due);
    }
    if (timerWake_.wait_until(lock, next, [this] { return timersStop_; })) break;
    // Released during the work, so StopTimers can set its flag while a push is under way.
    lock.unlock();
    auto now = Clock::now();
    if (options_.chartDelayMs > 0) SendHeldReplies(now);
    if (options_.pushIntervalMs > 0 && now >= nextPush) {
      PushOnce();
      StepContractPath();
      // Counting from the planned time keeps the pace steady, and falling behind skips ticks
      // instead of sending a burst. With an interval of 100 and a tick due at 1000, running at
      // 1030 plans 1100, while running at 1250 plans 1350.
      nextPush += std::chrono::milliseconds(options_.pushIntervalMs);
      if (nextPush < now) nextPush = now + std::chrono::milliseconds(options_.pushIntervalMs);
    }
    if (options_.newsIntervalMs > 0 && now >= nextNews) {
      // The unsigned product wraps by design. The upper 16 bits pick 1 to 5 titles: a value of 7
      // gives 7 % 5 + 1 = 3.
      newsCount = newsCount * 1103515245u + 12345u;
      PushNews(1 + static_cast<int>((newsCount >> 16) % 5));
      nextNews = now + std::chrono::milliseconds(options_.newsIntervalMs);
    }
    if (options_.dropEverySeconds > 0 && now >= nextDrop) {
      server_.DropAll();
      nextDrop = now + std::chrono::seconds(options_.dropEverySeconds);
    }
    if (options_.malformedEverySeconds > 0 && now >= nextBad) {
      SendBadPacket(static_cast<SimBadPacket>(badKind));
      // Goes through the kinds in turn and starts over after kNoticeTooLong, which has to stay the
      // last of them.
      badKind = (badKind + 1) % (static_cast<int>(SimBadPacket::kNoticeTooLong) + 1);
      nextBad = now + std::chrono::seconds(options_.malformedEverySeconds);
    }
    lock.lock();
  }
}

int QuoteService::PushNews(int count) {
  SimPacket p;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    p = news_->Push(count, static_cast<int32_t>(std::time(nullptr)));
  }
  SendToAll(p, false);
  return static_cast<int>(server_.LoggedInClients().size());
}

void QuoteService::SetRankFault(SimRankFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  options_.rankFault = fault;
}

void QuoteService::SetNewsOptions(const SimNewsOptions& options) {
  std::lock_guard<std::mutex> lock(mutex_);
  news_->Options() = options;
}

std::vector<SimNewsTitle> QuoteService::NewsTitles() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return news_->Titles();
}

void QuoteService::SetChartFault(SimChartFault f) {
  std::lock_guard<std::mutex> lock(mutex_);
  chart_->SetFault(f);
}

// Switching this off does not send what is already held; those replies still wait for
// ReleaseChartReplies.
void QuoteService::SetHoldChartReplies(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  holdChart_ = on;
}

// The latest possible time covers every reply, both the held ones and the delayed ones that are
// not yet due.
int QuoteService::ReleaseChartReplies() { return SendHeldReplies(std::chrono::steady_clock::time_point::max()); }

int QuoteService::SendHeldReplies(std::chrono::steady_clock::time_point by) {
  std::vector<HeldReply> due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The stable partition keeps the order of arrival, so a client gets its replies in the order
    // they were made.
    auto split = std::stable_partition(heldChart_.begin(), heldChart_.end(), [by](const HeldReply& r) { return r.due <= by; });
    due.assign(std::make_move_iterator(heldChart_.begin()), std::make_move_iterator(split));
    heldChart_.erase(heldChart_.begin(), split);
  }
  int sent = 0;
  // Replies whose push fails are not counted and not kept for another try.
  for (const HeldReply& r : due) sent += server_.Push(r.client, r.packet.data(), r.packet.size()) ? 1 : 0;
  return sent;
}

int QuoteService::Requests(uint16_t type) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = requests_.find(type);
  return it == requests_.end() ? 0 : it->second;
}

// Returns 0 when no time was recorded, the same as for a request that carried 0.
int32_t QuoteService::LastRequestTime(uint16_t type) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = requestTimes_.find(type);
  return it == requestTimes_.end() ? 0 : it->second;
}

std::vector<uint8_t> QuoteService::LastInfoIndexRequest() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastInfoIndex_;
}

int32_t QuoteService::LastWindowId(uint16_t type) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windowIds_.find(type);
  return it == windowIds_.end() ? -1 : it->second;
}

SimSubscription QuoteService::LastSubscription() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastSubscription_;
}

// A client that disconnected still counts until a push to the subscribers fails for it.
bool QuoteService::Subscribed(int client) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return subscribed_.count(client) != 0;
}

// Returns a copy, so the caller can read it without the lock but does not see later changes.
CSimMarket QuoteService::Market() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return market_;
}
