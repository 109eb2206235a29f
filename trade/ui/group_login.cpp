// The group login of the panel's login side: a team file's accounts added behind the typed one and
// connected together under one wait box.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/messages.h"
#include "platform/ui/answerer.h"
#include "platform/ui/wnd.h"
#include "res/trade_ids.h"
#include "trade/session/account_connect.h"
#include "trade/session/team_file.h"
#include "trade/ui/small_dialogs.h"
#include "trade/ui/trade_login.h"
#include "platform/afx/wipe.h"

namespace {

constexpr const char* kGroupFailedText = "组登录失败!";
constexpr const char* kGroupCaption = "组登录";
constexpr const char* kGroupWaiting = "正在登录, 请等待...";
constexpr const char* kMemberInText = " 已登录, 组登录跳过该帐户";

std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Both indexes are tested against their tables before the server entry is read, and the last test
// refuses a server that belongs to another broker than the one the line names.
bool LineCounts(const ST_TeamLine& line) {
  return line.broker < g_arrTradeBroker.GetSize() && line.server < g_arrTradeServer.GetSize() &&
         g_arrTradeServer[line.server].broker == line.broker;
}

// Name, trading-code bytes and weight: what a line adds to a record beside its login fields.
void TakeLineExtras(const ST_TeamLine& line, int group, ST_TradeAccount& a) {
  std::snprintf(a.name, sizeof a.name, "%s", line.name.c_str());
  // The marks and the weight are copied as raw bytes with the size of the record's field, so the
  // weight keeps its bit pattern and is not converted from an integer. The line's fields must be
  // at least as wide as the record's.
  std::memcpy(a.exchangeMarks, &line.marks, sizeof a.exchangeMarks);
  std::memcpy(&a.weight, &line.weightBits, sizeof a.weight);
  a.group = static_cast<int16_t>(group);
}

}  // namespace

// Each member falls into exactly one of the three counts, so loggedIn + failed + pending equals
// members. The OK bit is tested first and wins when a record carries both bits. Group 0 returns
// all zeros without a scan.
CTradeLogin::GroupResults CTradeLogin::ResultsOfGroup(int16_t group) const {
  GroupResults r;
  if (group == 0) return r;
  for (int i = 0; i < host_->AccountCount(); ++i) {
    const ST_TradeAccount* a = host_->AccountAt(i);
    if (a->group != group) continue;
    ++r.members;
    if (a->loginResult & ACC_LOGIN_OK) ++r.loggedIn;
    else if (a->loginResult & ACC_LOGIN_FAILED) ++r.failed;
    else ++r.pending;
  }
  return r;
}

// Keeps the wanted id when no other record uses it, otherwise takes the one AddRememberedAccount
// gives and steps up from there: with 7 returned and in use, 8 is tried next. The record at index
// self is not counted as a clash; -1 excludes none. Returns 0 when no id is free.
uint16_t CTradeLogin::FreeAccountId(uint16_t wanted, int self, uint8_t broker, const char* userId) const {
  const auto taken = [&](uint16_t id) {
    if (id == 0) return true;
    for (int i = 0; i < host_->AccountCount(); ++i)
      if (i != self && host_->AccountAt(i)->accountId == id) return true;
    return false;
  };
  if (!taken(wanted)) return wanted;
  ST_TradeAccountRec rec{};
  rec.broker = broker;
  std::snprintf(rec.userId, sizeof rec.userId, "%s", userId);
  // The counter is 16 bits wide and wraps from 65535 to 0, which taken() reports as used, so the
  // 0x10000 tries below can reach every id and never settle on 0.
  uint16_t id = AddRememberedAccount(&rec, g_strTradeIni);
  // Ids the file or the remembered list hold may belong to records of this run: the next free one.
  for (int tries = 0; tries < 0x10000 && taken(id); ++tries) ++id;
  return taken(id) ? 0 : id;
}

