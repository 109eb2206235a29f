/*
 * Runs the bank side of a CTP session: it lists the account's registered banks, asks for balances
 * and transfer records, and sends transfers. The bank list is built in a chain, first the contract
 * banks, then one registration query per bank, each asked for through pending_ when the previous
 * answer ends. Balance queries and transfers take an index into registrations_, so the list has to
 * be there first. Answers arrive in the On... callbacks and go to the panel as text. mutex_ guards
 * the lists and the marker of a transfer still without a result.
 */
#include "trade/session/sfit_bank.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "platform/ctp/ctp_wire.h"
#include "trade/session/sfit_spi.h"
#include "platform/afx/wipe.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
using ctp::FieldText;
using ctp::PutField;

// Bounds both what SfitMoneyText prints as a number and what a transfer may carry.
constexpr double kMoneyBound = 1e15;

const char* CurrencyOf(const ST_BankRegistration& r) { return r.usd ? "USD" : "CNY"; }

// CurrencyID as the texts show it: CNY when the front left it empty.
std::string CurrencyText(const char (&field)[4]) {
  std::string c = FieldText(field);
  return c.empty() ? std::string("CNY") : c;
}

// A whole number of cents, positive and finite: what a transfer may carry.
bool IsTransferAmount(double v) {
  // Zero, negative, infinite and NaN amounts are refused here, before the cents are looked at.
  if (!std::isfinite(v) || v <= 0 || v >= kMoneyBound) return false;
  const double cents = v * 100;
  return std::fabs(cents - std::round(cents)) < 1e-6 * std::max(1.0, cents);
}

}  // namespace

// The amount is reset along with the passwords, so SendTransfer takes its copy of it first.
void SfitBankRequest::Wipe() {
  WipeBytes(fundPassword, sizeof fundPassword);
  WipeBytes(bankPassword, sizeof bankPassword);
  amount = 0;
}

std::string SfitMoneyText(double value, int width) {
  char text[64];
  // Below the bound a number needs at most 19 characters: a sign, 15 digits, the point and two
  // decimals. That fits the buffer, as do the widths 0 and 16 used here.
  if (std::isfinite(value) && std::fabs(value) < kMoneyBound) std::snprintf(text, sizeof text, "%*.2f", width, value);
  else std::snprintf(text, sizeof text, "%*s", width, "--");
  return text;
}

std::string SfitBankBalanceText(const CThostFtdcNotifyQueryAccountField& n) {
  std::string t = "银行帐号：             " + FieldText(n.BankAccount) + "\r\n";
  t += "银行可用余额：         " + SfitMoneyText(n.BankUseAmount, 16) + "\r\n";
  t += "银行可取余额：         " + SfitMoneyText(n.BankFetchAmount, 16) + "\r\n";
  t += "币种：                 " + CurrencyText(n.CurrencyID) + "\r\n";
  return t;
}

// Adds one record to the growing list text and ends it with a blank line. The caller limits the
// total length.
void AppendSfitTransferLine(std::string& out, const CThostFtdcTransferSerialField& t) {
  const std::string code = FieldText(t.TradeCode);
  char serial[16];
  std::snprintf(serial, sizeof serial, "%d", t.FutureSerial);
  out += "银行帐号:";
  out += FieldText(t.BankAccount);
  out += " 期货流水:";
  out += serial;
  out += ' ';
  // These are the trade codes SendTransfer puts into its requests. Any other code is shown as it
  // came.
  if (code == "202001") out += "银行=>期货转帐";
  else if (code == "202002") out += "期货=>银行转帐";
  else out += "交易码:" + code;
  out += " 金额:";
  out += SfitMoneyText(t.TradeAmount, 0);
  // An empty currency is shown as yuan, in line with CurrencyText.
  out += FieldText(t.CurrencyID) == "USD" ? "＄" : "￥";
  out += t.ErrorID != 0 ? " 失败   " : " 成功   ";
  out += FieldText(t.TradingDay);
  out += ' ';
  out += FieldText(t.TradeTime);
  out += ' ';
  out += FieldText(t.ErrorMsg);
  out += "\r\n\r\n";
}

