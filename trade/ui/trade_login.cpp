/*
 * Carries an account from the login dialog to its result, and owns gateway links from the moment
 * their account gives them up until they are deleted. Login picks or appends a record and starts
 * its connection; the outcome arrives later through OnAccountLoggedIn or OnAccountLoginFailed,
 * which set the shared trade state and the texts shown. Window messages bring a raw connection
 * pointer, which is matched by address against the accounts and detached_ before it is
 * dereferenced. A detached link must stay in detached_ until its closing message, because messages
 * still queued may name it.
 */
#include "trade/ui/trade_login.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/app_paths.h"
#include "core/frame_settings.h"
#include "core/messages.h"
#include "core/trade_link_state.h"
#include "platform/ui/message.h"
#include "platform/ui/wnd.h"
#include "res/trade_ids.h"
#include "trade/session/account_connect.h"
#include "trade/session/exchange_status.h"
#include "trade/session/gateway_wire.h"
#include "trade/session/once_password.h"
#include "trade/session/sfit_session.h"
#include "trade/session/sfit_spi.h"
#include "trade/ui/small_dialogs.h"
#include "trade/ui/ta_base_cfg.h"
#include "trade/ui/trade_login_dlg.h"
#include "platform/afx/wipe.h"

namespace {

constexpr const char* kLoggedInText = " 交易登录成功 ";
constexpr const char* kLoginFailedText = " 交易登录失败";
constexpr const char* kLinkDownText = "链路不通: 朔禾网关<==>交易网关!";
constexpr const char* kDuplicateText = "禁止重复登录!";
constexpr const char* kNoServerText = "未选择主站, 无法登录!";
constexpr const char* kWaitCaption = "正在登录, 请等待...";
constexpr const char* kWaitConnecting = "正在连接...";
constexpr const char* kGroupAllLoggedInText = "组交易登录全部成功(共%d个帐户)";

// The trade option that reads risk as equity over margin.
constexpr int kRiskAsEquityOverMargin = 15;

// The login side whose links the frame closes at exit.
CTradeLogin* g_pExitLogin = nullptr;

// The length is bounded by the array size, so a field that fills its array without a terminating
// zero is still read correctly.
CString FieldText(const char* field, size_t size) { return CString(field, static_cast<int>(strnlen(field, size))); }

// Null both for an account without a gateway session and for a session without a link, so callers
// test the result.
CGatewayConnection* ConnectionOf(const ST_TradeAccount& account) {
  return account.gateway != nullptr ? account.gateway->Connection() : nullptr;
}

}  // namespace

CTradeLogin::CTradeLogin(TradeLoginHost* host, CTradeMsgRing* ring) : host_(host), ring_(ring) {
  // The first instance built stays the one the exit functions act on; a later one does not replace
  // it.
  if (g_pExitLogin == nullptr) g_pExitLogin = this;
}

CTradeLogin::~CTradeLogin() {
  // Cleared so that TradeGatewaysClosing, which the frame may still ask, does not reach a
  // destroyed object.
  if (g_pExitLogin == this) g_pExitLogin = nullptr;
  for (CGatewayConnection* c : detached_) delete c;
  detached_.clear();
  DestroyLoginWait();
}

// ---- Lookups ------------------------------------------------------------------------------------

int CTradeLogin::FindAccountOf(WPARAM wParam) const {
  // The slot is only a shortcut and the id decides, since records can shift while a message is
  // queued. With slot 2 and id 7 in a panel of two accounts, 2 < 2 fails and the scan finds id 7
  // wherever it now stands; -1 means the account is gone.
  const ST_AccountKey key = AccountKeyFromWParam(wParam);
  const int n = host_->AccountCount();
  if (key.slot < n && host_->AccountAt(key.slot)->accountId == key.id) return key.slot;
  for (int i = 0; i < n; ++i)
    if (host_->AccountAt(i)->accountId == key.id) return i;
  return -1;
}

