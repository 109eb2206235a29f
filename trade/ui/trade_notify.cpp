/*
 * Turns trade notifications into actions on the host panel: list refreshes, messages, statement
 * confirmation, login results and disconnects. PostRefresh numbers each request and lets one per
 * kind wait in the queue; OnTradeNotify dispatches what arrives, and RefreshByKind drops what has
 * already been served. Gateway packets can also be kept here until OnTradeReplay names their order
 * and sends them to the panel again. Their heap blocks belong to this object until they are
 * replayed, expire or the object is destroyed. The account lock guards account state, and
 * pendingMutex_ guards the kept packets.
 */
#include "trade/ui/trade_notify.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/app_paths.h"
#include "core/messages.h"
#include "core/trade_link_state.h"
#include "platform/afx/profile.h"
#include "trade/session/gateway_session.h"

uint8_t g_bTradeLoggedIn = 0;
uint8_t g_nTradeState = 0;

namespace {

constexpr const char* kDisconnectedText = "交易断线, 正在重连.....";

// Either of these two marks is enough to send a notice to the HTML view; a text without them goes
// to the plain popup.
bool LooksLikeHtml(const CString& text) { return text.Find("<br") >= 0 || text.Find("&nbsp") >= 0; }

}  // namespace

// The buffer goes first because its pointer lies inside the block. Copies of a packet share one
// block, so just one copy may be passed here; calling it again on that same copy does nothing.
void FreeKeptPacket(ST_GwKeptPacket& packet) {
  if (packet.block != nullptr) delete[] packet.block->pBuffer;
  delete packet.block;
  packet.block = nullptr;
}

CTradeNotify::~CTradeNotify() {
  for (ST_GwKeptPacket& p : kept_) FreeKeptPacket(p);
}

int64_t CTradeNotify::Now() const { return clock_ != nullptr ? clock_() : static_cast<int64_t>(std::time(nullptr)); }

bool CTradeNotify::PostRefresh(int kind) {
  if (kind < 0 || kind >= TRADE_LIST_KINDS || host_->PanelWindow() == 0) return false;
  const int32_t sequence = asked_[kind].fetch_add(1) + 1;
  // A request already on its way will see this sequence when it is handled: the queue holds at
  // most one refresh per kind.
  if (refreshPending_[kind].exchange(true)) return true;
  if (PostMessage(host_->PanelWindow(), UM_TRADE_NOTIFY, TN_REFRESH_LIST + static_cast<WPARAM>(kind), sequence)) return true;
  // After a failed post no message will come to clear the flag, and leaving it set would block
  // later refreshes of this kind.
  refreshPending_[kind].store(false);
  return false;
}

void CTradeNotify::RefreshByKind(int kind, LPARAM sequence) {
  // Cleared before asked_ is read below: a request made after this line posts its own message, and
  // one that found the flag set has already raised asked_.
  refreshPending_[kind].store(false);
  const int tab = host_->CurrentTab();
  // The tab with two lists shows kinds 1 and 2 together. For a list not on display shown_ is left
  // as it is, so the skipped request is not counted as served.
  if (tab != kind && !(tab == TRADE_TAB_TWO_LISTS && (kind == 1 || kind == 2))) return;
  // Every request posted before this one was handled carries a sequence at most asked_: the
  // first of a burst takes them all, the rest find nothing newer.
  if (shown_[kind] >= static_cast<int32_t>(sequence)) return;
  // Takes the latest number, not the one in the message. If 5 is queued and 6 and 7 are asked
  // meanwhile, handling 5 stores 7 and refreshes once.
  shown_[kind] = asked_[kind].load();
  host_->RefreshList(kind);
}