std::string SfitTransferResultText(const CThostFtdcRspTransferField& r) {
  // A failed transfer gets a headline but otherwise the same lines, so account, amount and the
  // front's message are shown either way.
  std::string t = r.ErrorID != 0 ? "转帐不成功!\r\n" : "";
  t += "银行帐号：             " + FieldText(r.BankAccount) + "\r\n";
  t += "转帐金额：             " + SfitMoneyText(r.TradeAmount, 16) + "\r\n";
  t += "币种：                 " + CurrencyText(r.CurrencyID) + "\r\n";
  t += FieldText(r.ErrorMsg) + "\r\n";
  return t;
}

// ---- the session's side ----

void CSfitTraderSpi::BankMessage(const std::string& text) {
  panel_->OnSfitBankMessage(account_.broker, account_.userId.c_str(), text.c_str());
}

// Returns a copy, so the caller can read it without mutex_ while a new query rebuilds the list. An
// index into it is checked again when a request is sent.
std::vector<ST_BankRegistration> CSfitTraderSpi::BankRegistrations() const {
  Lock lock(mutex_);
  return registrations_;
}

// Tells an account without registered banks from one whose list is still on its way: both have
// empty registrations.
bool CSfitTraderSpi::BankListReceived() const {
  Lock lock(mutex_);
  return bankListReceived_;
}

void CSfitTraderSpi::SendQryContractBank() {
  Lock lock(mutex_);
  Query(SFIT_Q_CONTRACT_BANKS, &CSfitTraderSpi::ReqContractBank);
}

void CSfitTraderSpi::SendQryAccountregister() {
  Lock lock(mutex_);
  Query(SFIT_Q_ACCOUNT_REGISTER, &CSfitTraderSpi::ReqAccountregister);
}

int CSfitTraderSpi::ReqContractBank(int id) {
  CThostFtdcQryContractBankField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  // Everything from an earlier list is dropped before asking, otherwise a second query would add
  // the same banks again.
  contractBanks_.clear();
  registrations_.clear();
  registerIndex_ = 0;
  bankListReceived_ = false;
  return api_->ReqQryContractBank(&f, id);
}

int CSfitTraderSpi::ReqAccountregister(int id) {
  // Returns 1 without sending when no bank is left to ask about.
  if (registerIndex_ >= contractBanks_.size()) return 1;
  CThostFtdcQryAccountregisterField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.AccountID, account_.userId.c_str());
  std::memcpy(f.BankID, contractBanks_[registerIndex_].BankID, sizeof f.BankID);
  return api_->ReqQryAccountregister(&f, id);
}

// Asks for the transfers at the bank chosen by transferListIndex_, which SendQryTransferSerial
// sets beforehand.
int CSfitTraderSpi::ReqTransferList(int id) {
  if (transferListIndex_ < 0 || static_cast<size_t>(transferListIndex_) >= registrations_.size()) return 1;
  CThostFtdcQryTransferSerialField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.AccountID, account_.userId.c_str());
  std::memcpy(f.BankID, registrations_[transferListIndex_].bank.BankID, sizeof f.BankID);
  // Text left from a list that broke off must not run into the new one.
  transferList_.clear();
  transferListCut_ = false;
  return api_->ReqQryTransferSerial(&f, id);
}

void CSfitTraderSpi::OnRspQryContractBank(CThostFtdcContractBankField* r, CThostFtdcRspInfoField* info, int id,
                                          bool last) {
  Answered(id, last);
  if (CheckRspInfo(info, SFIT_OP_CONTRACT_BANK)) return;
  Lock lock(mutex_);
  // A bank the broker has suspended is neither listed nor asked for registrations.
  if (r != nullptr && contractBanks_.size() < SFIT_BANKS_MAX &&
      FieldText(r->BankName).find("停用") == std::string::npos)
    contractBanks_.push_back(*r);
  // The last answer may come with a null record, so the end of the list is handled apart from
  // storing a bank.
  if (!last) return;
  registerIndex_ = 0;
  // Without banks there is nothing to ask registrations for, so the list is complete at once.
  if (contractBanks_.empty()) bankListReceived_ = true;
  else pending_ |= SFIT_Q_ACCOUNT_REGISTER;
}