int CTradeLogin::FindConnection(const CGatewayConnection* connection) const {
  // Without this test a null pointer would match the first account that has no link, because
  // ConnectionOf returns null for it too.
  if (connection == nullptr) return -1;
  for (int i = 0; i < host_->AccountCount(); ++i)
    if (ConnectionOf(*host_->AccountAt(i)) == connection) return i;
  return -1;
}

bool CTradeLogin::IsDetached(const CGatewayConnection* connection) const {
  // Compares addresses only, so it may be asked about a connection that has already been deleted.
  return std::find(detached_.begin(), detached_.end(), connection) != detached_.end();
}

void CTradeLogin::PostFrameAction(WPARAM action, LPARAM argument) {
  ::PostMessage(host_->FrameWindow(), UM_ACTION, action, argument);
}

// ---- The login command --------------------------------------------------------------------------

bool CTradeLogin::Login() {
  CDlgTradeLogin dlg(CWnd::FromHandle(host_->PanelWindow()));
  for (int i = 0; i < host_->AccountCount(); ++i) {
    const ST_TradeAccount* a = host_->AccountAt(i);
    if (a->state != ACC_STATE_LOGIN_FAILED) dlg.m_loggedIn.emplace_back(a->broker, FieldText(a->userId, sizeof a->userId));
  }
  if (dlg.DoModal() != IDOK) return false;
  // A record whose login failed only waits to be removed: the new login takes it over.
  int failed = -1;
  // The scan goes on after a failed record is found, because a later record of the same user that
  // has not failed must still refuse the login. With a failed record at 0 and a live one at 2 the
  // result is a refusal; with failed ones at 0 and 2, record 0 is taken over.
  for (int i = 0; i < host_->AccountCount(); ++i) {
    const ST_TradeAccount* a = host_->AccountAt(i);
    if (FieldText(a->userId, sizeof a->userId) != dlg.m_strAccount) continue;
    if (a->state != ACC_STATE_LOGIN_FAILED) {
      ring_->PostFrameText(kDuplicateText);
      return false;
    }
    if (failed < 0) failed = i;
  }
  // Both indexes are checked before any record is appended or reset, so a refusal here leaves the
  // accounts as they were.
  if (dlg.m_nServer < 0 || dlg.m_nServer >= g_arrTradeServer.GetSize() || g_bCurBroker >= g_arrTradeBroker.GetSize()) {
    ring_->PostFrameText(kNoServerText);
    return false;
  }
  // wait_ holds a single box, so an earlier one has to go before OpenLoginWait assigns the pointer
  // again.
  DestroyLoginWait();
  loginStarted_ = true;
  g_bTradeIconAlt = 1;
  ST_TradeAccount* a = failed >= 0 ? host_->AccountAt(failed) : host_->AppendAccount();
  if (a == nullptr) return false;
  if (failed >= 0) ResetFailedAccount(*a);
  a->loginTime = CGatewayConnection::Now();
  a->broker = g_bCurBroker;
  a->brokerType = g_arrTradeBroker[g_bCurBroker].type;
  std::snprintf(a->userId, sizeof a->userId, "%s", static_cast<const char*>(dlg.m_strAccount));
  std::snprintf(a->password, sizeof a->password, "%s", static_cast<const char*>(dlg.m_strPassword));
  WipeSecret(dlg.m_strPassword);
  a->accountId = dlg.m_nAccountId;
  a->server = static_cast<int16_t>(dlg.m_nServer);
  if (dlg.m_nGroup != 0) {
    // A record just appended is the last one, hence the count minus one; one taken over keeps its
    // index.
    LoginGroup(failed >= 0 ? failed : host_->AccountCount() - 1, dlg.m_nGroup);
  } else {
    OpenLoginWait(*a);
    // The one-time password goes to the session this connect makes, if any, and no further.
    if (g_bOncePassword != 0 && !dlg.m_strOncePassword.IsEmpty()) HoldOncePassword(dlg.m_strOncePassword);
    WipeSecret(dlg.m_strOncePassword);
    const bool connected = ConnectAccount(*a, host_->PanelWindow(), this);
    DropOncePassword();
    // A connect that fails at once takes the same path as a later refusal: the record stays,
    // marked failed, and the next login of that user can take it over.
    if (!connected) OnAccountLoginFailed(*a, false);
  }
  // The count can be zero here after a group login that dropped its only record; the trade bar is
  // then told to hide.
  if (host_->AccountCount() == 0) PostFrameAction(ACT_TRADEBAR, 0);
  host_->RestoreFocus();
  return true;
}

