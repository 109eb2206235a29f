// The account menu of the funds list: logouts, statements, passwords, the group save, the weight
// and the USD funds of the panel's current account.
#include "trade/ui/account_menu.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <ctime>
#include <vector>

#include "core/app_paths.h"
#include "core/trade_link_state.h"
#include "platform/afx/clock.h"
#include "res/trade_bar_ids.h"
#include "trade/session/gateway_connection.h"
#include "trade/session/gateway_session.h"
#include "trade/session/gateway_wire.h"
#include "trade/session/sfit_session.h"
#include "trade/session/sfit_spi.h"
#include "trade/session/team_file.h"
#include "trade/ui/order_rules.h"
#include "trade/ui/password_dialog.h"
#include "trade/ui/small_dialogs.h"
#include "trade/ui/trade_bar.h"
#include "platform/afx/wipe.h"

namespace {

// The login bits that mean a session wants a new password. ChangePassword masks with the same set
// to find out why it was asked.
constexpr uint8_t kPasswordDemanded = SFIT_LOGIN_PASSWORD_WEAK | SFIT_LOGIN_PASSWORD_FIRST | SFIT_LOGIN_PASSWORD_EXPIRED;

constexpr int kUsdPopupMode = 19;
constexpr int64_t kStatementAheadSeconds = 2 * 3600;

// Laid over the raw bytes of foreignFunds by memcpy, so the field order is the record's layout.
// The assert below checks only the total size; swapping two fields would still build and show
// figures under the wrong labels.
struct ST_UsdFigures {
  double preDeposit, deposit, withdraw, available, withdrawQuota, preMortgageIn, preMortgageOut, mortgageIn,
      mortgageOut, mortgageAvailable, mortgageable;
};
static_assert(sizeof(ST_UsdFigures) == sizeof(ST_TradeAccountRec::foreignFunds));

// Never returns 0, even when the 32-bit tick sum wraps: a tick count of 0xFFFFFC18 plus 1000 gives
// 0, which becomes 1. A deadline can thus always be told from a zero value.
uint32_t LogoutDeadline() {
  const uint32_t t = GetTickCount() + LOGOUT_SEND_MS;
  return t != 0 ? t : 1;
}

CString UserIdOf(const ST_TradeAccountRec& a) {
  return CString(a.userId, static_cast<int>(strnlen(a.userId, ACC_USER_ID_LEN)));
}

}  // namespace

CString UsdAccountText(const ST_TradeAccountRec& account) {
  ST_UsdFigures u;
  std::memcpy(&u, account.foreignFunds, sizeof u);
  const double all[] = {u.preDeposit, u.deposit, u.withdraw, u.available, u.withdrawQuota, u.preMortgageIn,
                        u.preMortgageOut, u.mortgageIn, u.mortgageOut, u.mortgageAvailable, u.mortgageable};
  bool any = false;
  for (double v : all) any = any || v != 0;
  if (!any) return CString();
  CString text = "\t\t\t\t\t\t美元帐户  币种：美元\r\n";
  text += CString('-', 100);
  text += "\r\n";
  // One row per printed line, at most two figures each; a null label leaves its half out.
  // TrimRight below then drops the padding that the format puts after the last figure.
  const struct {
    const char* label;
    double value;
  } pairs[][2] = {{{"上次存款", u.preDeposit}, {nullptr, 0}},
                  {{"上次货币质出", u.preMortgageOut}, {"货币质出", u.mortgageOut}},
                  {{"今日入金", u.deposit}, {"今日出金", u.withdraw}},
                  {{"可用资金", u.available}, {"可取资金", u.withdrawQuota}},
                  {{"上次货币质入", u.preMortgageIn}, {"货币质入", u.mortgageIn}},
                  {{"货币质押余额", u.mortgageAvailable}, {"可质押货币额", u.mortgageable}}};
  for (const auto& line : pairs) {
    CString piece;
    for (const auto& p : line) {
      if (p.label == nullptr) continue;
      CString one;
      one.Format("%s:%16.2f    ", p.label, p.value);
      piece += one;
    }
    piece.TrimRight();
    text += piece + "\r\n";
  }
  return text;
}