void CSfitTraderSpi::OnRspQryAccountregister(CThostFtdcAccountregisterField* r, CThostFtdcRspInfoField* info, int id,
                                             bool last) {
  Answered(id, last);
  const bool failed = CheckRspInfo(info, SFIT_OP_ACCOUNT_REGISTER);
  Lock lock(mutex_);
  // The bank list may have been cleared by a new query meanwhile; such an answer no longer belongs
  // to a bank.
  if (registerIndex_ >= contractBanks_.size()) return;
  if (!failed && r != nullptr && registrations_.size() < SFIT_BANKS_MAX) {
    ST_BankRegistration reg{};
    reg.bank = contractBanks_[registerIndex_];
    std::memcpy(reg.bankAccount, r->BankAccount, sizeof reg.bankAccount);
    // The terminator is forced, because the copied field is not relied on to end in a NUL.
    reg.bankAccount[sizeof reg.bankAccount - 1] = 0;
    reg.usd = FieldText(r->CurrencyID) == "USD" ? 1 : 0;
    registrations_.push_back(reg);
  }
  // A failed query ends this bank but not the chain: the next bank is still asked.
  if (!last && !failed) return;
  // With three banks the index goes to 1 and 2, each time asking for another query, and at 3 the
  // list is marked received.
  if (++registerIndex_ < contractBanks_.size()) pending_ |= SFIT_Q_ACCOUNT_REGISTER;
  else bankListReceived_ = true;
}

// Returns 0 when the request went out; otherwise a nonzero code with the reason in why. The
// balance itself arrives later in OnRtnQueryBankBalanceByFuture. The passwords in request are
// wiped on each way out.
int CSfitTraderSpi::SendQueryBankAccountMoney(int index, SfitBankRequest& request, std::string* why) {
  CThostFtdcReqQueryAccountField f{};
  int rc;
  {
    Lock lock(mutex_);
    if (index < 0 || static_cast<size_t>(index) >= registrations_.size()) {
      request.Wipe();
      *why = "没有这个银行帐户";
      return 1;
    }
    const ST_BankRegistration& reg = registrations_[index];
    PutField(f.TradeCode, "204002");
    std::memcpy(f.BankID, reg.bank.BankID, sizeof f.BankID);
    std::memcpy(f.BankBranchID, reg.bank.BankBrchID, sizeof f.BankBranchID);
    PutField(f.BrokerID, account_.brokerId.c_str());
    PutField(f.AccountID, account_.userId.c_str());
    PutField(f.Password, request.fundPassword);
    PutField(f.BankPassWord, request.bankPassword);
    std::memcpy(f.BankAccount, reg.bankAccount, sizeof f.BankAccount);
    PutField(f.CurrencyID, CurrencyOf(reg));
    // The request structure now holds the passwords, so the caller's copy is wiped before the
    // send, and the structure's own right after it.
    request.Wipe();
    lastSent_ = Now();
    rc = api_->ReqQueryBankAccountMoneyByFuture(&f, ++requestId_);
    WipeBytes(f.Password, sizeof f.Password);
    WipeBytes(f.BankPassWord, sizeof f.BankPassWord);
  }
  if (rc == 0) return 0;
  char text[96];
  std::snprintf(text, sizeof text, "查询银行帐户请求未能发出(代码%d), 请稍后再试", rc);
  *why = text;
  return rc;
}