void CTradeLogin::ResetFailedAccount(ST_TradeAccount& account) {
  // Session and link are given up first, because the record holds the only pointers to them used
  // here and is overwritten below. Slot and margin table are carried across the reset: the slot
  // still has to match the record's place, and the table would otherwise be lost.
  host_->ReleaseSession(account);
  DetachConnection(account);
  const uint16_t slot = account.slot;
  CMarginRatioArray* ratios = account.marginRatios;
  WipeBytes(account.password, sizeof account.password);
  account = ST_TradeAccount{};
  account.slot = slot;
  account.marginRatios = ratios;
}

void CTradeLogin::OpenLoginWait(const ST_TradeAccount& account) {
  // Group 0 marks a box that waits for one account, which ShowLoginStep relies on. If the window
  // cannot be created, wait_ returns to null and the login goes on without a box.
  wait_ = new CDlgLoginWait(account.userId, account.broker, 0, host_->PanelWindow());
  if (!wait_->Create(CWnd::FromHandle(host_->PanelWindow()))) {
    delete wait_;
    wait_ = nullptr;
    return;
  }
  wait_->SetWindowText(kWaitCaption);
  wait_->SetDlgItemText(static_cast<int>(IDC_TRADE_WAIT_TEXT), kWaitConnecting);
  wait_->ShowWindow(SW_SHOW);
}

ST_LoginWaitInfo CTradeLogin::LoginWait() const {
  // The window is tested as well as the pointer, since the object can outlive its window.
  if (wait_ == nullptr || !IsWindow(wait_->GetSafeHwnd())) return {false, 0, 0, ""};
  return {true, wait_->m_nGroup, wait_->m_nBroker, wait_->m_strUserId};
}

CString CTradeLogin::LoginWaitText() const {
  CString text;
  if (wait_ != nullptr && IsWindow(wait_->GetSafeHwnd())) wait_->GetDlgItemText(static_cast<int>(IDC_TRADE_WAIT_TEXT), text);
  return text;
}

void CTradeLogin::ShowLoginStep(const ST_TradeAccount& account, const char* text) {
  const ST_LoginWaitInfo wait = LoginWait();
  // A step is shown only if box and account are both outside a group and agree on broker and user,
  // so another account's progress cannot overwrite the text.
  if (!wait.open || wait.group != 0 || account.group != 0 || wait.broker != account.broker) return;
  if (wait.userId != FieldText(account.userId, sizeof account.userId)) return;
  wait_->SetDlgItemText(static_cast<int>(IDC_TRADE_WAIT_TEXT), text);
}

void CTradeLogin::DestroyLoginWait() {
  if (wait_ == nullptr) return;
  // The window goes before its object. With wait_ set to null at the end, repeated calls do
  // nothing.
  if (IsWindow(wait_->GetSafeHwnd())) wait_->DestroyWindow();
  delete wait_;
  wait_ = nullptr;
}

void CTradeLogin::ShowLoginText(const char* text) {
  const bool inWait = !host_->PanelVisible() && wait_ != nullptr && IsWindow(wait_->GetSafeHwnd()) &&
                      wait_->IsWindowVisible();
  if (inWait) {
    wait_->SetDlgItemText(static_cast<int>(IDC_TRADE_WAIT_TEXT), text);
    ::PostMessage(host_->FrameWindow(), UM_BEEP, GW_CLOSED_BEEP_HZ, LOGIN_FAILED_BEEP_MS);
  } else {
    ring_->AddMessage(text, TRADE_MSG_RED, 1);
  }
}