LRESULT CTradeNotify::OnTradeNotify(WPARAM wParam, LPARAM lParam) {
  // wParam itself serves as the list kind, which holds only while TN_REFRESH_LIST is 0 and the
  // refresh codes come first.
  if (wParam <= TN_REFRESH_LIST_LAST) {
    RefreshByKind(static_cast<int>(wParam), lParam);
    return 0;
  }
  switch (wParam) {
    case TN_NEW_MESSAGE:
      ring_->ShowNewestMessage();
      break;
    case TN_SETTLEMENT:
      // The statement is read in place and not freed here, so the sender keeps ownership and must
      // hold it valid until the handler returns.
      OnStatement(reinterpret_cast<const ST_TradeStatement*>(lParam));
      break;
    case TN_GW_SETTLEMENT:
      OnGwStatement(reinterpret_cast<const ST_TradeStatement*>(lParam));
      break;
    case TN_CANCEL_LOGIN:
      OnCancelLogin();
      break;
    case TN_DISCONNECTED:
      OnDisconnected(static_cast<uint16_t>(lParam));
      break;
    case TN_LOGIN_FAILED:
      for (int i = 0; i < host_->AccountCount(); ++i) {
        ST_TradeAccount* a = host_->AccountAt(i);
        if (a != nullptr && a->accountId == static_cast<uint16_t>(lParam)) {
          host_->OnAccountLoginFailed(*a, 0);
          break;
        }
      }
      break;
    case TN_POSITIONS_DONE:
    case TN_LOGIN_POSITIONS_DONE:
      if (ST_TradeAccount* a = host_->AccountOfSession(lParam)) {
        // The login variant reports the account as logged in first, then both variants pass on the
        // changed positions.
        if (wParam == TN_LOGIN_POSITIONS_DONE) host_->OnAccountLoggedIn(*a);
        host_->OnPositionsChanged(*a);
      }
      break;
    case TN_MARGIN_DONE:
      host_->RecomputeClosable();
      break;
    case TN_NOTICE:
      if (const auto* text = reinterpret_cast<const CString*>(lParam)) {
        if (LooksLikeHtml(*text)) {
          host_->ShowHtml("通知", *text);
        } else {
          host_->ShowPopup(*text, "通知", TRADE_POPUP_NOTICE_MODE);
        }
      }
      break;
    case TN_TRADING_NOTICE:
      if (const auto* text = reinterpret_cast<const CString*>(lParam)) {
        host_->ShowPopup(*text, "交易通知", TRADE_POPUP_TRADING_NOTICE_MODE);
      }
      break;
    case TN_FUND_PWD_CHANGED:
      ring_->AddMessage("修改资金密码成功", 0, 1);
      break;
    case TN_RELAYOUT:
      host_->Relayout();
      break;
    case TN_REPAINT:
      host_->RepaintFrame();
      break;
    default:
      break;
  }
  return 0;
}

ST_TradeAccount* CTradeNotify::FindByUser(uint8_t broker, const char* userId) {
  // The id in the statement may fill its field without a NUL, so it is copied into a zeroed buffer
  // one byte longer. The caller must supply at least STATEMENT_USER_ID_SIZE readable bytes.
  char id[STATEMENT_USER_ID_SIZE + 1] = {};
  std::memcpy(id, userId, STATEMENT_USER_ID_SIZE);
  for (int i = 0; i < host_->AccountCount(); ++i) {
    ST_TradeAccount* a = host_->AccountAt(i);
    if (a != nullptr && a->broker == broker && std::strncmp(a->userId, id, sizeof a->userId) == 0) return a;
  }
  return nullptr;
}

void CTradeNotify::OnStatement(const ST_TradeStatement* block) {
  if (block == nullptr) return;
  ST_TradeAccount* a = FindByUser(block->broker, block->userId);
  if (a == nullptr) return;
  const ST_CtpStatementState state = host_->CtpStatement(*a);
  if (!state.hasSession) return;
  // A statement the user asked to see is only displayed; it asks nothing and confirms nothing.
  if (state.viewRequested) {
    host_->ShowPopup(block->text, "查询结算单", TRADE_POPUP_STATEMENT_MODE);
    return;
  }
  bool confirmed = true;
  // Accounts in a group count as confirmed without a question, so a group login does not raise a
  // box for each account.
  if (a->group == 0) {
    confirmed = host_->AskStatementConfirm(*a, block->text);
    if (!confirmed) {
      {
        // Taken after the question has been answered, so the account lock is not held while the
        // user reads the statement.
        CSingleLock lock(AccountLockOf(host_->Store()), TRUE);
        a->state = ACC_STATE_LOGIN_FAILED;
      }
      if (g_nTradeState == 0) g_nTradeState = ACC_STATE_LOGIN_FAILED;
    }
  }
  if (!state.loginInProgress) return;
  // The day is recorded only for a confirmed statement: a refused one must be asked again at the
  // next login of the day instead of passing as confirmed.
  if (confirmed) {
    char key[64];
    char day[16];
    // The precision bounds the id by its field, so it needs no NUL. User 1001 at broker 3 gives
    // the key Js1001_3.
    std::snprintf(key, sizeof key, "Js%.*s_%d", static_cast<int>(sizeof a->userId), a->userId, a->broker);
    std::snprintf(day, sizeof day, "%d", state.tradingDay);
    WritePrivateProfileString("AccountDate", key, day, g_strTradeIni);
    host_->SendCtpStatementConfirm(*a);
  }
  // Reached after a refusal too, so the host cannot take this call as a sign that the statement
  // was confirmed.
  host_->OnStatementHandled(*a);
}