int CSfitTraderSpi::SendQryTransferSerial(int index, std::string* why) {
  int rc;
  {
    Lock lock(mutex_);
    if (index < 0 || static_cast<size_t>(index) >= registrations_.size()) {
      *why = "没有这个银行帐户";
      return 1;
    }
    // Set before ReqTransferList, which reads it to choose the bank.
    transferListIndex_ = index;
    lastSent_ = Now();
    rc = ReqTransferList(++requestId_);
  }
  if (rc == 0) return 0;
  char text[96];
  std::snprintf(text, sizeof text, "查询转帐明细请求未能发出(代码%d), 请稍后再试", rc);
  *why = text;
  return rc;
}

int CSfitTraderSpi::SendFromBankToFuture(int index, SfitBankRequest& request, std::string* why) {
  return SendTransfer(true, index, request, why);
}

int CSfitTraderSpi::SendFromFutureToBank(int index, SfitBankRequest& request, std::string* why) {
  return SendTransfer(false, index, request, why);
}

int CSfitTraderSpi::SendTransfer(bool toFuture, int index, SfitBankRequest& request, std::string* why) {
  CThostFtdcReqTransferField f{};
  int rc;
  {
    Lock lock(mutex_);
    // Taken before any Wipe, which would set it to 0.
    const double amount = request.amount;
    if (index < 0 || static_cast<size_t>(index) >= registrations_.size()) {
      request.Wipe();
      *why = "没有这个银行帐户";
      return 1;
    }
    if (!IsTransferAmount(amount)) {
      request.Wipe();
      *why = "转帐金额输入有误!";
      return 1;
    }
    // One transfer at a time: while the last one has no result, or its result is unknown, another
    // could move the money twice.
    if (transferSentIndex_ >= 0 || transferUnknown_) {
      request.Wipe();
      *why = transferUnknown_ ? "上一笔转帐结果未知, 请先查询转帐明细" : "上一笔转帐尚无结果, 请稍候或查询转帐明细";
      return 1;
    }
    const ST_BankRegistration& reg = registrations_[index];
    PutField(f.TradeCode, toFuture ? "202001" : "202002");
    std::memcpy(f.BankID, reg.bank.BankID, sizeof f.BankID);
    std::memcpy(f.BankBranchID, reg.bank.BankBrchID, sizeof f.BankBranchID);
    PutField(f.BrokerID, account_.brokerId.c_str());
    PutField(f.AccountID, account_.userId.c_str());
    PutField(f.Password, request.fundPassword);
    PutField(f.BankPassWord, request.bankPassword);
    std::memcpy(f.BankAccount, reg.bankAccount, sizeof f.BankAccount);
    f.TradeAmount = amount;
    PutField(f.CurrencyID, CurrencyOf(reg));
    request.Wipe();
    lastSent_ = Now();
    const int id = ++requestId_;
    rc = toFuture ? api_->ReqFromBankToFutureByFuture(&f, id) : api_->ReqFromFutureToBankByFuture(&f, id);
    WipeBytes(f.Password, sizeof f.Password);
    WipeBytes(f.BankPassWord, sizeof f.BankPassWord);
    // Set under the same hold as the send, so an answer on another thread waits in
    // TransferAnswered and cannot clear the marker before it is set. A request the API refused
    // leaves it free.
    if (rc == 0) transferSentIndex_ = index;
  }
  if (rc == 0) return 0;
  // Never sent again by itself: the user decides, knowing nothing left.
  char text[96];
  std::snprintf(text, sizeof text, "转帐请求未能发出(代码%d), 未转帐, 请稍后再试", rc);
  *why = text;
  return rc;
}

void CSfitTraderSpi::TransferAnswered() {
  Lock lock(mutex_);
  transferSentIndex_ = -1;
}

void CSfitTraderSpi::OnRspQueryBankAccountMoneyByFuture(CThostFtdcReqQueryAccountField* r,
                                                        CThostFtdcRspInfoField* info, int, bool) {
  // The front echoes the request, passwords included, so they are wiped from the answer as well.
  if (r != nullptr) {
    WipeBytes(r->Password, sizeof r->Password);
    WipeBytes(r->BankPassWord, sizeof r->BankPassWord);
  }
  CheckRspInfo(info, SFIT_OP_BANK_BALANCE);
}

