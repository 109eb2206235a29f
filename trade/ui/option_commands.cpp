// The panel's option commands for CTP accounts: the exercise prompt and its choices, quote
// requests, and the self-close list with its cancel.
#include "trade/ui/option_commands.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/code_tables.h"
#include "platform/afx/clock.h"
#include "trade/session/sfit_options.h"
#include "trade/session/trade_codes.h"
#include "trade/ui/dlg_confirm.h"
#include "res/order_ids.h"
#include "trade/ui/dlg_order_list.h"
#include "trade/ui/opt_self_hedge_dlg.h"
#include "trade/ui/order_rules.h"
#include "trade/ui/small_dialogs.h"
#include "trade/ui/trade_bar.h"

namespace {

// The CTP session of the position's account, or nullptr.
CSfitTraderSpi* SpiOf(CTradeBar& bar, uint16_t slot, uint16_t accountId, ST_TradeAccount** out = nullptr) {
  // The account is looked up by slot and id together. The out pointer is written only when a
  // session exists, so callers must test the returned session before they use it.
  ST_AccountKey key{slot, accountId};
  const int a = FindAccountIndex(bar.m_arrAccount.GetData(), bar.m_arrAccount.GetSize(), key);
  ST_TradeAccount* account = bar.AccountAt(a);
  if (account == nullptr || !account->IsCtp() || account->session == nullptr) return nullptr;
  if (out != nullptr) *out = account;
  return account->session->Spi();
}

}  // namespace

bool IsSeriesOption(const ST_ContractKey& key) {
  // The index is checked against the loaded code table before it is used, so a stale or empty key
  // gives false instead of a read out of bounds. RequestOptionSelfClose relies on this when it
  // later reads g_pQhContracts without a check of its own.
  if (g_pQhContracts == nullptr || key.market < '0' || key.market > '?' || key.index < 0 || key.index >= g_nQhCodes)
    return false;
  const ST_QhContract& c = g_pQhContracts[key.index];
  // The kind flags pick which of the two series tables applies, and the series number is then
  // checked against that table's own count. A contract whose series table is not loaded does not
  // qualify.
  const int bank = (c.kindFlags & QH_KIND_OPTION_LIKE) ? 1 : 0;
  return (c.kindFlags & QH_KIND_OPTION) != 0 && c.series >= 0 && c.series < g_nOptSeries[bank] &&
         g_pOptSeries[bank] != nullptr;
}

void SelfCloseCellText(const ST_SelfCloseRec& r, int col, char* text, size_t size) {
  // With a size of zero, size - 1 below would wrap to a huge value and the terminating NUL would
  // have no room.
  if (size == 0) return;
  const char* cell = "";
  size_t length = SIZE_MAX;  // the record's own fields may fill their arrays without a NUL
  char hands[16];
  switch (col) {
    case 0:
      cell = r.instrument;
      length = sizeof r.instrument;
      break;
    case 1:
      std::snprintf(hands, sizeof hands, "%d", r.hands);
      cell = hands;
      break;
    case 2: cell = SelfCloseHedgeText(r.hedgeFlag); break;
    case 3: cell = SelfCloseFlagText(r.selfCloseFlag); break;
    case 4: cell = SelfCloseSubmitText(r.submitStatus); break;
    case 5: cell = ExecResultListText(r.execResult); break;
    case 6:
      cell = r.insertTime;
      length = sizeof r.insertTime;
      break;
    case 7:
      cell = r.cancelTime;
      length = sizeof r.cancelTime;
      break;
    default: break;
  }
  // The copy stops at the first of three ends: a NUL, the end of the record's field, or the space
  // left for the terminator. A 10-byte field without a NUL, written to an 8-byte buffer, gives n =
  // 7 and the NUL at text[7].
  const size_t n = std::min(strnlen(cell, length), size - 1);
  std::memcpy(text, cell, n);
  text[n] = 0;
}