void CTradeLogin::OnAccountLoggedIn(ST_TradeAccount& account) {
  {
    // The lock covers only the result bit and is released before the host is called, so the
    // callbacks below do not run under it.
    CSingleLock lock(AccountLockOf(host_->Store()), TRUE);
    account.loginResult |= ACC_LOGIN_OK;
  }
  host_->OnAccountTradingDay(account);
  g_nTradeLinkState = 1;
  g_nTradeState = 1;
  g_bTradeLoggedIn = 1;
  if (!host_->PanelVisible()) PostFrameAction(ACT_TRADEBAR, ACT_TRADEBAR_FOCUS);
  // A login turns the quote windows' order clicks on only while the user has chosen nothing: a
  // mode set by hand, 禁用 among them, stays.
  if (g_byQuickOrderMode == 0) g_byQuickOrderMode = 1;
  CString text = FieldText(account.name, sizeof account.name);
  text += kLoggedInText;
  ring_->AddMessage(text, 0, 1);
  // A group's wait box stays until every member has its result.
  const GroupResults group = ResultsOfGroup(account.group);
  if (account.group != 0 && group.pending > 0) return;
  const ST_LoginWaitInfo wait = LoginWait();
  // Reached by a group member only when no result is pending. In a group of three with two logged
  // in and one failed, 2 == 3 is false: the success text is left out, but the box still closes.
  if (account.group != 0 && wait.open && wait.group == account.group && group.loggedIn == group.members) {
    text.Format(kGroupAllLoggedInText, group.members);
    ring_->AddMessage(text, 0, 1);
  }
  DestroyLoginWait();
  host_->RestoreFocus();
}

int CTradeLogin::OnAccountLoginFailed(ST_TradeAccount& account, bool quiet) {
  {
    // The state is set before the group's results are counted below, so this account's own failure
    // is already in its record.
    CSingleLock lock(AccountLockOf(host_->Store()), TRUE);
    account.state = ACC_STATE_LOGIN_FAILED;
    account.loginResult |= ACC_LOGIN_FAILED;
  }
  // Only an untouched state becomes failed; one account's failure does not overwrite the 1 set by
  // another's login.
  if (g_nTradeState == 0) g_nTradeState = ACC_STATE_LOGIN_FAILED;
  int result = host_->AccountCount() == 1 ? LOGIN_FAILED_ONLY : LOGIN_FAILED_ONE;
  if (account.group != 0) {
    // The hide bit 0x02 is in 7 but not in 4, 5 or 8. A group of two that failed completely in a
    // panel of three gives 5 | 8 = 13 and the panel stays; if those two are the whole panel, 7 | 8
    // = 15 hides it. While members are pending the result is 8 alone.
    const GroupResults group = ResultsOfGroup(account.group);
    if (group.pending > 0) result = LOGIN_FAILED_GROUP_BIT;
    else if (group.failed < group.members) result = LOGIN_FAILED_ONE | LOGIN_FAILED_GROUP_BIT;
    else if (group.members < host_->AccountCount()) result = LOGIN_FAILED_GROUP_ALL | LOGIN_FAILED_GROUP_BIT;
    else result = LOGIN_FAILED_ONLY | LOGIN_FAILED_GROUP_BIT;
  }
  if (!quiet) {
    CString text = FieldText(account.userId, sizeof account.userId);
    // Only a CTP account with a session has login bits; for others bits is 0 and the plain failure
    // text is used.
    const CSfitTraderSpi* spi = account.IsCtp() && account.session != nullptr ? account.session->Spi() : nullptr;
    const uint8_t bits = spi != nullptr ? spi->LoginBits() : 0;
    constexpr uint8_t kChangeAsked = SFIT_LOGIN_PASSWORD_WEAK | SFIT_LOGIN_PASSWORD_FIRST | SFIT_LOGIN_PASSWORD_EXPIRED |
                                     SFIT_LOGIN_PASSWORD_CHANGE_FAILED;
    // A login that ended over a password change says how the change went, and that a new login is
    // the user's to make.
    if (bits & SFIT_LOGIN_PASSWORD_CHANGED) text += " 修改密码成功, 请重新登录";
    else if (bits & kChangeAsked) text += (" " + spi->LastError() + "\r\n请重新登录修改").c_str();
    else text += kLoginFailedText;
    ShowLoginText(text);
  }
  if (result & LOGIN_FAILED_HIDE_BIT) PostFrameAction(ACT_TRADEBAR, 0);
  return result;
}

