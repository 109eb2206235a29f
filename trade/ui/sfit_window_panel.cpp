/*
 * Bridges CTP sessions, whose callbacks may come on the API thread, to a panel whose records
 * belong to the window thread. Connect builds a session from the account, its broker and its
 * server; the session then reports through the overrides and the callbacks set in the constructor.
 * A report that changes a record is copied into a heap block, posted to this object's message-only
 * window and applied there to the record found again by broker and user id. Release stores the
 * order reference and trading day before deleting the session, and the next Connect reads them
 * back.
 */
#include "trade/ui/sfit_window_panel.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "core/app_paths.h"
#include "core/messages.h"
#include "core/trade_link_state.h"
#include "platform/afx/cstring.h"
#include "platform/afx/profile.h"
#include "platform/afx/wipe.h"
#include "platform/ui/message.h"
#include "trade/session/account_connect.h"
#include "trade/session/exchange_status.h"
#include "trade/session/once_password.h"
#include "trade/ui/ta_base_cfg.h"
#include "trade/ui/trade_notify.h"

namespace {

// Create adds a side and its destructor removes it; the free functions at the end find their side
// through this list. The pointers are not owned.
std::vector<CSfitWindowPanel*> g_sfitPanels;

// An exchange's state from a CTP instrument status, carried to this side's own window: the
// exchange states belong to the window thread. wParam the exchange index, lParam the state.
constexpr UINT kExchangeStatusMessage = WM_APP + 1;
// An update of one of the panel's records, which only the window thread may write; lParam the block.
constexpr UINT kAccountUpdateMessage = WM_APP + 2;
constexpr int kAccountName = 0;
constexpr int kLoginStep = 1;
constexpr int kAccountFunds = 2;
constexpr int kLoggedIn = 3;
constexpr int kReloggedIn = 4;
constexpr int kLoginFailed = 5;
// The trade option that reads risk as equity over margin.
constexpr int kRiskAsEquityOverMargin = 15;

// The values of a section's "key=value" lines, in key order.
std::vector<std::string> SectionValues(const char* section, const char* file) {
  std::vector<char> buf(64 << 10);
  const DWORD n = GetPrivateProfileSection(section, buf.data(), static_cast<DWORD>(buf.size()), file);
  std::vector<std::string> out;
  // The buffer holds NUL-terminated lines closed by an empty one, so each step moves past a line
  // and its NUL. With "a=x" and "b=" only x is kept, as an empty value is dropped.
  for (DWORD i = 0; i < n && buf[i];) {
    const std::string line(&buf[i]);
    i += static_cast<DWORD>(line.size()) + 1;
    const size_t eq = line.find('=');
    if (eq != std::string::npos && eq + 1 < line.size()) out.push_back(line.substr(eq + 1));
  }
  return out;
}

}  // namespace

// Owns copies of its strings, since the caller's pointers need not last until the message is
// handled. The posts fill it by position in braces, so the order of the fields matters.
struct CSfitWindowPanel::AccountUpdate {
  int kind;
  uint8_t broker;
  std::string userId;
  std::string text;
  CThostFtdcTradingAccountField funds;
  int32_t value = 0;  // the trading day of a login, the time of a failure
};

CSfitWindowPanel::CSfitWindowPanel(CTradeStore* store, TradeNotifyHost* host, CTradeMsgRing* ring,
                                   CTradeNotify* notify)
    : SfitBook(store), host_(host), ring_(ring), notify_(notify) {
  // The callbacks read panel_ and frame_ when they run, so a second Create redirects them without
  // setting them again.
  addMessage = [this](const std::string& text, int type) {
    ring_->AddMessage(text.c_str(), static_cast<uint8_t>(type), 1);
  };
  post = [this](WPARAM code, LPARAM lParam) {
    if (code <= TN_REFRESH_LIST_LAST) notify_->PostRefresh(static_cast<int>(code - TN_REFRESH_LIST));
    else ::PostMessage(panel_, UM_TRADE_NOTIFY, code, lParam);
  };
  postResubscribe = [this] { ::PostMessage(frame_, UM_ACTION, ACT_RESUBSCRIBE_SEND, 0); };
  postExchangeStatus = [this](uint8_t index, uint8_t state) {
    ::PostMessage(GetSafeHwnd(), kExchangeStatusMessage, index, state);
  };
}

