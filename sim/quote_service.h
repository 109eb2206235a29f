// The simulated market behind the quote server: initial data, push subscriptions and pushed quotes,
// contract updates, server notices, and faults at the packet level.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sim/big_order_service.h"
#include "sim/chart_fault.h"
#include "sim/download_service.h"
#include "sim/index_trend_service.h"
#include "sim/market_model.h"
#include "sim/market_packets.h"
#include "sim/news_service.h"
#include "sim/quote_server.h"
#include "sim/ranking_service.h"
#include "sim/stock_events.h"

struct QuoteServiceOptions {
  uint32_t seed = 1;
  int32_t tradingDate = 20261218;
  int32_t dataTime = 1797556200;  // 2026-12-18 09:10 in Shanghai
  // Periodic work of StartTimers; 0 turns each off.
  int pushIntervalMs = 0;
  int pushStocks = 60;
  int pushFutures = 40;
  int fullEvery = 8;
  int dropEverySeconds = 0;
  int malformedEverySeconds = 0;
  // Push to every logged-in client, subscribed or not (a terminal that sends no subscription yet).
  bool pushUnsubscribed = false;
  // Chart replies wait this long (sent by StartTimers' thread); 0 sends them at once.
  int chartDelayMs = 0;
  // The market runs on exchange time marketClockOffset seconds ahead of wall time, inside its hours.
  bool marketClock = false;
  int64_t marketClockOffset = 0;
  // 1-5 news titles pushed to every logged-in client this often (StartTimers); 0 none.
  int newsIntervalMs = 0;
  SimNewsOptions news;
  // What the ranking pages' answers get wrong.
  SimRankFault rankFault = SimRankFault::kNone;
  // A contract stepped along a path: offsets from its last price when the path starts, one step at
  // every timer push (StartTimers) or StepContractPath, the last one then held; -1 none.
  int pathContract = -1;
  std::vector<int32_t> pricePath;
  // What the after-market download's answer gets wrong.
  SimDownloadOptions download;
  // What the information-index answers get wrong.
  SimInfoIndexFault infoIndexFault = SimInfoIndexFault::kNone;
};

// One key of a push subscription: stocks market byte and code, futures market byte and table index.
struct SimWireKey {
  uint8_t market = 0;
  uint8_t rest[6] = {};
};

struct SimSubscription {
  uint8_t slotMask = 0;
  uint8_t listCountPlus3 = 0;
  std::vector<SimWireKey> keys;
};

// A feedback or notice request (0x0C00) as it came, with the user who sent it.
struct SimUserMessage {
  std::string from;
  std::string text;
  std::string target;  // empty: all users (a notice) or none (feedback)
};

// One 0x5000 as it came: code 0 the listed panes, 333 all panes.
struct SimReleasePanes {
  uint16_t code = 0;
  std::vector<uint16_t> panes;
};

// Packets that a careful client must refuse whole.
enum class SimBadPacket {
  kPushCountsTooHigh,  // 0x500 whose counts promise more entries than it carries
  kPushBadMarket,      // 0x500 whose stock entry names market 0x30
  kZqInitTruncated,    // 0x102 cut inside its code records
  kQhInitTruncated,    // 0x8101 cut inside its contracts
  kUpdateBadIndex,     // 0x8106 naming a contract past the table
  kNoticeTooLong,      // 0xC00 whose length field exceeds the packet
};

class CSimChartService;
class CSimDeals;

class QuoteService {
 public:
  // Installs itself as the server's packet handler.
  QuoteService(QuoteServer& server, QuoteServiceOptions options);
  ~QuoteService();
  QuoteService(const QuoteService&) = delete;
  QuoteService& operator=(const QuoteService&) = delete;

  // Initial-data requests go unanswered while set.
  void SetWithholdInitData(bool on) { withholdInit_ = on; }

  // One random push packet to every subscribed client; the number of clients reached.
  int PushOnce();
  int SendNotice(const std::string& text);
  // Sets a stock's (or contract's) last price and pushes its full entry at once; the clients reached.
  int SetStockLastPrice(int stock, int32_t price);
  int SetContractLastPrice(int contract, int32_t price);
  // Moves a contract's last, bid and ask by delta and pushes its full entry at once; the clients reached.
  int ShiftContractQuote(int contract, int32_t delta);
  // The path contract's next price, pushed at once; false when there is no path or it has ended.
  bool StepContractPath();
  // A new path, from the contract's last price as it then stands.
  void SetContractPath(int contract, std::vector<int32_t> offsets);
  // Changes a contract's price base and sends the 0x8106 update to every logged-in client.
  int SendContractUpdate(int index, int32_t priceBase);
  int SendBadPacket(SimBadPacket kind);

  // Chart replies: spoils the next one; while held, replies wait until released (a late reply).
  void SetChartFault(SimChartFault f);
  void SetHoldChartReplies(bool on);
  // Sends the held replies in the order they were asked for; the number sent.
  int ReleaseChartReplies();
  static constexpr size_t kMaxHeldReplies = 64;