bool ParseAccountWeight(const char* text, float* out) {
  if (text == nullptr) return false;
  double value = 0;
  // The range is checked while the value is still a double, before it is narrowed to float. On
  // failure out is left as it was, so the caller must look at the result first.
  if (!ParseOrderPrice(text, &value) || !std::isfinite(value) || value < 0 || value > ACCOUNT_WEIGHT_MAX) return false;
  *out = static_cast<float>(value);
  return true;
}

// Only gateway accounts with a working link get a packet; for a CTP account this does nothing, and
// LogoutAccounts still removes it.
void CTradeBar::SendLogout(ST_TradeAccount& account) {
  if (account.IsCtp() || account.gateway == nullptr) return;
  CGatewayConnection* c = account.gateway->Connection();
  if (c == nullptr || CheckLink(&account) != LINK_OK) return;
  const std::vector<uint8_t> packet = BuildGwAccountRequest(GW_LOGOUT, TakeTradeSeq(), account.slot, account.accountId);
  c->SendPacket(packet.data(), static_cast<int>(packet.size()));
}

// A non-negative only picks that single index and ignores group; otherwise a non-zero group picks
// its members, and group 0 picks every account. The work takes two passes: all logouts are sent
// first, then the accounts are removed.
void CTradeBar::LogoutAccounts(int16_t group, int only) {
  g_bTradeMsgPopup = 0;
  std::vector<ST_AccountKey> going;
  for (int i = AccountCount() - 1; i >= 0; --i) {
    ST_TradeAccount& a = m_arrAccount[i];
    if (only >= 0 ? i != only : group != 0 && a.group != group) continue;
    SendLogout(a);
    going.push_back({a.slot, a.accountId});
  }
  // The links close once their logout has gone out, at the latest after LOGOUT_SEND_MS.
  for (ST_AccountKey key : going) {
    // Accounts are looked up again by key because each removal can shift the indexes of those that
    // remain.
    const int i = FindAccount(m_arrAccount.GetData(), m_arrAccount.GetSize(), key);
    if (i >= 0) RemoveAccount(i, LogoutDeadline());
  }
  // Set only when the whole list was logged out and at least one account was in it, not for a
  // single account or a group.
  if (!going.empty() && group == 0 && only < 0) m_bLogoutSent = 1;
}

void CTradeBar::OnAccountMenu(UINT id) {
  if (id == ID_TRADE_LOGOUT) {
    LogoutAccounts(0, -1);
    return;
  }
  // A session that demands a new password after its login asks through 修改交易密码 for itself.
  const int demanding = id == ID_TRADING_PASSWORD ? PasswordDemandingAccount() : -1;
  const int index = demanding >= 0 ? demanding : g_nCurAccount;
  // Covers an empty list and a current account of -1, and also a broker index beyond the loaded
  // broker table.
  if (index < 0 || index >= AccountCount() || m_arrAccount[index].broker >= m_nBrokerCount) return;
  ST_TradeAccount& a = m_arrAccount[index];
  switch (id) {
    case ID_ACCOUNT_LOGOUT:
    case ID_GROUP_LOGOUT:
      // Group 0 means no group. Without this return LogoutAccounts(0, -1) would log out every
      // account instead of one group.
      if (id == ID_GROUP_LOGOUT && a.group == 0) return;
      if (id == ID_GROUP_LOGOUT) LogoutAccounts(a.group, -1);
      else LogoutAccounts(0, index);
      if (g_nTradeTab == TRADE_TAB_FUNDS) m_notify.PostRefresh(TRADE_TAB_FUNDS);
      // The old index may now name another account or none, so it is cleared before the next
      // account is chosen.
      g_nCurAccount = -1;
      ShowNextAccount(false);
      return;
    case ID_SAVE_ACCOUNTS: SaveAccountGroup(); return;
    case ID_ACCOUNT_WEIGHT: AskAccountWeight(index); return;
    default: break;
  }
  // The rest are a CTP session's.
  if (!a.IsCtp() || a.session == nullptr) return;
  CSfitTraderSpi* spi = a.session->Spi();
  if (spi == nullptr) return;
  switch (id) {
    case ID_VIEW_STATEMENT:
      if (spi->LoginBits() != 0) spi->SendQrySettlementInfo(nullptr);
      break;
    case ID_STATEMENT_BY_DATE: {
      CDlgSettleDate dlg(this);
      if (dlg.DoModal() != IDOK) break;
      // The dialog's loop may have ended the account's session.
      if (index >= AccountCount() || m_arrAccount[index].session == nullptr) break;
      CSfitTraderSpi* s = m_arrAccount[index].session->Spi();
      const int64_t chosen = static_cast<int64_t>(dlg.m_time.GetTime());
      // The chosen time may run at most two hours ahead of this machine's clock; at 12:00 a choice
      // of 14:00 or later sends nothing. The positions must also have arrived before the statement
      // is asked for.
      if (s == nullptr || !s->PositionsReceived() || chosen >= static_cast<int64_t>(std::time(nullptr)) + kStatementAheadSeconds)
        break;
      s->SendQrySettlementInfo(dlg.m_time.Format("%Y%m%d"));
      break;
    }
    case ID_CFMMC_STATEMENT: spi->SendQueryCFMMCToken(); break;
    case ID_BANK_TRANSFER: OpenBankTransfer(index); break;
    case ID_USD_FUND_PASSWORD:
    case ID_FUND_PASSWORD:
    case ID_TRADING_PASSWORD: ChangePassword(index, id); break;
    case ID_USD_ACCOUNT: {
      const CString text = UsdAccountText(a);
      if (!text.IsEmpty()) ShowPopup(text, "美元帐户", kUsdPopupMode);
      break;
    }
    default: break;
  }
}

