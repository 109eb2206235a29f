/*
 * Exercises the list of contracts whose pushes the client subscribes to: adding single contracts,
 * turning the list into a request packet, and rebuilding it from composite fields and alerts
 * without losing contracts added directly. The tests load the simulated market first, because the
 * keys they use are built from rows of its futures code table. The list is a global shared between
 * tests, so the fixtures empty it before and after. g_subscriptionMutex guards it, and the helpers
 * that touch the list take the lock themselves, so they must not be called with it held.
 */
#include "core/push_subscription.h"

#include <cstring>
#include <thread>

#include "core/code_tables.h"
#include "core/composite_fields.h"
#include "core/frame_settings.h"
#include "core/price_alerts.h"
#include "market_fixture.h"

namespace {

class PushSubscription : public MarketFixture {
 protected:
  void SetUp() override {
    MarketFixture::SetUp();
    // Entries left over from an earlier test would upset the exact size checks below.
    Clear();
  }
  void TearDown() override {
    Clear();
    MarketFixture::TearDown();
  }
  static void Clear() {
    std::lock_guard<std::mutex> lock(g_subscriptionMutex);
    g_subscriptions.clear();
  }
  // Needs a loaded market and an index inside the futures table. The key starts zeroed so that
  // fields not set here match in the whole-key memcmp comparisons.
  static ST_ContractKey KeyOfFutures(int index) {
    ST_ContractKey key{};
    key.market = g_pQhCodes[index].market;
    std::memcpy(key.code, g_pQhCodes[index].code, sizeof key.code);
    key.index = static_cast<int16_t>(index);
    return key;
  }
};

}  // namespace

TEST_F(PushSubscription, AnOptionBringsItsUnderlyingOnceAndNothingIsListedTwice) {
  LoadMarket();
  int option = -1;
  for (int i = 0; i < g_nQhCodes && option < 0; ++i) {
    const ST_QhContract& c = g_pQhContracts[i];
    // A negative link has no table row to build the underlying's key from, so such options are
    // passed over.
    if ((c.kindFlags & QH_KIND_OPTION) && c.link >= 0 && g_pQhCodes[i].market <= '5') option = i;
  }
  ASSERT_GE(option, 0) << "the simulated market lists exchange options";
  const ST_ContractKey key = KeyOfFutures(option);
  const ST_ContractKey underlying = KeyOfFutures(g_pQhContracts[option].link);

  EXPECT_TRUE(AddSubscription(key));
  // The repeated key and the empty key are both refused with false and add nothing, so three calls
  // leave two entries: the option first, then its underlying.
  EXPECT_FALSE(AddSubscription(key));
  EXPECT_FALSE(AddSubscription(ST_ContractKey{}));
  ASSERT_EQ(g_subscriptions.size(), 2u);
  EXPECT_EQ(std::memcmp(&g_subscriptions[0], &key, sizeof key), 0);
  EXPECT_EQ(std::memcmp(&g_subscriptions[1], &underlying, sizeof key), 0);
}

TEST_F(PushSubscription, ARequestCountsAtMost252ListEntries) {
  LoadMarket();
  ASSERT_GT(g_nQhCodes, 260);
  struct Case {
    int listed;
    int keys;
    // The count byte runs three ahead of the list: 251 entries give 254 and 252 give 255. At 253
    // the byte stays at 255 and the keys stop at 252.
    uint8_t countByte;
  } cases[] = {{251, 251, 254}, {252, 252, 255}, {253, 252, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed);
    Clear();
    for (int i = 0; i < c.listed; ++i) AddSubscription(KeyOfFutures(i));
    // An option here could bring in its underlying as an extra entry, and the list would no longer
    // hold exactly the requested number.
    ASSERT_EQ(static_cast<int>(g_subscriptions.size()), c.listed) << "no options among the first contracts";
    int listCount = 0;
    std::vector<ST_WireKey> keys = SubscriptionWireKeys(&listCount);
    EXPECT_EQ(listCount, c.listed);
    ASSERT_EQ(static_cast<int>(keys.size()), c.keys);
    std::vector<uint8_t> request = MakeSubscribeRequest(0x05, listCount, keys);
    // Twelve head bytes, then seven per key: 252 keys make 1776 bytes.
    ASSERT_EQ(request.size(), 12u + 7u * keys.size());
    EXPECT_EQ(request[0] | request[1] << 8, PKT_SUBSCRIBE);
    EXPECT_EQ(request[8], 0x05);
    EXPECT_EQ(request[9], c.countByte);
    EXPECT_EQ(request[10] | request[11] << 8, c.keys);
    int32_t firstIndex;
    // The first key starts at byte 12 with its market, so its index begins at the unaligned byte
    // 13 and has to be copied out.
    std::memcpy(&firstIndex, request.data() + 13, 4);
    EXPECT_EQ(firstIndex, 0) << "a futures key goes by its table index";
  }
}