void FillSelfCloseList(CListCtrl& list, size_t rows) {
  // Emptied first, so rows of the same count as before are asked again.
  list.DeleteAllItems();
  // The list takes an int count, so larger sizes are clamped before the cast instead of turning
  // negative.
  list.SetItemCountEx(static_cast<int>(std::min<size_t>(rows, INT32_MAX)));
}

// Offers exercise, abandon or cancelling an earlier declaration for a long position, then hands
// the choice to ExerciseOption. Short positions and accounts without a CTP session get no prompt.
void CTradeBar::ExercisePrompt(const ST_CcPosition& p) {
  if (SpiOf(*this, p.slot, p.accountId) == nullptr || p.longQty <= 0) return;
  CString hands;
  const int older = p.longQty - p.longToday;
  // SHFE positions are shown split into today's and older hands, and a part with no hands is left
  // out. With 8 long hands, 3 of them from today, the text names 3 and 5.
  if (p.exchange == EXCH_SHFE) {
    if (p.longToday > 0 && older > 0) hands.Format("今仓:%d 昨仓:%d", +p.longToday, older);
    else if (p.longToday > 0) hands.Format("今仓:%d", +p.longToday);
    else hands.Format("昨仓:%d", older);
  } else {
    hands.Format("持仓:%d", +p.longQty);
  }
  char instrument[TRADE_INSTRUMENT_LEN + 1] = {};
  std::memcpy(instrument, p.instrument, TRADE_INSTRUMENT_LEN);
  CString text;
  // The code tables carry no expiry day of a series: the prompt names the contract and its hands.
  text.Format("%s, %s", instrument, static_cast<const char*>(hands));
  CDlgConfirm dlg("行权操作", text, "执行", "放弃", false, 0, this);
  dlg.m_strButton4 = "宣告撤单";
  dlg.DoModal();
  // Hands already frozen by closing orders or by earlier declarations can't be declared again.
  // With 10 long, 2 frozen, 3 being exercised and 1 being abandoned, 4 are free. Exercise and
  // abandon need at least one free hand, while cancelling needs at least one declared hand.
  const int free = p.longQty - p.longFrozen - p.execFrozen - p.abandonFrozen;
  if ((dlg.m_nResult == 1 || dlg.m_nResult == 2) && free > 0)
    ExerciseOption(p, dlg.m_nResult == 1 ? ExecChoice::Exercise : ExecChoice::Abandon);
  else if (dlg.m_nResult == 4 && p.execFrozen + p.abandonFrozen > 0)
    ExerciseOption(p, ExecChoice::Cancel);
  RestoreFocus();
}

// Carries out the choice made in ExercisePrompt. The session is looked up again here, so the
// method can also be called on its own.
void CTradeBar::ExerciseOption(const ST_CcPosition& p, ExecChoice choice) {
  CSfitTraderSpi* spi = SpiOf(*this, p.slot, p.accountId);
  if (spi == nullptr) return;
  if (choice == ExecChoice::Cancel) {
    const int32_t now = static_cast<int32_t>(std::time(nullptr));
    const int older = p.longQty - p.longToday;
    // On SHFE today's and older hands are cancelled by separate calls, told apart by the bool
    // argument, and a part without hands is skipped. Elsewhere one call covers the whole long
    // quantity.
    if (p.exchange == EXCH_SHFE) {
      if (older > 0) CancelSfitExecOrder(*this, *spi, p, false, older, now);
      if (p.longToday > 0) CancelSfitExecOrder(*this, *spi, p, true, p.longToday, now);
    } else {
      CancelSfitExecOrder(*this, *spi, p, false, p.longQty, now);
    }
    return;
  }
  // One choice can expand into several requests. A failed send is reported and the loop goes on to
  // the remaining ones.
  for (const ST_ExecOrder& request : ExecRequestsOf(p, choice == ExecChoice::Abandon))
    if (AddSfitExecOrder(*this, *spi, request) != 0) m_ring.AddMessage("执行宣告发送失败", 128, 1);
}

