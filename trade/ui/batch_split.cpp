#include "trade/ui/batch_split.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "trade/session/trade_files.h"

ST_BatchMemory g_batchMemory;

namespace {

const char* const kModeNames[BATCH_MODE_COUNT] = {
    "相同固定手数", "相同固定金额下单", "资金%下单", "首帐户按以上,其他按资金比例",
    "按持仓%平仓", "首帐户按以上,其他按持仓比例平仓", "权数下单", "倍数下单"};
const char* const kModeUnits[BATCH_MODE_COUNT] = {"手数", "金额", "%", "手数", "%", "手数", "手数", "倍数"};

// Hands from a computed figure: rounded at .49 as the window always has, never negative, and a
// figure no int holds (a tiny fund or an infinite ratio) gives 0 rather than a wrapped count.
int32_t Hands(double x) {
  const double v = x + 0.51;
  if (!(v >= 1) || v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return 0;
  return static_cast<int32_t>(v);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 1-99 when the text is that number and nothing else, else 0.
int GroupNumber(const char* text) {
  if (text[0] == 0) return 0;
  int n = 0;
  for (const char* p = text; *p != 0; ++p) {
    if (!IsDigit(*p) || n > 99) return 0;
    n = n * 10 + (*p - '0');
  }
  return n >= 1 && n <= 99 ? n : 0;
}

}  // namespace

const char* BatchModeUnit(int mode) { return mode >= 0 && mode < BATCH_MODE_COUNT ? kModeUnits[mode] : "手数"; }
const char* BatchModeName(int mode) { return mode >= 0 && mode < BATCH_MODE_COUNT ? kModeNames[mode] : ""; }

void SplitBatch(int mode, int32_t number, ST_BatchShare* shares, int count) {
  double weights = 0;
  for (int i = 0; i < count; ++i) {
    shares[i].hands = 0;
    weights += shares[i].weight;
  }
  if (count <= 0 || number <= 0) return;
  const double n = number;
  switch (mode) {
    case BATCH_SAME_HANDS:
      for (int i = 0; i < count; ++i) shares[i].hands = number;
      break;
    case BATCH_SAME_AMOUNT:
      // Funds not yet answered (0) say nothing of what the amount buys: no hands rather than a
      // division by nothing.
      for (int i = 0; i < count; ++i)
        if (shares[i].openable > 0 && shares[i].available > 0)
          shares[i].hands = Hands(n * shares[i].openable / shares[i].available);
      break;
    case BATCH_FUNDS_PERCENT:
      for (int i = 0; i < count; ++i)
        if (shares[i].openable > 0)
          shares[i].hands = static_cast<int32_t>(
              std::min<int64_t>(static_cast<int64_t>(shares[i].openable) * number / 100, std::numeric_limits<int32_t>::max()));
      break;
    case BATCH_FIRST_BY_FUNDS: {
      shares[0].hands = number;
      if (!(shares[0].available >= 100)) break;
      const double ratio = n / shares[0].available;
      for (int i = 1; i < count; ++i) shares[i].hands = Hands(ratio * shares[i].available);
      break;
    }
    case BATCH_CLOSE_PERCENT:
      for (int i = 0; i < count; ++i)
        shares[i].hands = number < 100 ? Hands(shares[i].closable * n * 0.01) : (shares[i].closable > 0 ? shares[i].closable : 0);
      break;
    case BATCH_FIRST_BY_CLOSABLE: {
      shares[0].hands = number;
      if (shares[0].closable <= 0) break;
      const double ratio = n / shares[0].closable;
      for (int i = 1; i < count; ++i) shares[i].hands = Hands(ratio * shares[i].closable);
      break;
    }
    case BATCH_BY_WEIGHT:
      // Nothing to share by when the weights add up to nothing; one account of weight 1 takes all.
      if (!(weights > 0)) break;
      for (int i = 0; i < count; ++i) shares[i].hands = Hands(shares[i].weight / weights * n);
      break;
    case BATCH_TIMES_WEIGHT:
      for (int i = 0; i < count; ++i) shares[i].hands = Hands(n * shares[i].weight);
      break;
    default:
      break;
  }
}

ST_BatchClientChoice ReadBatchClientText(const char* text, int selected, uint32_t selectedData,
                                         const ST_TradeAccount* accounts, int count) {
  ST_BatchClientChoice all;
  const size_t length = std::strlen(text);
  if (length == 0) return all;
  if (length <= 2) {
    const int group = GroupNumber(text);
    if (group == 0) return all;
    return {BatchClient::Group, group, -1};
  }
  const bool firstDigit = IsDigit(text[0]);
  const bool lastDigit = IsDigit(text[length - 1]);
  if (!firstDigit) {
    // "组n": the two bytes of 组, then the number.
    if (selected == 1 && length <= 7) {
      const int group = GroupNumber(text + 2);
      if (group != 0) return {BatchClient::Group, group, -1};
    }
    return all;
  }
  if (!lastDigit) {
    // A chosen account item: "id-name@broker".
    if (selected < 2 || length < 9) return all;
    for (int i = 0; i < count; ++i)
      if (BatchAccountItem(accounts[i]) == selectedData) return {BatchClient::Account, 0, i};
    return all;
  }
  for (int i = 0; i < count; ++i) {
    const size_t idLength = strnlen(accounts[i].userId, ACC_USER_ID_LEN);
    if (idLength >= length && std::memcmp(accounts[i].userId + idLength - length, text, length) == 0)
      return {BatchClient::Account, 0, i};
  }
  return all;
}

int32_t TakeBatchNumber() {
  if (g_nBatchSeq < 1) g_nBatchSeq = 1;
  const int32_t n = g_nBatchSeq;
  g_nBatchSeq = n == std::numeric_limits<int32_t>::max() ? 1 : n + 1;
  return n;
}
