// The trade panel's side of the batch order window: one order per kept account by its share, with
// SHFE and INE closes split between today's and older hands under two batch numbers.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/app_paths.h"
#include "trade/session/trade_codes.h"
#include "trade/session/trade_files.h"
#include "trade/ui/batch_split.h"
#include "trade/ui/dlg_order.h"
#include "trade/ui/ta_base_cfg.h"
#include "trade/ui/trade_bar.h"

namespace {

constexpr int kOptionConfirm = 1;

void Lower(int32_t& n, int by) { n = std::max(n - by, 0); }

}  // namespace

void CTradeBar::SubmitBatch() {
  CDlgOrder& d = *m_pDlgOrder;
  const bool plain = d.m_nSendMode == ORDER_SEND_NORMAL && !(d.m_nConditions & TRIG_PRICE);
  if (TradeOption(kOptionConfirm) && plain) {
    ST_WtOrder temp;
    temp.followUp = -1;
    FillOrderFromDlg(d.m_nQuantity, temp);
    if (ConfirmOrder(&temp, nullptr, 2, d.m_bReverse != 0) != 1) return;
  }
  if (m_pDlgOrder == nullptr) return;
  // On SHFE and INE a close of more than the older hands closes today's first: those orders carry
  // the first number, the older hands' the second.
  const bool splitClose = d.m_nOffset == 1 && IsCloseTodayExchange(static_cast<char>(d.m_key.market));
  const int32_t first = TakeBatchNumber();
  const int32_t second = splitClose ? TakeBatchNumber() : first;
  const bool sell = d.m_nDirection == 1;
  const int before = m_arrOrder.GetSize();
  for (int i = 0; i < AccountCount() && m_pDlgOrder != nullptr; ++i) {
    ST_TradeAccount& a = m_arrAccount[i];
    if (a.excluded != 0 || a.batchHands < 1) continue;
    // The counts are worked on in copies: the account record is packed.
    const int hands = a.batchHands;
    int32_t closable = sell ? a.batchLongClosable : a.batchShortClosable;
    int32_t today = sell ? a.batchLongTodayClosable : a.batchShortTodayClosable;
    int32_t openable = a.batchOpenable;
    const int older = std::max(closable - today, 0);
    const int excess = hands - older;
    if (splitClose && today > 0 && excess > 0 && today >= excess) {
      SubmitOrder(i, excess, d.m_nConditions, first, true);
      if (older > 0) SubmitOrder(i, older, d.m_nConditions, second, false);
      Lower(closable, hands);
      Lower(today, excess);
    } else {
      SubmitOrder(i, hands, d.m_nConditions, second, false);
      if (d.m_nOffset == 0 && openable > 0) Lower(openable, hands);
      if (d.m_nOffset >= 1) Lower(closable, hands);
      if (d.m_nOffset == 2) Lower(today, hands);
    }
    ST_TradeAccount& after = m_arrAccount[i];
    if (sell) {
      after.batchLongClosable = closable;
      after.batchLongTodayClosable = today;
    } else {
      after.batchShortClosable = closable;
      after.batchShortTodayClosable = today;
    }
    after.batchOpenable = openable;
  }
  // A fresh working folder has no trade folder until something makes one.
  if (m_files.FileDate() != 0 && m_arrOrder.GetSize() != before) {
    std::error_code ec;
    std::filesystem::create_directories(static_cast<const char*>(g_strTradeDir), ec);
    m_files.SaveNow(TradeFile::Wt);
  }
  if (plain) m_notify.PostRefresh(TRADE_TAB_ORDERS);
  else if (d.m_nConditions & TRIG_PRICE) {
    if (g_nTradeTab == TRADE_TAB_TRIGGERS) m_notify.PostRefresh(TRADE_TAB_TRIGGERS);
  } else if (g_nTradeTab == TRADE_TAB_PARKED) {
    m_notify.PostRefresh(TRADE_TAB_PARKED);
  }
}
