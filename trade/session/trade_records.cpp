/*
 * Rules that go with the raw trade records: keeping a held cancel in step with the status, zeroing
 * leg placeholders, scanning for a margin ratio and picking an array's growth step.
 */
#include "trade/session/trade_records.h"

#include <cstring>

int g_nOrderGrowBy = ORDER_GROW_BY;
int g_nTradeGrowBy = TRADE_GROW_BY;

void SetWtStatus(ST_WtOrder& order, char status) {
  order.status = status;
  if (IsFinalWtStatus(status) && order.cancelStatus == WT_CANCEL_HELD) order.cancelStatus = 0;
}

void ClearLegPlaceholders(ST_TaoliOrder& order) {
  for (ST_TaoliLeg& leg : order.legs) {
    leg.varityPlaceholder = 0;
    leg.quotePlaceholder = 0;
  }
}

const ST_MarginRatio* FindMarginRatio(const CMarginRatioArray* ratios, const ST_ContractKey& key, int* index) {
  if (!ratios) return nullptr;
  for (int i = 0; i < ratios->GetSize(); ++i) {
    const ST_ContractKey& k = (*ratios)[i].key;
    // The whole code buffer is compared, so bytes after a NUL count too: both keys must be padded
    // alike to match.
    if (k.market == key.market && std::memcmp(k.code, key.code, sizeof(k.code)) == 0) {
      if (index) *index = i;
      return &(*ratios)[i];
    }
  }
  return nullptr;
}

int TradeArrayGrowBy(TradeArray array) {
  switch (array) {
    case TradeArray::Order:
      return g_nOrderGrowBy;
    case TradeArray::Trade:
      return g_nTradeGrowBy;
    case TradeArray::Position:
      return POSITION_GROW_BY;
    case TradeArray::Trigger:
    case TradeArray::Parked:
    case TradeArray::Arbitrage:
      return TRIGGER_GROW_BY;
    case TradeArray::ExecOrder:
      return EXEC_GROW_BY;
    // Accounts have no step of their own and leave with 0, the default rule.
    case TradeArray::Account:
      break;
  }
  return 0;
}