CSfitWindowPanel::~CSfitWindowPanel() {
  // Sessions were given a pointer to this object and go first, while the host's records and the
  // window still exist.
  ReleaseAll();
  g_sfitPanels.erase(std::remove(g_sfitPanels.begin(), g_sfitPanels.end(), this), g_sfitPanels.end());
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CSfitWindowPanel::Create(HWND panel, HWND frame) {
  panel_ = panel;
  frame_ = frame;
  // A panel made again keeps this side and its sessions.
  if (GetSafeHwnd()) return TRUE;
  if (!CreateMessageOnly()) return FALSE;
  g_sfitPanels.push_back(this);
  return TRUE;
}

bool CSfitWindowPanel::Connect(ST_TradeAccount& account) {
  if (account.broker >= g_arrTradeBroker.GetSize() || account.server < 0 ||
      account.server >= g_arrTradeServer.GetSize())
    return false;
  const ST_TradeBroker broker = g_arrTradeBroker[account.broker];
  const ST_TradeServer server = g_arrTradeServer[account.server];
  SfitSessionSetup setup;
  // The names and ids are fixed arrays that may be full without a NUL, so strnlen bounds each
  // copy.
  const std::string section(server.name, strnlen(server.name, sizeof server.name));
  setup.fronts = SectionValues(section.c_str(), g_strTradeIni);
  if (setup.fronts.empty()) return false;
  setup.nameServer = std::strncmp(server.address, "Fens", sizeof server.address) == 0;
  setup.authCode.assign(broker.authCode, strnlen(broker.authCode, sizeof broker.authCode));
  setup.clearFlow = g_bClearCtpFlow != 0;
  setup.timings = timings;
  // The checks that can refuse come before this, so a failed Connect leaves a running session
  // alone. It must also precede ReadAccountState below, because it writes the order reference and
  // trading day that the new session starts from.
  Release(account);

  SfitAccountBlock block;
  block.brokerId.assign(broker.brokerId, strnlen(broker.brokerId, sizeof broker.brokerId));
  block.userId.assign(account.userId, strnlen(account.userId, sizeof account.userId));
  block.password.assign(account.password, strnlen(account.password, sizeof account.password));
  // The one-time password the login box gave serves this session's first login only.
  block.oneTimePassword = TakeOncePassword();
  block.broker = account.broker;
  block.accountId = account.accountId;
  block.group = account.group;
  ST_AccountState state{};
  if (ReadAccountState(account.userId, account.broker, state, g_strTradeIni)) {
    block.rememberedOrderRef = state.nextOrderRef;
    block.rememberedTradingDay = state.tradingDay;
    account.tradingDay = state.tradingDay;
  }
  StartAccount(account);
  account.session = new CSfitSession(block, setup, this);
  WipeSecret(block.password);
  WipeSecret(block.oneTimePassword);
  return true;
}

// Does nothing without a session, so it may be called repeatedly. The state is read from the
// session before the delete, and the cleared pointer makes SessionCount and OnAccountUpdate pass
// over the account.
void CSfitWindowPanel::Release(ST_TradeAccount& account) {
  if (account.session == nullptr) return;
  const ST_AccountState state{account.session->Spi()->NextOrderRef(), account.session->Spi()->TradingDay()};
  WriteAccountState(account.userId, account.broker, state, g_strTradeIni);
  delete account.session;
  account.session = nullptr;
}

void CSfitWindowPanel::ReleaseAll() {
  for (int i = 0; i < host_->AccountCount(); ++i)
    if (ST_TradeAccount* a = host_->AccountAt(i)) Release(*a);
}

int CSfitWindowPanel::SessionCount() const {
  int n = 0;
  for (int i = 0; i < host_->AccountCount(); ++i) {
    const ST_TradeAccount* a = host_->AccountAt(i);
    n += a != nullptr && a->session != nullptr ? 1 : 0;
  }
  return n;
}

LRESULT CSfitWindowPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kAccountUpdateMessage) {
    // The block is only read here; the deleter given with the post frees it.
    OnAccountUpdate(*reinterpret_cast<const AccountUpdate*>(lParam));
    return 0;
  }
  if (message == kExchangeStatusMessage) {
    OnExchangeStatus(static_cast<int>(wParam), static_cast<int>(lParam), 0);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

bool CSfitWindowPanel::OnCtpLogin(uint8_t broker, const char* userId, int32_t tradingDay, bool relogin,
                                  const char* front) {
  // When the book turns the login down, no update is posted and the record stays as it was.
  if (!SfitBook::OnCtpLogin(broker, userId, tradingDay, relogin, front)) return false;
  auto* update = new AccountUpdate{relogin ? kReloggedIn : kLoggedIn, broker, userId, {}, {}};
  update->value = tradingDay;
  PostAccountUpdate(update);
  return true;
}

void CSfitWindowPanel::ShowSfitError(uint8_t broker, const char* userId, int operation, int errorId,
                                     const char* errorMsg) {
  if (operation == SFIT_OP_LOGIN) {
    ring_->PostFrameTitledText(errorMsg, "交易登录失败", 0);
    auto* update = new AccountUpdate{kLoginFailed, broker, userId, {}, {}};
    // Taken when the failure arrives, so a delay in the message queue does not shift it.
    update->value = static_cast<int32_t>(std::time(nullptr));
    PostAccountUpdate(update);
  }
  SfitBook::ShowSfitError(broker, userId, operation, errorId, errorMsg);
}

void CSfitWindowPanel::OnSfitStatement(uint8_t broker, const char* userId, std::string text) {
  auto* block = new ST_TradeStatement;
  block->broker = broker;
  std::memset(block->userId, 0, sizeof block->userId);
  // The cleared field and the limit of one less than its size leave a final NUL; a longer id is
  // cut.
  std::strncpy(block->userId, userId, sizeof block->userId - 1);
  block->text = CString(text.data(), static_cast<int>(text.size()));
  ::PostMessage(panel_, UM_TRADE_NOTIFY, TN_SETTLEMENT, reinterpret_cast<LPARAM>(block),
                &DeleteLParam<ST_TradeStatement>);
}

void CSfitWindowPanel::OnSfitNotice(WPARAM code, std::string text) {
  auto* block = new CString(text.data(), static_cast<int>(text.size()));
  ::PostMessage(panel_, UM_TRADE_NOTIFY, code, reinterpret_cast<LPARAM>(block), &DeleteLParam<CString>);
}

void CSfitWindowPanel::OnSfitCfmmcQuery(std::string query) {
  auto* block = new CString(query.data(), static_cast<int>(query.size()));
  ::PostMessage(frame_, UM_UI_REQUEST, UIR_MARGIN_TOKEN, reinterpret_cast<LPARAM>(block), &DeleteLParam<CString>);
}

void CSfitWindowPanel::SetAccountName(uint8_t broker, const char* userId, const CThostFtdcInvestorField& investor) {
  PostAccountUpdate(new AccountUpdate{kAccountName, broker, userId,
                                      std::string(investor.InvestorName,
                                                  strnlen(investor.InvestorName, sizeof investor.InvestorName)),
                                      {}});
}

void CSfitWindowPanel::ShowLoginStep(uint8_t broker, const char* userId, const char* text) {
  PostAccountUpdate(new AccountUpdate{kLoginStep, broker, userId, text, {}});
}

void CSfitWindowPanel::SetAccountFunds(uint8_t broker, const char* userId, const CThostFtdcTradingAccountField& funds) {
  PostAccountUpdate(new AccountUpdate{kAccountFunds, broker, userId, {}, funds});
}

// Hands the block over: after this call the caller must not use it, as the window thread may
// already have freed it.
void CSfitWindowPanel::PostAccountUpdate(AccountUpdate* update) {
  ::PostMessage(GetSafeHwnd(), kAccountUpdateMessage, 0, reinterpret_cast<LPARAM>(update), &DeleteLParam<AccountUpdate>);
}

// An update whose account is gone, or no longer has a session, is dropped silently. The first
// record that matches takes it and ends the search.
void CSfitWindowPanel::OnAccountUpdate(const AccountUpdate& u) {
  for (int i = 0; i < host_->AccountCount(); ++i) {
    ST_TradeAccount* a = host_->AccountAt(i);
    if (a == nullptr || a->session == nullptr || a->broker != u.broker) continue;
    if (u.userId != std::string(a->userId, strnlen(a->userId, sizeof a->userId))) continue;
    const bool applied = ApplyAccountUpdate(u, a);
    // The panel's part of a login runs once the record is written, outside its lock: it loads files.
    if (applied && u.kind == kReloggedIn && reloggedIn) reloggedIn(*a);
    return;
  }
}

bool CSfitWindowPanel::ApplyAccountUpdate(const AccountUpdate& u, ST_TradeAccount* a) {
  // A login step writes no record and calls out to the wait box, so it goes without the account
  // lock.
  CSingleLock lock(u.kind != kLoginStep ? AccountLock() : nullptr, TRUE);
  if (u.kind == kAccountName) {
    // One byte less than the field, so the memset's last zero still ends the name.
    const size_t n = GbkSafeLength(u.text.c_str(), sizeof a->name - 1);
    std::memset(a->name, 0, sizeof a->name);
    std::memcpy(a->name, u.text.data(), n);
  } else if (u.kind == kAccountFunds) {
    ApplySfitFunds(u.funds, g_abTaBaseCfg[kRiskAsEquityOverMargin] != 0, *a);
  } else if (u.kind == kLoggedIn || u.kind == kReloggedIn) {
    // A failure the window thread told meanwhile (a refused statement) stands.
    if (a->state == ACC_STATE_LOGIN_FAILED) return false;
    // Reached only if no failure was recorded; the false returned above also keeps reloggedIn from
    // running.
    a->tradingDay = u.value;
    if (u.kind == kReloggedIn) {
      // The first login ends with its positions (TN_LOGIN_POSITIONS_DONE); a re-login here.
      a->loginResult |= ACC_LOGIN_OK;
      g_bTradeLoggedIn = 1;
      g_nTradeLinkState = 1;
      g_nTradeState = 1;
    }
    // A re-login has just set g_nTradeState to 1, so the test below can change it only on a first
    // login, and then only from 0.
    a->state = ACC_STATE_CTP_LOGGED_IN;
    // The panel's pass serves the session's requests from now on.
    if (g_nTradeState == 0) g_nTradeState = ACC_STATE_CTP_LOGGED_IN;
  } else if (u.kind == kLoginFailed) {
    a->state = ACC_STATE_LOGIN_FAILED;
    a->loginTime = u.value;
  } else if (showLoginStep) {
    showLoginStep(*a, u.text.c_str());
  }
  return true;
}

bool ConnectCtpAccount(ST_TradeAccount& account, HWND panel) {
  // Compares with the window last given to Create; false when no side serves that panel.
  for (CSfitWindowPanel* p : g_sfitPanels)
    if (p->PanelWindow() == panel) return p->Connect(account);
  return false;
}

void ReleaseAllCtpSessions() {
  for (CSfitWindowPanel* p : g_sfitPanels) p->ReleaseAll();
}

void InstallCtpConnect() { g_pfnConnectCtpAccount = &ConnectCtpAccount; }

// Posted rather than sent, so the session's thread does not wait for the menu command to finish.
void CSfitWindowPanel::PostCommand(UINT id) { ::PostMessage(panel_, WM_COMMAND, id, 0); }