// Returns the first CTP account in list order whose login demands a new password and whose change
// has neither succeeded nor failed yet, or -1. An account with either result is passed over, so
// that the menu can reach the next one that is waiting.
int CTradeBar::PasswordDemandingAccount() const {
  for (int i = 0; i < m_arrAccount.GetSize(); ++i) {
    const ST_TradeAccount& a = m_arrAccount[i];
    if (!a.IsCtp() || a.session == nullptr || a.session->Spi() == nullptr) continue;
    const uint8_t bits = a.session->Spi()->LoginBits();
    if ((bits & kPasswordDemanded) != 0 && (bits & (SFIT_LOGIN_PASSWORD_CHANGED | SFIT_LOGIN_PASSWORD_CHANGE_FAILED)) == 0)
      return i;
  }
  return -1;
}

void CTradeBar::ChangePassword(int index, UINT id) {
  CString caption = id == ID_USD_FUND_PASSWORD ? "修改美元资金密码" : id == ID_FUND_PASSWORD ? "修改资金密码" : "修改交易密码";
  const CSfitTraderSpi* asking = m_arrAccount[index].session != nullptr ? m_arrAccount[index].session->Spi() : nullptr;
  // Non-zero only for the trading password of a session that demands the change. A change the user
  // chose freely keeps 0, and giveUp then leaves the login alone.
  const uint8_t reason = id == ID_TRADING_PASSWORD && asking != nullptr ? asking->LoginBits() & kPasswordDemanded : 0;
  if (reason & SFIT_LOGIN_PASSWORD_WEAK) caption += " CTP:弱密码过期，请修改密码后重新登录";
  else if (reason & SFIT_LOGIN_PASSWORD_FIRST) caption += " CTP:首次登陆，请修改密码后重新登录";
  else if (reason & SFIT_LOGIN_PASSWORD_EXPIRED) caption += " CTP:密码过期，请修改密码后重新登录";
  // The dialog runs its own message loop, during which accounts can come and go, so the account is
  // remembered by key and the index is not used after it.
  const ST_AccountKey key{m_arrAccount[index].slot, m_arrAccount[index].accountId};
  CString value;
  CDlgPassword dlg(caption, &value, PASSWORD_MODE_CHANGE, this);
  const bool ok = dlg.DoModal() == IDOK && dlg.m_nResult == 1;
  ST_AccountKey k = key;
  const int i = FindAccount(m_arrAccount.GetData(), m_arrAccount.GetSize(), k);
  // The session that demanded the change may have gone while the box was open.
  if (i < 0 || m_arrAccount[i].session == nullptr) {
    WipeSecret(value);
    WipeSecret(dlg.m_strOld);
    return;
  }
  ST_TradeAccount& a = m_arrAccount[i];
  CSfitTraderSpi* spi = a.session->Spi();
  // The login that waits for the change ends when nothing goes: cancelled, or an old password
  // that is not the account's. Nothing logs in again by itself.
  auto giveUp = [&] {
    if (reason == 0 || spi == nullptr) return;
    spi->SetLastError("未修改密码");
    OnAccountLoginFailed(a, 0);
  };
  if (!ok) {
    WipeSecret(value);
    WipeSecret(dlg.m_strOld);
    giveUp();
    return;
  }
  if (id == ID_TRADING_PASSWORD) {
    // One byte longer than the record's field, so that a password filling all of ACC_PASSWORD_LEN
    // still ends in a zero for the comparison.
    char current[ACC_PASSWORD_LEN + 1] = {};
    std::memcpy(current, a.password, ACC_PASSWORD_LEN);
    // The typed old password is compared here first; a mismatch sends nothing and, if the login
    // demanded the change, ends that login through giveUp.
    const bool sent = spi != nullptr && dlg.m_strOld == current;
    if (sent) spi->SendUserPasswordUpdate(dlg.m_strOld, value);
    // Written through volatile so that the compiler cannot drop the clearing of a buffer that is
    // not read again.
    for (volatile char& c : current) c = 0;
    if (!sent) giveUp();
  } else if (spi != nullptr) {
    // Fund passwords are sent without a local comparison of the old one. The last argument picks
    // the USD fund account.
    spi->SendTradingAccountPasswordUpdate(dlg.m_strOld, value, id == ID_USD_FUND_PASSWORD);
  }
  WipeSecret(value);
  WipeSecret(dlg.m_strOld);
}

