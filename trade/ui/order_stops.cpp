// CTradeBar::SetOrderStops: the stop settings dialog's answer as a protective conditional order.
#include <cstring>
#include <ctime>

#include "trade/session/trade_codes.h"
#include "trade/ui/stop_set_dlg.h"
#include "trade/ui/trade_bar.h"

namespace {

constexpr int kNothingDone = -100;
constexpr int kStopsRemoved = -200;

}  // namespace

// Returns the index of the trigger that now guards the order or position, or one of the negative
// codes above. The dialog runs without the lock, and the image and triggers are changed only once
// it is held; image must stay valid all that time.
int CTradeBar::SetOrderStops(ST_WtOrder* image, bool forPosition) {
  if (image == nullptr) return kNothingDone;
  ST_AccountKey key{image->slot, image->accountId};
  const int a = FindAccount(m_arrAccount.GetData(), m_arrAccount.GetSize(), key);
  if (a < 0) return kNothingDone;
  CDlgStopSet dlg(image, forPosition ? STOP_SET_POSITION : STOP_SET_ORDER, this);
  if (forPosition) {
    const ST_TradeAccount& account = m_arrAccount[a];
    CString hands;
    hands.Format("%d手", image->qty);
    // In a position image cancelTime carries the hands opened today: qty 5 and cancelTime 2 read
    // as 5 hands, 2 of them today's.
    if (image->cancelTime > 0) {
      CString today;
      today.Format(" 其中今仓:%d手", image->cancelTime);
      hands += today;
    }
    CString instrument(image->instrument, static_cast<int>(strnlen(image->instrument, sizeof image->instrument)));
    dlg.m_strInfo.Format("客户: %s %s\r\n合约: %s\r\n持仓: %s、%s\r\n", account.userId, account.name,
                         static_cast<const char*>(instrument), (image->flags & WT_SELL) ? "卖" : "买",
                         static_cast<const char*>(hands));
  } else {
    FormatOrderText(dlg.m_strInfo, image, &m_arrAccount[a], false);
  }
  if (dlg.DoModal() != IDOK) return kNothingDone;
  CSingleLock lock(&m_mutexOrder, TRUE);
  if (dlg.m_nResult == STOP_SET_REMOVE) {
    // The trigger is only marked, not taken out, so the indexes other orders hold in followUp do
    // not shift.
    if (image->followUp >= 0 && image->followUp < m_arrTrigger.GetSize()) m_arrTrigger[image->followUp].state |= TRIG_ST_CANCELLED;
    return kStopsRemoved;
  }
  // Offset bits are cleared because the dialog's stop and profit are stored as prices, not
  // distances from the fill.
  image->conditions = static_cast<uint8_t>((image->conditions & ~(TRIG_EXITS | TRIG_OFFSETS)) | (dlg.m_nFlags & TRIG_EXITS));
  image->trailDistance = dlg.m_dTrailing;
  image->stopLoss = dlg.m_dStopLoss;
  image->takeProfit = dlg.m_dTakeProfit;
  int n = image->followUp;
  // A trigger made earlier is reused, so repeated changes do not pile up triggers for one order.
  if (!(image->origin & WT_ORIGIN_FOLLOWUP_MADE) || n < 0 || n >= m_arrTrigger.GetSize()) {
    ST_CfTrigger fresh;
    ClearTriggerOrder(fresh);
    fresh.createTime = static_cast<int32_t>(std::time(nullptr));
    n = AddTrigger(fresh);
    image->followUp = static_cast<int16_t>(n);
    image->origin |= WT_ORIGIN_FOLLOWUP_MADE;
  }
  // The reference is taken after AddTrigger, since a growing array may move its elements.
  ST_CfTrigger& t = m_arrTrigger[n];
  // The copy must follow all changes to image, so that it carries the new prices and followUp. Its
  // conditions are narrowed below while image keeps the dialog's choice.
  t.order = *image;
  t.triggerPrice = 0;
  // Plain assignment also drops a cancelled bit that an earlier removal left on a reused trigger.
  t.state = TRIG_ST_ENTRY_FILLED;
  // A trailing stop watches alone; otherwise each exit with a price is watched.
  if (dlg.m_nFlags & TRIG_TRAILING) {
    t.order.conditions = TRIG_TRAILING;
  } else {
    t.order.conditions = 0;
    if (t.order.stopLoss != 0) t.order.conditions |= TRIG_STOP_LOSS;
    if (t.order.takeProfit != 0) t.order.conditions |= TRIG_TAKE_PROFIT;
  }
  if (forPosition) t.mode = TRIG_MODE_POSITION_EXIT;
  MarkMonitorsStale();
  // The lock is released before the refresh is posted, so the notification does not run under it.
  lock.Unlock();
  const int kind = g_nTradeTab == TRADE_TAB_TRIGGERS ? TRADE_TAB_TRIGGERS : forPosition ? TRADE_TAB_POSITIONS : TRADE_TAB_ORDERS;
  m_notify.PostRefresh(kind);
  return n;
}