// ---- Gateway login packets ----------------------------------------------------------------------

LRESULT CTradeLogin::OnGwPacket(WPARAM wParam, LPARAM lParam) {
  const auto* in = reinterpret_cast<const ST_GwIncoming*>(lParam);
  if (in == nullptr || in->pBuffer == nullptr || in->nLength <= 0) return 0;
  const int index = FindAccountOf(wParam);
  if (index < 0) return 0;
  ST_TradeAccount& a = *host_->AccountAt(index);
  CGatewayConnection* c = ConnectionOf(a);
  // A null link also covers a null gateway, so a.gateway can be used below.
  if (c == nullptr) return 0;
  c->m_nSlotHint = static_cast<int16_t>(index);
  return a.gateway->OnPacket(a, in->pBuffer, static_cast<size_t>(in->nLength));
}

void CTradeLogin::OnGwLoggedIn(ST_TradeAccount& account) {
  host_->RestoreFocus();
  // This loads the trading day's records through the host; the account's lists are asked for only
  // afterwards, by OnGwAccountReady.
  OnAccountLoggedIn(account);
  host_->OnGwAccountReady(account);
}

void CTradeLogin::OnGwLoginRefused(ST_TradeAccount& account, const char* text) {
  // Quiet, because the gateway's own text is shown next and the general failure text would double
  // it.
  OnAccountLoginFailed(account, true);
  ShowLoginText(text);
}

void CTradeLogin::OnGwLinkDown(ST_TradeAccount&) {
  // Shown only in a visible wait box; otherwise nothing is said here.
  if (!host_->PanelVisible() && wait_ != nullptr && IsWindow(wait_->GetSafeHwnd()) && wait_->IsWindowVisible())
    wait_->SetDlgItemText(static_cast<int>(IDC_TRADE_WAIT_TEXT), kLinkDownText);
}

void CTradeLogin::PostGwResubscribe() { ::PostMessage(host_->FrameWindow(), UM_ACTION, ACT_RESUBSCRIBE_SEND, 0); }

bool CTradeLogin::GwRiskAsEquityOverMargin() const { return g_abTaBaseCfg[kRiskAsEquityOverMargin] != 0; }

void CTradeLogin::ShowGwLoginText(ST_TradeAccount&, const char* text) { ShowLoginText(text); }

void CTradeLogin::OnGwStatement(ST_TradeAccount& account, std::string text) {
  // Allocated on the heap because the message is posted and handled after this call returns; its
  // deleter travels with it.
  auto* block = new ST_TradeStatement{account.broker, {}, CString(text.data(), static_cast<int>(text.size()))};
  std::snprintf(block->userId, sizeof block->userId, "%.*s", static_cast<int>(STATEMENT_USER_ID_SIZE - 1), account.userId);
  ::PostMessage(host_->PanelWindow(), UM_TRADE_NOTIFY, TN_GW_SETTLEMENT, reinterpret_cast<LPARAM>(block),
                DeleteLParam<ST_TradeStatement>);
}

// ---- Link messages ------------------------------------------------------------------------------

