/*
 * Keeps one list of contract keys without duplicates and turns it into the request that asks the
 * server for pushes. A single add and a rebuild both go through AddKey, which lists the key under
 * the mutex and then follows an option to its underlying contract. Keys that only a rebuild asked
 * for are also noted in a second list, so that the next rebuild can withdraw them. For sending,
 * SubscriptionWireKeys copies the list under the mutex, and MakeSubscribeRequest lays out the
 * bytes from that copy.
 */
#include "core/push_subscription.h"

#include <algorithm>
#include <cstring>

#include "platform/afx/bytes.h"
#include "core/code_tables.h"
#include "core/composite_fields.h"
#include "core/frame_settings.h"
#include "core/price_alerts.h"

ST_CarePz g_carePz[CARE_PZ_SLOTS] = {};
ST_ContractKey g_initCarePzKeys[CARE_PZ_SLOTS] = {};
std::vector<ST_ContractKey> g_subscriptions;
std::mutex g_subscriptionMutex;

namespace {

constexpr size_t kHeadSize = 12;

bool IsExchangeFutures(uint8_t market) { return market >= '0' && market <= '5'; }

// The keys that only the last rebuild asked for; a rebuild takes back these and no others, so
// what the trading sessions and dialogs added stays listed. Guarded by g_subscriptionMutex.
std::vector<ST_ContractKey> s_rebuiltOnly;

// An index outside the futures table counts as no option, so callers may pass a key's index
// unchecked.
bool IsOption(int index) {
  return index >= 0 && index < g_nQhCodes && (g_pQhContracts[index].kindFlags & QH_KIND_OPTION) != 0;
}

// Compares all bytes, the index included: the same market and code under another index is a
// different key.
bool SameKey(const ST_ContractKey& a, const ST_ContractKey& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void EraseKey(std::vector<ST_ContractKey>* list, const ST_ContractKey& key) {
  list->erase(std::remove_if(list->begin(), list->end(), [&](const ST_ContractKey& k) { return SameKey(k, key); }),
              list->end());
}

bool AddKey(const ST_ContractKey& key, bool byRebuild);

void AddUnderlying(const ST_ContractKey& key, bool byRebuild) {
  if (!IsExchangeFutures(key.market) || !IsOption(key.index)) return;
  int underlying = g_pQhContracts[key.index].link;
  // Refusing an underlying that is itself an option also ends the recursion between AddKey and
  // this function after one step.
  if (underlying < 0 || underlying >= g_nQhCodes || IsOption(underlying)) return;
  const ST_CodeRec& rec = g_pQhCodes[underlying];
  ST_ContractKey u{};
  u.market = rec.market;
  std::memcpy(u.code, rec.code, sizeof u.code);
  u.index = static_cast<int16_t>(underlying);
  AddKey(u, byRebuild);
}

bool AddKey(const ST_ContractKey& key, bool byRebuild) {
  if (key.market == 0) return false;
  {
    std::lock_guard<std::mutex> lock(g_subscriptionMutex);
    auto same = [&](const ST_ContractKey& k) { return SameKey(k, key); };
    bool listed = std::any_of(g_subscriptions.begin(), g_subscriptions.end(), same);
    // A key asked for directly stops belonging to the rebuild even when it is already listed, so
    // the next rebuild leaves it in place.
    if (!byRebuild) EraseKey(&s_rebuiltOnly, key);
    if (listed) return false;
    g_subscriptions.push_back(key);
    if (byRebuild) s_rebuiltOnly.push_back(key);
  }
  // Must stay outside the lock's scope: it comes back into AddKey, which locks the same
  // non-recursive mutex.
  AddUnderlying(key, byRebuild);
  return true;
}

// The key as it stands today: its record found and a relative key resolved.
ST_ContractKey Refreshed(ST_ContractKey* key) {
  FindCodeRec(key, false);
  if (IsQhMarket(key->market)) ResolveRelativeContract(key);
  return *key;
}

}  // namespace

bool AddSubscription(const ST_ContractKey& key) { return AddKey(key, false); }

void RebuildSubscriptions() {
  {
    std::lock_guard<std::mutex> lock(g_subscriptionMutex);
    for (const ST_ContractKey& k : s_rebuiltOnly) EraseKey(&g_subscriptions, k);
    s_rebuiltOnly.clear();
  }
  for (ST_CompositeField& f : g_compositeFields) {
    Refreshed(&f.keyA);
    for (int i = 0, n = f.ItemCount(); i < n; ++i) {
      uint16_t id = f.Item(i).fieldId;
      // Keeps the next id above those in use: with 7 next, id 5 changes nothing and id 9 raises it
      // to 10. UINT16_MAX is passed over because adding one would wrap to 0.
      if (id >= g_nextCompositeFieldId && id != UINT16_MAX) g_nextCompositeFieldId = static_cast<uint16_t>(id + 1);
    }
    for (ST_ContractKey& related : f.related) {
      if (related.market == 0) break;
      AddKey(Refreshed(&related), true);
    }
  }
  if (g_bPredictAlertOn) {
    // Refreshed works on the alert's own key, so the alert is brought up to date as well as
    // listed.
    for (ST_PredictAlert& a : g_predictAlerts) AddKey(Refreshed(&a.key), true);
  }
}

std::vector<ST_WireKey> SubscriptionWireKeys(int* listCount) {
  std::lock_guard<std::mutex> lock(g_subscriptionMutex);
  *listCount = static_cast<int>(g_subscriptions.size());
  size_t n = std::min(g_subscriptions.size(), SUBSCRIBE_LIST_MAX);
  std::vector<ST_WireKey> keys;
  keys.reserve(n);
  for (size_t i = 0; i < n; ++i) keys.push_back(MakeWireKey(g_subscriptions[i]));
  return keys;
}

// subscribe -> ST_ReqHead(type, window, requester), u8 mask, u8 list + 3, i16 n, n x ST_WireKey
std::vector<uint8_t> MakeSubscribeRequest(uint8_t slotMask, int listCount, const std::vector<ST_WireKey>& keys) {
  std::vector<uint8_t> request(kHeadSize + sizeof(ST_WireKey) * keys.size());
  StoreLE<uint16_t>(request.data(), PKT_SUBSCRIBE);
  request[8] = slotMask;
  // With 300 keys listed, listCount is 300 but is cut to 252, and 252 + 3 = 255 just fits the
  // byte.
  request[9] = static_cast<uint8_t>(std::min<int>(listCount, static_cast<int>(SUBSCRIBE_LIST_MAX)) + 3);
  StoreLE<int16_t>(request.data() + 10, static_cast<int16_t>(keys.size()));
  if (!keys.empty()) std::memcpy(request.data() + kHeadSize, keys.data(), sizeof(ST_WireKey) * keys.size());
  return request;
}