namespace {

class Rebuild : public PushSubscription {
 protected:
  // The rebuild's sources are emptied before it runs, so it has nothing left to list; the base
  // teardown then removes the contracts that were added directly.
  void TearDown() override {
    g_compositeFields.clear();
    g_predictAlerts.clear();
    g_bPredictAlertOn = 0;
    RebuildSubscriptions();
    PushSubscription::TearDown();
  }
  // Locks a non-recursive mutex, so callers that also inspect the list take the lock after their
  // last call to this.
  static bool Listed(const ST_ContractKey& key) {
    std::lock_guard<std::mutex> lock(g_subscriptionMutex);
    for (const ST_ContractKey& k : g_subscriptions)
      if (std::memcmp(&k, &key, sizeof key) == 0) return true;
    return false;
  }
  // Fills the related slots in the order given, empty keys included, because a test needs an empty
  // one in the middle. The list must fit in the related array.
  static ST_CompositeField Association(const ST_ContractKey& a, std::initializer_list<ST_ContractKey> related) {
    ST_CompositeField f{};
    f.keyA = a;
    int i = 0;
    for (const ST_ContractKey& k : related) f.related[i++] = k;
    return f;
  }
};

}  // namespace

TEST_F(Rebuild, RebuildingKeepsTheTradingSidesContracts) {
  LoadMarket();
  const ST_ContractKey traded = KeyOfFutures(3), related = KeyOfFutures(4), alert = KeyOfFutures(5);
  ASSERT_TRUE(AddSubscription(traded));
  g_compositeFields.push_back(Association(KeyOfFutures(0), {related}));
  g_predictAlerts.push_back(ST_PredictAlert{alert, 100, 0, 0});
  g_bPredictAlertOn = 1;
  RebuildSubscriptions();
  EXPECT_TRUE(Listed(traded) && Listed(related) && Listed(alert));

  // Alerts off: the alert contract goes, the traded and the related one stay; a contract the trading
  // side asks for after the rebuild listed it stays once the association is gone.
  ASSERT_FALSE(AddSubscription(related));
  g_compositeFields.clear();
  g_bPredictAlertOn = 0;
  RebuildSubscriptions();
  EXPECT_TRUE(Listed(traded));
  EXPECT_TRUE(Listed(related));
  EXPECT_FALSE(Listed(alert));
  std::lock_guard<std::mutex> lock(g_subscriptionMutex);
  EXPECT_EQ(g_subscriptions.size(), 2u);
}

TEST_F(Rebuild, AnEmptyRelatedKeyEndsTheAssociationsKeys) {
  LoadMarket();
  // Reading stops at the first empty related key. This association therefore gives nothing, and
  // the one with 7, empty, 8 gives contract 7 alone.
  ST_CompositeField f = Association(KeyOfFutures(0), {ST_ContractKey{}, KeyOfFutures(1), KeyOfFutures(2)});
  ST_CompositeFieldItem item{};
  std::strcpy(item.szFormula, "SPREAD");
  item.fieldId = 5000;
  f.SetItem(0, item);
  g_compositeFields.push_back(f);
  g_compositeFields.push_back(Association(KeyOfFutures(6), {KeyOfFutures(7), ST_ContractKey{}, KeyOfFutures(8)}));
  // Set back to the start so that the rebuild itself has to raise it past the item's id: 5000 in
  // the table makes 5001 the next.
  g_nextCompositeFieldId = COMPOSITE_FIELD_ID_FIRST;
  RebuildSubscriptions();
  EXPECT_EQ(g_nextCompositeFieldId, 5001) << "new ids start above every id in the table";
  std::lock_guard<std::mutex> lock(g_subscriptionMutex);
  ASSERT_EQ(g_subscriptions.size(), 1u);
  // The bracketed 7 is the table row, the last 7 the number of leading bytes compared.
  EXPECT_EQ(std::memcmp(&g_subscriptions[0], &g_pQhCodes[7], 7), 0);
}

TEST_F(Rebuild, ContractsAddedFromAnotherThreadDuringRebuildsAllStayListedOnce) {
  LoadMarket();
  g_compositeFields.push_back(Association(KeyOfFutures(0), {KeyOfFutures(1), KeyOfFutures(2)}));
  std::vector<ST_ContractKey> traded;
  for (int i = 10; i < 210; ++i) traded.push_back(KeyOfFutures(i));
  traded.push_back(KeyOfFutures(1));  // one the rebuild lists too
  std::thread trading([&] {
    for (const ST_ContractKey& k : traded) AddSubscription(k);
  });
  // These rebuilds overlap with the adding thread. One that replaced the list with a copy made
  // before an add would lose that contract.
  for (int i = 0; i < 50; ++i) RebuildSubscriptions();
  trading.join();
  // With the association gone, contract 2 drops out because the rebuild alone listed it. Contract
  // 1 was also added directly and stays, so 200 + 1 entries remain.
  g_compositeFields.clear();
  RebuildSubscriptions();
  for (const ST_ContractKey& k : traded) EXPECT_TRUE(Listed(k)) << k.index;
  std::lock_guard<std::mutex> lock(g_subscriptionMutex);
  EXPECT_EQ(g_subscriptions.size(), traded.size());
}