void CTradeBar::RequestForQuote(const ST_ContractKey& key) {
  // A current account index that is out of range is reset to the first account, and this changes
  // the shared global, not just a local copy. AccountAt may still find nothing, which the next
  // check covers.
  if (g_nCurAccount < 0 || g_nCurAccount >= m_arrAccount.GetSize()) g_nCurAccount = 0;
  ST_TradeAccount* account = AccountAt(g_nCurAccount);
  if (account == nullptr || !account->IsCtp() || account->session == nullptr) return;
  if (g_pQhContracts == nullptr || key.index < 0 || key.index >= g_nQhCodes) return;
  // The buffer is one byte longer than the id and zero-filled, so an id that fills its whole field
  // still ends in a NUL.
  char instrument[QH_INSTRUMENT_LEN + 1] = {};
  std::memcpy(instrument, g_pQhContracts[key.index].instrumentId, QH_INSTRUMENT_LEN);
  CString text;
  text.Format("您确定要对合约 %s 询价吗？", instrument);
  // No, Cancel and closing the box all end here without sending.
  if (MessageBox(text, "询价", MB_YESNOCANCEL) != IDYES) return;
  if (account->session->Spi()->SendForQuoteInsert(instrument) != 0) m_ring.AddMessage("询价发送失败", 128, 1);
}

void CTradeBar::QueryOptionSelfClose(int index) {
  ST_TradeAccount* account = AccountAt(index);
  if (account == nullptr || !account->IsCtp() || account->session == nullptr) return;
  account->session->Spi()->SendQryOptionSelfClose();
}

// Shows the stored self-close records of one account. It sends no query itself;
// QueryOptionSelfClose asks for fresh data.
void CTradeBar::ShowSelfCloseList(uint16_t accountId) {
  ST_TradeAccount* account = nullptr;
  for (int i = 0; i < m_arrAccount.GetSize(); ++i)
    if (m_arrAccount[i].accountId == accountId) account = &m_arrAccount[i];
  if (account == nullptr) return;
  if (m_pSelfCloseList == nullptr) {
    // The cells come from the rows shown, which only the next answer shown replaces.
    m_pSelfCloseList = new CDlgListView(this, [this](int row, int col, char* text, size_t size) {
      if (row >= 0 && static_cast<size_t>(row) < m_selfCloseShown.size())
        SelfCloseCellText(m_selfCloseShown[static_cast<size_t>(row)], col, text, size);
    });
    // The window is created once and then reused. If creation fails, the pointer is reset so that
    // the next call tries again instead of using a window that doesn't exist.
    if (!m_pSelfCloseList->CreateView(this)) {
      delete m_pSelfCloseList;
      m_pSelfCloseList = nullptr;
      return;
    }
    static const struct {
      const char* header;
      int width;
      int format;
    } kCols[] = {{"合约", 150, LVCFMT_LEFT},    {"手数", 60, LVCFMT_RIGHT},     {"投保", 48, LVCFMT_LEFT},
                 {"对冲类型", 100, LVCFMT_LEFT}, {"提交状态", 100, LVCFMT_LEFT}, {"结果", 100, LVCFMT_LEFT},
                 {"委托时间", 80, LVCFMT_RIGHT}, {"撤单时间", 80, LVCFMT_RIGHT}};
    for (int c = 0; c < 8; ++c) m_pSelfCloseList->m_list.InsertColumn(c, kCols[c].header, kCols[c].format, kCols[c].width);
  }
  // The rows are copied before the list gets its new count. A redraw in between may still ask for
  // an old row number, and the range check in the cell callback leaves such a cell unfilled.
  m_selfCloseShown = m_sfit.SelfCloses(accountId);
  char when[16];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(when, sizeof when, "%H:%M:%S", &local);
  CString title;
  title.Format("期权自对冲报单查询,    帐号 %.*s,    查询时间 %s", static_cast<int>(strnlen(account->userId, ACC_USER_ID_LEN)),
               account->userId, when);
  m_pSelfCloseList->SetWindowText(title);
  FillSelfCloseList(m_pSelfCloseList->m_list, m_selfCloseShown.size());
  m_pSelfCloseList->ShowWindow(SW_SHOW);
}