void CTradeNotify::OnGwStatement(const ST_TradeStatement* block) {
  if (block == nullptr) return;
  ST_TradeAccount* a = FindByUser(block->broker, block->userId);
  if (a == nullptr) return;
  // A refusal here just sends nothing to the gateway; unlike in OnStatement, the account state is
  // left unchanged.
  if (a->group == 0 && !host_->AskStatementConfirm(*a, block->text)) return;
  if (a->gateway != nullptr) a->gateway->SendStatementConfirm(*a);
}

void CTradeNotify::OnCancelLogin() {
  const ST_LoginWaitInfo wait = host_->LoginWait();
  if (!wait.open) return;
  for (int i = 0; i < host_->AccountCount(); ++i) {
    ST_TradeAccount* a = host_->AccountAt(i);
    if (a == nullptr) continue;
    // For a group, the members without the OK bit are still waiting, so those already in are left
    // alone. For a single login, the account is found by broker and user id.
    const bool waiting = wait.group != 0 ? a->group == wait.group && (a->loginResult & ACC_LOGIN_OK) == 0
                                         : a->broker == wait.broker && wait.userId == a->userId;
    if (waiting) host_->OnAccountLoginFailed(*a, 1);
  }
  host_->DestroyLoginWait();
}

void CTradeNotify::OnDisconnected(uint16_t accountId) {
  ring_->AddMessage(kDisconnectedText, TRADE_MSG_RED, 1);
  const int n = host_->AccountCount();
  bool anyIn = false;
  {
    // One lock spans the change and the scan, so anyIn reflects a single state of the accounts.
    // The result is set before the test, so the lost account is judged by its new value.
    CSingleLock lock(AccountLockOf(host_->Store()), TRUE);
    for (int i = 0; i < n; ++i) {
      ST_TradeAccount* a = host_->AccountAt(i);
      if (a == nullptr) continue;
      if (a->accountId == accountId) a->loginResult = ACC_LOGIN_FAILED;
      anyIn = anyIn || (a->loginResult & ACC_LOGIN_OK) != 0;
    }
  }
  // With three accounts, losing one leaves the global flags alone while another is still logged
  // in; with a single account they are cleared in any case.
  if (n <= 1 || !anyIn) {
    g_bTradeLoggedIn = 0;
    g_nTradeLinkState = 0;
  }
}

// Takes over packet.block: the copy in kept_ holds the same pointer and will free it, so the
// caller must not.
void CTradeNotify::KeepPacket(const ST_GwKeptPacket& packet) {
  CSingleLock lock(&pendingMutex_, TRUE);
  kept_.push_back(packet);
}

int CTradeNotify::KeptCount() const {
  CSingleLock lock(&pendingMutex_, TRUE);
  return static_cast<int>(kept_.size());
}

LRESULT CTradeNotify::OnTradeReplay(WPARAM wParam, LPARAM lParam) {
  // The high word of wParam is the account id, its low byte the exchange, and lParam the order
  // number: 0x00050002 means account 5, exchange 2.
  const uint16_t accountId = HIWORD(wParam);
  const uint8_t exchange = static_cast<uint8_t>(wParam & 0xFF);
  const uint32_t orderNo = static_cast<uint32_t>(lParam);
  const int64_t now = Now();
  std::vector<ST_GwKeptPacket> due;
  std::vector<ST_GwKeptPacket> expired;
  {
    CSingleLock lock(&pendingMutex_, TRUE);
    size_t keep = 0;
    for (ST_GwKeptPacket& p : kept_) {
      // Age is tested before the match, so a packet kept too long is dropped even if its order has
      // now arrived. Each replay clears out the expired packets of all accounts.
      if (now - p.keptAt >= TRADE_KEPT_PACKET_SECONDS) {
        expired.push_back(p);
      } else if (HIWORD(p.wParam) == accountId && p.exchange == exchange && p.orderNo == orderNo) {
        due.push_back(p);
      } else {
        // Packets that stay are moved forward in place, in their old order; keep never passes the
        // packet being read. From A, B, C with B due, A and C remain and the size becomes 2.
        kept_[keep++] = p;
      }
    }
    kept_.resize(keep);
  }
  // Sent outside the lock: the packet handler may keep packets of its own.
  for (ST_GwKeptPacket& p : due) {
    if (IsWindow(host_->PanelWindow())) {
      // SendMessage returns only after the panel has handled the packet, so the block can be freed
      // right after it. Without a panel window the packet is freed unsent.
      SendMessage(host_->PanelWindow(), UM_GW_PACKET, p.wParam, reinterpret_cast<LPARAM>(p.block));
    }
    FreeKeptPacket(p);
  }
  for (ST_GwKeptPacket& p : expired) FreeKeptPacket(p);
  return 0;
}
