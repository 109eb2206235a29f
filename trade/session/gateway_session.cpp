/*
 * Runs one account's side of the gateway talk: it sends login, order, cancel, confirm and funds
 * packets, and sorts what the link hands to OnPacket. A states packet stores exchange states and
 * clock offsets and triggers the login; the login's answer then brings the funds query and the
 * listener call. Other answers go on to OnAnswer when the listener has a store. The public methods
 * that send or receive test connection_ first, because DetachConnection leaves it null; the
 * private handlers rely on OnPacket having done so.
 */
#include "trade/session/gateway_session.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "trade/session/exchange_status.h"
#include "trade/session/gateway_wire.h"
#include "trade/session/trade_records.h"
#include "platform/afx/wipe.h"

namespace {

// Seconds, shared by all sessions: OnStatus of any of them overwrites an entry, and GwClockOffset
// reads it.
int32_t g_clockOffset[kGwExchangeCount] = {};

// The record fields are fixed arrays that may be full to the last byte, so the length is bounded
// by the array and not by a NUL.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

// An index out of range gives 0, the same answer as an exchange whose clock has not come yet.
int32_t GwClockOffset(int exchange) {
  return exchange >= 0 && exchange < kGwExchangeCount ? g_clockOffset[exchange] : 0;
}

CGatewaySession::CGatewaySession(HWND owner, GatewaySessionListener* listener)
    : listener_(listener), connection_(std::make_unique<CGatewayConnection>(owner)) {}

CGatewaySession::~CGatewaySession() = default;

// The connection's fields are filled before Connect, so the link has its hello strings and account
// from the start. The true result says only that the server index was valid and a connect was
// asked for.
bool CGatewaySession::Start(const ST_TradeAccount& account) {
  const int server = account.server;
  if (server < 0 || server >= g_arrTradeServer.GetSize() || connection_ == nullptr) return false;
  const ST_TradeServer& s = g_arrTradeServer[server];
  CGatewayConnection& c = *connection_;
  c.m_nServerIndex = static_cast<int16_t>(server);
  c.m_strS1 = CString(s.hello1, static_cast<int>(strnlen(s.hello1, sizeof s.hello1)));
  c.m_strS2 = CString(s.hello2, static_cast<int>(strnlen(s.hello2, sizeof s.hello2)));
  c.m_nBroker = account.broker;
  c.m_nSlotHint = static_cast<int16_t>(account.slot);
  c.m_nAccountId = static_cast<int16_t>(account.accountId);
  const CString address(s.address, static_cast<int>(strnlen(s.address, sizeof s.address)));
  c.Connect(address, s.port);
  return true;
}

// Ownership passes to the caller as a raw pointer. The session cannot be started again afterwards:
// Start returns false once connection_ is null.
CGatewayConnection* CGatewaySession::DetachConnection(uint32_t closeBy) {
  if (connection_ == nullptr) return nullptr;
  // Closed as at exit: nothing queued for it finds the account any more.
  if (closeBy != 0) connection_->CloseWhenSent(closeBy);
  else connection_->CloseAsRequested();
  return connection_.release();
}

// Accounts are matched by the link's account id, so several panel accounts can share one packet.
// With no match nothing is sent, not even an empty login.
void CGatewaySession::SendLogin() {
  if (connection_ == nullptr) return;
  std::vector<ST_GwLoginEntry> entries;
  const auto id = static_cast<uint16_t>(connection_->m_nAccountId.load());
  for (int i = 0; i < listener_->GwAccountCount(); ++i) {
    const ST_TradeAccount* a = listener_->GwAccountAt(i);
    if (a != nullptr && a->accountId == id) entries.push_back(GwLoginEntryOf(*a));
  }
  if (entries.empty()) return;
  std::vector<uint8_t> packet = BuildGwLogin(TakeTradeSeq(), entries.data(), static_cast<uint16_t>(entries.size()));
  connection_->SendEnciphered(packet.data(), static_cast<int>(packet.size()));
  // Both buffers hold the entries' password fields, so both are wiped once the send call has
  // returned.
  WipeBytes(packet.data(), packet.size());
  WipeBytes(entries.data(), entries.size() * sizeof(ST_GwLoginEntry));
}

// The caller must have set orderRef already: its low 16 bits become the packet's sequence, which
// the insert answer's reader returns as seq.
int CGatewaySession::SendOrderInsert(const ST_WtOrder& order) {
  if (connection_ == nullptr) return 0;
  const std::vector<uint8_t> packet =
      BuildGwOrderInsert(static_cast<uint16_t>(order.orderRef), order.decimals, GwOrderFieldsOf(order));
  return connection_->SendPacket(packet.data(), static_cast<int>(packet.size()));
}

int CGatewaySession::SendOrderCancel(ST_WtOrder& order) {
  if (connection_ == nullptr) return 0;
  const uint16_t seq = TakeTradeSeq();
  // Open hands are what is left to fill: an order of 10 with 3 filled cancels 7.
  const std::vector<uint8_t> packet = BuildGwOrderCancel(seq, order.decimals, GwOrderFieldsOf(order),
                                                         order.qty - order.filledQty, order.orderNo, order.sysOrderNo);
  order.orderRef = seq;
  return connection_->SendPacket(packet.data(), static_cast<int>(packet.size()));
}

void CGatewaySession::SendStatementConfirm(const ST_TradeAccount& account) {
  if (connection_ == nullptr) return;
  const std::vector<uint8_t> confirm =
      BuildGwAccountRequest(GW_SETTLEMENT_CONFIRM, TakeTradeSeq(), account.slot, account.accountId);
  connection_->SendPacket(confirm.data(), static_cast<int>(confirm.size()));
}

LRESULT CGatewaySession::OnPacket(ST_TradeAccount& account, const uint8_t* packet, size_t length) {
  uint16_t code;
  if (connection_ == nullptr || !GwPacketCode(packet, length, &code)) return 0;
  // Status packets are taken out before the reply head is read, since they may be as short as 6
  // bytes and carry no account id. Any low byte counts: 0x8201 is a status with sub-code 1.
  if ((code & 0xFF00) == GW_STATUS) {
    OnStatus(account, packet, length);
    return 0;
  }
  ST_GwReplyHead head;
  if (!GwReadReplyHead(packet, length, &head) || head.accountId != account.accountId) return 0;
  switch (GwBaseCode(code)) {
    case GW_RSP_LOGIN:
      OnLoginAnswer(account, code, packet, length);
      return 0;
    case GW_SETTLEMENT: {
      std::string text;
      // A statement with no bytes after the head is dropped, so the listener never gets an empty
      // one.
      if (GwIsSuccess(code) && head.length > sizeof head && GwReadSettlement(packet, length, &text))
        listener_->OnGwStatement(account, std::move(text));
      return 0;
    }
    default:
      if (CTradeStore* store = listener_->GwStore()) {
        const Answer in{packet, length, code, GwBaseCode(code), head};
        OnAnswer(account, *store, in);
      }
      return 0;
  }
}

void CGatewaySession::OnStatus(ST_TradeAccount& account, const uint8_t* packet, size_t length) {
  GwStatus status;
  if (!GwReadStatus(packet, length, &status)) return;
  switch (status.subCode) {
    case GW_STATUS_STATES: {
      const int64_t now = CGatewayConnection::Now();
      for (int i = 0; i < kGwExchangeCount; ++i) {
        // A zero state or a zero clock means no news for that exchange: the earlier value stays.
        if (status.states[i] != 0) StoreExchangeState(i, status.states[i]);
        // Widened to 64 bits so that a gateway clock behind the local one gives a negative number
        // instead of wrapping. A clock 299 seconds ahead is stored; at 300 the old offset stays.
        const int64_t ahead = static_cast<int64_t>(status.clocks[i]) - now;
        if (status.clocks[i] != 0 && ahead < GW_CLOCK_AHEAD_MAX) g_clockOffset[i] = static_cast<int32_t>(ahead);
      }
      // The states follow the hello of every connect: the login goes (again) now.
      connection_->SetGatewayLinkUp(true);
      SendLogin();
      break;
    }
    case GW_STATUS_LINK_DOWN:
      connection_->SetGatewayLinkUp(false);
      listener_->OnGwLinkDown(account);
      break;
    case GW_STATUS_CONFIG_ERROR:
      listener_->ShowGwLoginText(account, (FieldText(account.userId, sizeof account.userId) + "登录失败:通讯配置错!").c_str());
      break;
    case GW_STATUS_EXCHANGE:
      OnExchangeStatus(status.exchange, status.newState, 0);
      break;
    default:
      break;
  }
}

void CGatewaySession::OnLoginAnswer(ST_TradeAccount& account, uint16_t code, const uint8_t* packet, size_t length) {
  if (!GwIsSuccess(code)) {
    std::string error;
    // The result is not needed: an unreadable reason leaves error empty and the refusal is still
    // reported with its prefix.
    GwReadErrorText(packet, length, &error);
    const std::string text = FieldText(account.userId, sizeof account.userId) + "登录失败:" + error;
    listener_->OnGwLoginRefused(account, text.c_str());
    return;
  }
  ST_GwRspLoginBody body;
  if (!GwReadBody(packet, length, &body)) return;
  QueryFundsAfterLogin(account);
  // The wire name has 8 bytes and no NUL; the assert keeps exactly one byte in account.name for
  // the terminator written below.
  static_assert(sizeof body.accountName == sizeof account.name - 1);
  std::memcpy(account.name, body.accountName, sizeof body.accountName);
  account.name[sizeof account.name - 1] = 0;
  // A day below the floor is raised to it: 0 becomes 20170308.
  account.tradingDay = std::max(int32_t{body.tradingDay}, GW_EARLIEST_TRADING_DAY);
  listener_->OnGwLoggedIn(account);
}

void CGatewaySession::QueryFundsAfterLogin(ST_TradeAccount& account) {
  const int32_t now = CGatewayConnection::Now();
  // With the last query at 1000, a login at 1600 sends nothing and one at 1601 does. The second
  // test covers a local clock set back: at 900 the query goes out instead of waiting for the clock
  // to catch up.
  if (now - account.fundsQueryTime <= GW_FUNDS_QUERY_SECONDS && now >= account.fundsQueryTime) return;
  const std::vector<uint8_t> q = BuildGwAccountRequest(GW_QRY_FUNDS, TakeTradeSeq(), account.slot, account.accountId);
  connection_->SendPacket(q.data(), static_cast<int>(q.size()));
  account.fundsQueryTime = now;
}
