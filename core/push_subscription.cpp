#include "core/push_subscription.h"

#include <algorithm>
#include <cstring>

#include "platform/afx/bytes.h"
#include "core/code_tables.h"

ST_CarePz g_carePz[CARE_PZ_SLOTS] = {};
ST_ContractKey g_initCarePzKeys[CARE_PZ_SLOTS] = {};
std::vector<ST_ContractKey> g_subscriptions;
std::mutex g_subscriptionMutex;

namespace {

constexpr size_t kHeadSize = 12;

bool IsExchangeFutures(uint8_t market) { return market >= '0' && market <= '5'; }

bool IsOption(int index) {
  return index >= 0 && index < g_nQhCodes && (g_pQhContracts[index].kindFlags & QH_KIND_OPTION) != 0;
}

}  // namespace

bool AddSubscription(const ST_ContractKey& key) {
  if (key.market == 0) return false;
  {
    std::lock_guard<std::mutex> lock(g_subscriptionMutex);
    auto same = [&](const ST_ContractKey& k) { return std::memcmp(&k, &key, sizeof key) == 0; };
    if (std::any_of(g_subscriptions.begin(), g_subscriptions.end(), same)) return false;
    g_subscriptions.push_back(key);
  }
  if (IsExchangeFutures(key.market) && IsOption(key.index)) {
    int underlying = g_pQhContracts[key.index].link;
    if (underlying >= 0 && underlying < g_nQhCodes && !IsOption(underlying)) {
      const ST_CodeRec& rec = g_pQhCodes[underlying];
      ST_ContractKey u{};
      u.market = rec.market;
      std::memcpy(u.code, rec.code, sizeof u.code);
      u.index = static_cast<int16_t>(underlying);
      AddSubscription(u);
    }
  }
  return true;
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
  request[9] = static_cast<uint8_t>(std::min<int>(listCount, static_cast<int>(SUBSCRIBE_LIST_MAX)) + 3);
  StoreLE<int16_t>(request.data() + 10, static_cast<int16_t>(keys.size()));
  if (!keys.empty()) std::memcpy(request.data() + kHeadSize, keys.data(), sizeof(ST_WireKey) * keys.size());
  return request;
}