LRESULT CTradeLogin::OnGwSendPump(WPARAM wParam, LPARAM lParam) {
  std::lock_guard lock(gwSendMutex_);
  auto* c = reinterpret_cast<CGatewayConnection*>(lParam);
  int index = FindAccountOf(wParam);
  // The account named by wParam must also hold this very link; if it does not, the link is
  // searched for by address. When neither the accounts nor detached_ know it, c is not
  // dereferenced.
  if (index < 0 || ConnectionOf(*host_->AccountAt(index)) != c) index = FindConnection(c);
  if (index >= 0) {
    c->m_nSlotHint = static_cast<int16_t>(index);
    c->PumpSend();
    // Takes back the count of the post now handled, after the pump has run.
    --c->m_nPumpPosts;
  } else if (IsDetached(c)) {
    c->PumpSend();  // a logout still going out; a closed link has nothing queued
    --c->m_nPumpPosts;
  }
  return 0;
}

LRESULT CTradeLogin::OnGwConnected(WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<CGatewayConnection*>(lParam);
  int index = FindAccountOf(wParam);
  if (index < 0 || ConnectionOf(*host_->AccountAt(index)) != c) index = FindConnection(c);
  if (index >= 0) c->m_nSlotHint = static_cast<int16_t>(index);
  return 0;
}

LRESULT CTradeLogin::OnGwClosed(WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<CGatewayConnection*>(lParam);
  // Detached links come first: no account refers to them any more, so their closing needs no
  // notice or beep. The entry is erased before the delete, leaving no dangling pointer for later
  // lookups.
  const auto it = std::find(detached_.begin(), detached_.end(), c);
  if (it != detached_.end()) {
    detached_.erase(it);
    delete c;
    return 0;
  }
  int index = FindAccountOf(wParam);
  if (index < 0 || ConnectionOf(*host_->AccountAt(index)) != c) index = FindConnection(c);
  if (index < 0) return 0;
  ST_TradeAccount& a = *host_->AccountAt(index);
  c->m_nSlotHint = static_cast<int16_t>(index);
  // A close that was asked for ends the session. An unexpected one keeps it and tells the panel,
  // by account id rather than index, since the index may change before the message is handled.
  if (c->CloseRequested()) {
    delete a.gateway;
    a.gateway = nullptr;
  } else {
    ::PostMessage(host_->PanelWindow(), UM_TRADE_NOTIFY, TN_DISCONNECTED, a.accountId);
  }
  ::PostMessage(host_->FrameWindow(), UM_BEEP, GW_CLOSED_BEEP_HZ, GW_CLOSED_BEEP_MS);
  return 0;
}

int CTradeLogin::CloseAllGateways() {
  // Accounts already detached are skipped inside DetachConnection, so a second call only reports
  // how many links still wait, including those detached before the exit.
  for (int i = 0; i < host_->AccountCount(); ++i) DetachConnection(*host_->AccountAt(i));
  return DetachedCount();
}

void CTradeLogin::DetachConnection(ST_TradeAccount& account, uint32_t closeBy) {
  if (account.gateway == nullptr) return;
  // Closed as at exit: its UM_GW_CLOSED deletes it, and nothing queued for it finds the record.
  if (CGatewayConnection* c = account.gateway->DetachConnection(closeBy)) detached_.push_back(c);
  delete account.gateway;
  account.gateway = nullptr;
}

void CTradeLogin::CloseOverdueLinks(uint32_t now) {
  // Entries stay in detached_ after Close; OnGwClosed removes and deletes them.
  for (CGatewayConnection* c : detached_)
    if (c->CloseOverdue(now)) c->Close();
}

// ---- The frame's exit ---------------------------------------------------------------------------

int CloseAllTradeGateways() {
  // Without a login side the sequence is not saved either, and 0 tells the frame there is nothing
  // to wait for.
  if (g_pExitLogin == nullptr) return 0;
  SaveTradeSeq(g_strTradeIni);
  return g_pExitLogin->CloseAllGateways();
}

int TradeGatewaysClosing() { return g_pExitLogin != nullptr ? g_pExitLogin->DetachedCount() : 0; }