  // Pushes count new news titles to every logged-in client; the clients reached.
  int PushNews(int count);
  // The news switches for the answers that follow, and a copy of the titles as they stand.
  void SetNewsOptions(const SimNewsOptions& options);
  std::vector<SimNewsTitle> NewsTitles() const;
  // The ranking pages' fault for the answers that follow.
  void SetRankFault(SimRankFault fault);

  // Runs the periodic pushes and faults of the options on a thread of their own.
  void StartTimers();
  void StopTimers();

  // What clients asked.
  int Requests(uint16_t type) const;
  // The int32 at offset 13 of an initial-data request (its time) or a news catch-up (the newest id held).
  int32_t LastRequestTime(uint16_t type) const;
  // The last information-index request as it came, empty before one.
  std::vector<uint8_t> LastInfoIndexRequest() const;
  // The window id (the requesting pane's number) of the last request of the type, -1 before one.
  int32_t LastWindowId(uint16_t type) const;
  SimSubscription LastSubscription() const;
  bool Subscribed(int client) const;
  // What every push carries besides its random entries (indexes into the market's stocks and
  // contracts): the default followed varieties, each slot's key from the last subscription that
  // named the slot in its mask, and the list of the last subscription.
  std::vector<int> FollowedStocks() const;
  std::vector<int> FollowedContracts() const;
  // The default followed varieties: the Shanghai index 0A0001, the stock 600000 and the nearest
  // copper contract (C1 of market '0', prefix 117).
  static void DefaultFollowed(const CSimMarket& market, std::vector<int>* stocks, std::vector<int>* contracts);
  // The 0x5000 requests whose count matched their length, oldest first (the last kKeptRecords),
  // and how many did not match.
  std::vector<SimReleasePanes> ReleasedPanes() const;
  int RefusedReleases() const;
  // The last kKeptMessages feedback and notice requests whose lengths held, oldest first, and how
  // many did not hold. A notice from the user "admin" goes on to every client or the target's.
  std::vector<SimUserMessage> UserMessages() const;
  int RefusedUserMessages() const;
  static constexpr size_t kKeptMessages = 64;
  // The types of the last kKeptRecords requests in the order they came.
  std::vector<uint16_t> RequestOrder() const;
  static constexpr size_t kKeptRecords = 1024;

  // A copy of the market as the clients were last told it.
  CSimMarket Market() const;

 private:
  void OnPacket(int client, const uint8_t* p, size_t size);
  void OnSubscribe(int client, const uint8_t* p, size_t size);
  // A subscription key as the market holds it; neither index is set for a key it does not hold.
  struct HeldKey {
    int stock = -1;
    int contract = -1;
  };
  HeldKey Resolve(const SimWireKey& key) const;
  // followedStocks_ and followedContracts_ from the defaults, the slots and the list; under mutex_.
  void RebuildFollowed();
  void OnReleasePanes(const uint8_t* p, size_t size);
  void OnUserMessage(int client, const uint8_t* p, size_t size);
  void SendToAll(const SimPacket& p, bool subscribedOnly);
  void PushEntries(const std::vector<int>& stocks, const std::vector<int>& contracts);
  void TimerLoop();
  // Sends the held replies due by then, oldest first; the number sent.
  int SendHeldReplies(std::chrono::steady_clock::time_point by);

  QuoteServer& server_;
  QuoteServiceOptions options_;
  std::atomic<bool> withholdInit_{false};

  mutable std::mutex mutex_;
  size_t pathStep_ = 0;       // of options_.pricePath; under mutex_
  int32_t pathBase_ = 0;
  CSimMarket market_;
  CSimMinutePrices minutes_;
  std::map<uint16_t, int> requests_;
  std::map<uint16_t, int32_t> requestTimes_;
  std::map<uint16_t, uint16_t> windowIds_;
  std::vector<uint8_t> lastInfoIndex_;
  SimSubscription lastSubscription_;
  std::set<int> subscribed_;
  static constexpr int kFollowedSlots = 3;
  HeldKey slots_[kFollowedSlots];
  std::vector<HeldKey> list_;
  std::vector<int> followedStocks_;
  std::vector<int> followedContracts_;
  std::vector<SimReleasePanes> released_;
  int refusedReleases_ = 0;
  std::vector<SimUserMessage> userMessages_;
  int refusedUserMessages_ = 0;
  std::vector<uint16_t> requestOrder_;
  std::unique_ptr<CSimChartService> chart_;
  std::unique_ptr<CSimDeals> deals_;
  CSimIndexTrends indexTrends_;
  CSimBigOrders bigOrders_;
  std::unique_ptr<CSimNews> news_;
  struct HeldReply {
    int client;
    SimPacket packet;
    std::chrono::steady_clock::time_point due;  // max while held for ReleaseChartReplies
  };
  bool holdChart_ = false;
  std::vector<HeldReply> heldChart_;

  std::mutex timerMutex_;
  std::condition_variable timerWake_;
  bool timersStop_ = false;
  std::thread timer_;
};