void CTradeBar::CancelSelfClose(int row) {
  if (row < 0 || static_cast<size_t>(row) >= m_selfCloseShown.size()) return;
  // A copy is taken because the confirmation below is modal, and m_selfCloseShown may be replaced
  // while it is open.
  const ST_SelfCloseRec shown = m_selfCloseShown[static_cast<size_t>(row)];
  // The row names a request by its reference and instrument; a newer answer may have moved it.
  bool listed = false;
  // The front and session ids belong to the match because a CTP order reference is unique only
  // within one session. A record that the current answer no longer holds is dropped without a
  // prompt.
  for (const ST_SelfCloseRec& r : m_sfit.SelfCloses(shown.accountId))
    listed = listed || (std::strcmp(r.ref, shown.ref) == 0 && std::strcmp(r.instrument, shown.instrument) == 0 &&
                        r.frontId == shown.frontId && r.sessionId == shown.sessionId);
  ST_TradeAccount* account = nullptr;
  CSfitTraderSpi* spi = SpiOf(*this, shown.slot, shown.accountId, &account);
  if (!listed || spi == nullptr) return;
  const int userLength = static_cast<int>(strnlen(account->userId, ACC_USER_ID_LEN));
  CString text;
  text.Format("帐号: %.*s\r\n合约: %s, 手数: %d, %s, %s", userLength, account->userId, shown.instrument, shown.hands,
              SelfCloseHedgeText(shown.hedgeFlag), SelfCloseFlagText(shown.selfCloseFlag));
  CDlgConfirm dlg("期权自对冲报单撤销确认", text, "撤销", "", true, 0, this);
  // Both the dialog's return value and its chosen button must agree before the cancel is sent.
  if (dlg.DoModal() != IDOK || dlg.m_nResult != 1) return;
  if (spi->SendOptionSelfCloseAction(shown) != 0) {
    CString failed;
    failed.Format("期权自对冲申请撤销操作失败: %.*s %s\r\n", userLength, account->userId, shown.instrument);
    m_ring.AddMessage(failed, 128, 1);
  }
}

void CTradeBar::RequestOptionSelfClose(int index) {
  ST_TradeAccount* account = AccountAt(index);
  // The active contract comes from a hook that may be unset, and the hook itself may return
  // nullptr. Both cases end the command silently, as does a contract that is not a series option.
  const ST_ContractKey* key = g_tradeBarHooks.activeContract != nullptr ? g_tradeBarHooks.activeContract() : nullptr;
  if (account == nullptr || !account->IsCtp() || account->session == nullptr || key == nullptr || !IsSeriesOption(*key))
    return;
  char instrument[QH_INSTRUMENT_LEN + 1] = {};
  std::memcpy(instrument, g_pQhContracts[key->index].instrumentId, QH_INSTRUMENT_LEN);
  const CString user(account->userId, static_cast<int>(strnlen(account->userId, ACC_USER_ID_LEN)));
  CDlgOptSelfHedge dlg(user, instrument, this);
  if (dlg.DoModal() != IDOK) return;
  // A request of no hands would only come back refused.
  if (dlg.m_nQuantity <= 0) {
    MessageBox("自对冲手数必须大于0", "期权自对冲申请", MB_OK);
    return;
  }
  ST_SelfCloseRequest request;
  std::memcpy(request.instrument, instrument, sizeof request.instrument - 1);
  request.hands = dlg.m_nQuantity;
  // The dialog returns plain radio positions, which these two helpers turn into the flag values of
  // the request.
  request.hedgeFlag = SelfHedgeDialogHedgeFlag(dlg.m_nHedge);
  request.selfCloseFlag = SelfHedgeDialogTypeFlag(dlg.m_nType);
  if (account->session->Spi()->SendOptionSelfCloseInsert(request) != 0) m_ring.AddMessage("期权自对冲申请发送失败", 128, 1);
}