void CSfitTraderSpi::OnRtnQueryBankBalanceByFuture(CThostFtdcNotifyQueryAccountField* n) {
  if (n == nullptr) return;
  panel_->OnSfitNotice(TN_BANK_RESULT, SfitBankBalanceText(*n));
}

void CSfitTraderSpi::OnRspQryTransferSerial(CThostFtdcTransferSerialField* r, CThostFtdcRspInfoField* info, int id,
                                            bool last) {
  Answered(id, last);
  const bool failed = CheckRspInfo(info, SFIT_OP_TRANSFER_LIST);
  std::string text;
  bool recheck = false;
  {
    Lock lock(mutex_);
    if (!failed && r != nullptr && !transferListCut_) {
      if (transferList_.empty()) transferList_.reserve(3000);
      // Tested before appending, so the text can pass the bound by one record and the closing
      // dots. transferListCut_ makes the dots appear once.
      if (transferList_.size() < SFIT_TRANSFER_TEXT_MAX) {
        AppendSfitTransferLine(transferList_, *r);
      } else {
        transferList_ += "......\r\n";
        transferListCut_ = true;
      }
    }
    if (!last && !failed) return;
    // Swapped out so that the panel is called after mutex_ is released, and the member is left
    // empty for the next list.
    text.swap(transferList_);
    recheck = transferUnknown_;
    transferUnknown_ = false;
    // The front answers in order: the list tells what became of a transfer sent before it.
    if (!failed) transferSentIndex_ = -1;
  }
  // The codes counted from TN_BANK_RESULT are 0 for a balance, 1 for this list, 2 for bank to
  // futures and 3 for futures to bank.
  if (!text.empty()) panel_->OnSfitNotice(TN_BANK_RESULT + 1, std::move(text));
  if (recheck) BankMessage("已查询转帐明细, 请按明细核对中断前那笔转帐的结果");
}

void CSfitTraderSpi::OnRspFromBankToFutureByFuture(CThostFtdcReqTransferField* r, CThostFtdcRspInfoField* info, int,
                                                   bool) {
  if (r != nullptr) {
    WipeBytes(r->Password, sizeof r->Password);
    WipeBytes(r->BankPassWord, sizeof r->BankPassWord);
  }
  // Only an error ends the transfer here. Without one its result is still to come in
  // OnRtnFromBankToFutureByFuture.
  if (CheckRspInfo(info, SFIT_OP_BANK_TO_FUTURE)) TransferAnswered();
}

void CSfitTraderSpi::OnRspFromFutureToBankByFuture(CThostFtdcReqTransferField* r, CThostFtdcRspInfoField* info, int,
                                                   bool) {
  if (r != nullptr) {
    WipeBytes(r->Password, sizeof r->Password);
    WipeBytes(r->BankPassWord, sizeof r->BankPassWord);
  }
  if (CheckRspInfo(info, SFIT_OP_FUTURE_TO_BANK)) TransferAnswered();
}

void CSfitTraderSpi::OnRtnFromBankToFutureByFuture(CThostFtdcRspTransferField* r) {
  if (r == nullptr) return;
  // Whether it succeeded or failed, this return is the result, so the next transfer is allowed.
  TransferAnswered();
  panel_->OnSfitNotice(TN_BANK_RESULT + 2, SfitTransferResultText(*r));
  Lock lock(mutex_);
  // The account's funds may have changed, so they are queried again.
  pending_ |= SFIT_Q_FUNDS;
}

void CSfitTraderSpi::OnRtnFromFutureToBankByFuture(CThostFtdcRspTransferField* r) {
  if (r == nullptr) return;
  TransferAnswered();
  panel_->OnSfitNotice(TN_BANK_RESULT + 3, SfitTransferResultText(*r));
  Lock lock(mutex_);
  pending_ |= SFIT_Q_FUNDS;
}