void CTradeBar::SaveAccountGroup() {
  if (AccountCount() == 0) return;
  CDlgInputValue dlg("提示:加密保存,但不保证不被破解", "组号", 1, this);
  // The account count is tested again because the list can empty while the dialog is open.
  if (dlg.DoModal() != IDOK || dlg.m_nValue < 0 || dlg.m_nValue > 99 || AccountCount() == 0) return;
  const int16_t group = static_cast<int16_t>(dlg.m_nValue);
  bool changed = false;
  // A number from 1 to 99 is stamped on every account in the list. 0 leaves their present groups
  // as they are, yet the file is still written.
  if (group > 0) {
    for (int i = 0; i < AccountCount(); ++i) {
      changed = changed || m_arrAccount[i].group != group;
      m_arrAccount[i].group = group;
    }
  }
  // A fresh working folder has no trade folder until something is written there.
  std::error_code ec;
  // With an error code this call does not throw; a folder that could not be made shows up when the
  // write below fails.
  std::filesystem::create_directories(static_cast<const char*>(g_strTradeDir2), ec);
  if (!WriteTeamFile(static_cast<const char*>(g_strTradeDir2), group, m_arrAccount.GetData(), AccountCount()))
    m_ring.ShowMessage("帐户保存失败!");
  if (changed && g_nTradeTab == TRADE_TAB_FUNDS) m_notify.PostRefresh(TRADE_TAB_FUNDS);
}

void CTradeBar::AskAccountWeight(int index) {
  // Kept across the dialog in place of the index, which may be stale by the time OK is pressed.
  const ST_AccountKey key{m_arrAccount[index].slot, m_arrAccount[index].accountId};
  CString caption;
  caption.Format("帐户%s 权数输入", static_cast<const char*>(UserIdOf(m_arrAccount[index])));
  CDlgInputValue dlg(caption, "权数:", 0, this);
  dlg.m_bTextMode = true;
  dlg.m_strText.Format("%g", static_cast<double>(m_arrAccount[index].weight));
  dlg.m_strSecondLine = "提示:可带小数";
  if (dlg.DoModal() != IDOK) return;
  float weight = 0;
  if (!ParseAccountWeight(dlg.m_strText, &weight)) {
    MessageBox("权数输入有误!", nullptr, MB_OK);
    return;
  }
  ST_AccountKey k = key;
  const int i = FindAccount(m_arrAccount.GetData(), m_arrAccount.GetSize(), k);
  // An account that has gone, or a weight that did not change, ends here without a refresh of the
  // funds list.
  if (i < 0 || m_arrAccount[i].weight == weight) return;
  m_arrAccount[i].weight = weight;
  if (g_nTradeTab == TRADE_TAB_FUNDS) m_notify.PostRefresh(TRADE_TAB_FUNDS);
}