// A record with the same broker and user stops the line unless that record's login has failed; a
// failed one still waiting for removal does not block a new try. The password plays no part in the
// comparison.
bool CTradeLogin::AddGroupMember(const ST_TeamLine& line, int group, std::vector<int>& members) {
  for (int i = 0; i < host_->AccountCount(); ++i) {
    const ST_TradeAccount* a = host_->AccountAt(i);
    if (a->state == ACC_STATE_LOGIN_FAILED || a->broker != line.broker ||
        FieldText(a->userId, sizeof a->userId) != line.userId)
      continue;
    ring_->AddMessage((line.userId + kMemberInText).c_str(), TRADE_MSG_RED, 1);
    return false;
  }
  const uint16_t id = FreeAccountId(static_cast<uint16_t>(line.accountId), -1, static_cast<uint8_t>(line.broker),
                                    line.userId.c_str());
  // Without an id nothing is appended, so the panel's array gets no record that would lack one.
  ST_TradeAccount* a = id != 0 ? host_->AppendAccount() : nullptr;
  if (a == nullptr) return false;
  a->loginTime = CGatewayConnection::Now();
  a->broker = static_cast<uint8_t>(line.broker);
  a->brokerType = g_arrTradeBroker[line.broker].type;
  std::snprintf(a->userId, sizeof a->userId, "%s", line.userId.c_str());
  std::snprintf(a->password, sizeof a->password, "%s", line.password.c_str());
  a->accountId = id;
  a->server = static_cast<int16_t>(line.server);
  TakeLineExtras(line, group, *a);
  members.push_back(host_->AccountCount() - 1);
  return true;
}

void CTradeLogin::LoginGroup(int index, int group) {
  std::vector<ST_TeamLine> lines;
  ReadTeamFile(TeamFilePath(static_cast<const char*>(g_strTradeDir2), group), lines);
  ST_TradeAccount& head = *host_->AccountAt(index);
  // The emptiness test comes first because the rest reads lines[0]. The file is accepted only if
  // its first line repeats the broker, user and password of the typed record.
  const bool typed = !lines.empty() && lines[0].broker == head.broker &&
                     lines[0].userId == FieldText(head.userId, sizeof head.userId) &&
                     lines[0].password == FieldText(head.password, sizeof head.password);
  if (typed) {
    // The server chosen in the box stands in for the first line's wherever the file names it.
    const int fileServer = lines[0].server;
    // The old server is held in a copy because the first pass already overwrites lines[0]. With 3
    // in the file and 5 chosen, lines with 3 become 5 and a line with 4 stays.
    for (ST_TeamLine& line : lines)
      if (line.server == fileServer) line.server = head.server;
  }
  if (!typed || !LineCounts(lines[0])) {
    {
      CSingleLock lock(AccountLockOf(host_->Store()), TRUE);
      head.state = ACC_STATE_LOGIN_FAILED;
      head.loginResult |= ACC_LOGIN_FAILED;
    }
    // The record waits for the panel's timer, which takes failed ones out.
    std::memset(head.password, 0, sizeof head.password);
    for (ST_TeamLine& line : lines) WipeSecret(line.password);
    AfxMessageBox(kGroupFailedText);
    if (host_->AccountCount() == 1) PostFrameAction(ACT_TRADEBAR, 0);
    return;
  }
  TakeLineExtras(lines[0], group, head);
  // This is the last use of head: the appends in the loop below can leave the reference dangling,
  // so later code fetches the record by index again.
  head.accountId = FreeAccountId(head.accountId, index, head.broker, head.userId);
  std::vector<int> members{index};
  for (size_t i = 1; i < lines.size(); ++i)
    if (LineCounts(lines[i])) AddGroupMember(lines[i], group, members);
  // The records hold their own copies by now, so the passwords read from the file are cleared
  // before any connection starts.
  for (ST_TeamLine& line : lines) WipeSecret(line.password);

  wait_ = new CDlgLoginWait(host_->AccountAt(index)->userId, host_->AccountAt(index)->broker,
                            static_cast<int16_t>(group), host_->PanelWindow());
  // The box is only a display: if its window cannot be created, wait_ goes back to null and the
  // members are connected all the same.
  if (wait_->Create(CWnd::FromHandle(host_->PanelWindow()))) {
    wait_->SetWindowText(kGroupCaption);
    wait_->SetDlgItemText(static_cast<int>(IDC_TRADE_WAIT_TEXT), kGroupWaiting);
    wait_->ShowWindow(SW_SHOW);
  } else {
    delete wait_;
    wait_ = nullptr;
  }
  // Records are connected once all are in: appending may move the array.
  for (int m : members) {
    ST_TradeAccount& a = *host_->AccountAt(m);
    // A member that cannot be connected is reported on its own, and the loop goes on to the next
    // one.
    if (!ConnectAccount(a, host_->PanelWindow(), this)) OnAccountLoginFailed(a, false);
  }
}
