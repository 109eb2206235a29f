// The followed-variety slots of the status bar, the program-wide contract subscription list, and the
// push-subscription request (PKT_SUBSCRIBE) that names them to the quote server.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "core/market_records.h"

constexpr uint16_t PKT_SUBSCRIBE = 0x340;
constexpr int CARE_PZ_SLOTS = 3;
constexpr size_t CARE_PZ_NAME_LEN = 8;
// Byte 9 of the request counts the list plus 3 in one byte.
constexpr size_t SUBSCRIBE_LIST_MAX = 252;

// One followed variety: its name, its (possibly relative) contract and what its pane shows.
struct ST_CarePz {
  char szName[CARE_PZ_NAME_LEN + 1];
  ST_ContractKey key;
  char szPaneText[60];
  // The code-table index of the laid-out contract, -1 when unknown: tables are rebuilt under the
  // slots, so they hold no pointer into them.
  int32_t nIndex;
  int16_t nDivisor;
  int16_t nDecimals;
  int16_t reserved;
  uint8_t byContractFlags;
  uint8_t byFieldCount;
  uint8_t byKind[4];
  uint8_t byStyle[4];
  int16_t nFieldDivisor[4];
  int16_t nFieldDecimals[4];
};

extern ST_CarePz g_carePz[CARE_PZ_SLOTS];
// The slots' keys as first read from the profile: a slot whose code differs was changed by the user.
extern ST_ContractKey g_initCarePzKeys[CARE_PZ_SLOTS];

// Every contract whose pushes a window needs besides the followed varieties; no duplicates.
// Written by the main thread and the trading sessions' threads: every access holds the mutex.
extern std::vector<ST_ContractKey> g_subscriptions;
extern std::mutex g_subscriptionMutex;

// Adds a key unless an identical one is listed; an option also brings its underlying futures
// contract. False for an empty key or one already listed.
bool AddSubscription(const ST_ContractKey& key);
// Takes back what the last rebuild listed, then lists the related contracts of the composite
// fields and, with the alert switch on, the alert contracts; keys added by others stay. Main thread.
void RebuildSubscriptions();
// The list's entries as wire keys, at most SUBSCRIBE_LIST_MAX of them; *listCount gets the whole count.
std::vector<ST_WireKey> SubscriptionWireKeys(int* listCount);

// The whole request: mask of the changed slots, the list count plus 3, then the keys.
std::vector<uint8_t> MakeSubscribeRequest(uint8_t slotMask, int listCount, const std::vector<ST_WireKey>& keys);