void CTradeBar::SelfCloseFromPosition(const ST_CcPosition& p, bool futures, int hands) {
  CSfitTraderSpi* spi = SpiOf(*this, p.slot, p.accountId);
  if (spi == nullptr || hands <= 0) return;
  ST_SelfCloseRequest request;
  std::memcpy(request.instrument, p.instrument, sizeof request.instrument - 1);
  request.hands = hands;
  request.hedgeFlag = HedgeFlagChar(p.hedge);
  // A short option side asks for its futures to be self-closed with '3', a long one for the option
  // position itself with '1'. QuickSelfHedge passes futures as true for short rows.
  request.selfCloseFlag = futures ? '3' : '1';
  if (spi->SendOptionSelfCloseInsert(request) != 0) m_ring.AddMessage("期权自对冲申请发送失败", 128, 1);
}

// Greys the menu items whose commands would do nothing. The request needs a CTP account and an
// active series option, the query only the account, and the quick item depends on the selected
// position row.
void CDlgOrderList::GreySelfHedge(CMenu& menu) {
  const ST_TradeAccount* a = m_pBar->AccountAt(g_nCurAccount);
  const bool ctp = a != nullptr && a->IsCtp() && a->session != nullptr;
  const ST_ContractKey* active = g_tradeBarHooks.activeContract != nullptr ? g_tradeBarHooks.activeContract() : nullptr;
  if (!ctp || active == nullptr || !IsSeriesOption(*active)) menu.EnableMenuItem(ID_LIST_SELF_HEDGE, MF_GRAYED);
  if (!ctp) menu.EnableMenuItem(ID_LIST_SELF_HEDGE_QUERY, MF_GRAYED);
  bool quick = false;
  // A record key holds the position index in key / 2 and the side in its lowest bit, even for
  // long. A negative key means no usable row, which leaves the quick item grey.
  const int key = VerifiedRecord(m_grid.GetSelectedRow());
  if (key >= 0) {
    CSingleLock lock(&m_pBar->m_mutexPosition, TRUE);
    if (key / 2 < m_pBar->m_arrPosition.GetSize()) {
      const ST_CcPosition& p = m_pBar->m_arrPosition[key / 2];
      quick = IsCloseTodayExchange(p.exchange) && IsSeriesOption(p.key) && SpiOf(*m_pBar, p.slot, p.accountId) != nullptr;
    }
  }
  if (!quick) menu.EnableMenuItem(ID_LIST_SELF_HEDGE_QUICK, MF_GRAYED);
}

void CDlgOrderList::QuickSelfHedge(int key) {
  if (key < 0) return;
  ST_CcPosition p;
  {
    // The position is copied under the lock and the lock is released before the dialog opens, so
    // the position array isn't blocked while the user types. The bound is checked again because
    // the array may have shrunk since the menu was shown. Key 5, for example, reads position 2 and
    // its short side.
    CSingleLock lock(&m_pBar->m_mutexPosition, TRUE);
    if (key / 2 >= m_pBar->m_arrPosition.GetSize()) return;
    p = m_pBar->m_arrPosition[key / 2];
  }
  const bool isLong = key % 2 == 0;
  if (!IsSeriesOption(p.key) || (isLong ? +p.longQty : +p.shortQty) <= 0) return;
  char instrument[TRADE_INSTRUMENT_LEN + 1] = {};
  std::memcpy(instrument, p.instrument, TRADE_INSTRUMENT_LEN);
  const char* hedge = p.hedge == POS_HEDGE ? "套保" : p.hedge == POS_ARBITRAGE ? "套利" : p.hedge == POS_MARKET_MAKING ? "做市" : "投机";
  CDlgInputValue dlg("期权自对冲申请", "自对冲手数:", 0, this);
  dlg.m_strSecondLine.Format("%s, %s, %s", isLong ? "期权自对冲" : "履约方期货自对冲", instrument, hedge);
  // Hands outside 1 to 4999 end the command without a message.
  if (dlg.DoModal() != IDOK || dlg.m_nValue < 1 || dlg.m_nValue > 4999) return;
  m_pBar->SelfCloseFromPosition(p, !isLong, dlg.m_nValue);
}
