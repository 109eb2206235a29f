// The simulated CTP front's bank side: two contract banks (one suspended), the accounts'
// registrations with their bank balances, the passwords the bank and the futures company check,
// and the day's transfers moving money between the bank and the futures funds.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/afx/bytes.h"
#include "sim/ctp_front.h"
#include "platform/afx/wipe.h"

namespace sim {

namespace {

using ctp::FieldText;
using ctp::PutField;

constexpr int32_t kErrBankAccount = 401;
constexpr int32_t kErrFundPassword = 402;
constexpr int32_t kErrBankPassword = 403;
constexpr int32_t kErrAmount = 404;
constexpr int32_t kErrBankBalance = 405;
constexpr int32_t kErrWithdrawQuota = 406;
constexpr int32_t kErrTransfersFull = 407;
// The transfers the front keeps per account and day.
constexpr size_t kTransfersMax = 10000;

// The code alone gives a transfer its direction: the amount of a successful one is stored positive
// either way, and NetOf adds the sign.
const char* const kDeposit = "202001";
const char* const kWithdraw = "202002";

// A fixed field equals a secret, without a copy of either left behind.
template <size_t N>
bool FieldIs(const char (&field)[N], const std::string& secret) {
  // A field filled to its last byte has no terminator, so the length is bounded by N; comparing
  // lengths first keeps a mere prefix of the secret from matching.
  const size_t n = strnlen(field, N);
  return n == secret.size() && std::memcmp(field, secret.data(), n) == 0;
}

// The net money a transfer moved into the futures account (negative out), 0 for a failed one.
double NetOf(const CThostFtdcTransferSerialField& t) {
  // Refused transfers stay in the day's list with their error, so every sum over the list relies
  // on this to leave them out.
  if (t.ErrorID != 0) return 0;
  const std::string code = FieldText(t.TradeCode);
  return code == kDeposit ? t.TradeAmount : code == kWithdraw ? -t.TradeAmount : 0;
}

}  // namespace

void SimCtpFront::OnQryContractBank(const Request& q) {
  CThostFtdcContractBankField banks[2] = {};
  for (auto& b : banks) PutField(b.BrokerID, q.a.brokerId.c_str());
  PutField(banks[0].BankID, "1");
  PutField(banks[0].BankBrchID, "0000");
  PutField(banks[0].BankName, "模拟工商银行");
  PutField(banks[1].BankID, "2");
  PutField(banks[1].BankBrchID, "0000");
  // The suspension shows only in this name; no other field of the record differs in kind from the
  // first bank's.
  PutField(banks[1].BankName, "模拟建设银行(停用)");
  Answer(q.s, q.rsp, q.id, 0, "", banks, 2, sizeof banks[0]);
}

// Lists the account's registrations at the one bank asked for; a bank without any gives an empty
// list, still with error 0.
void SimCtpFront::OnQryAccountregister(const Request& q) {
  const auto in = LoadLE<CThostFtdcQryAccountregisterField>(q.record);
  std::vector<CThostFtdcAccountregisterField> found;
  for (const CtpBankAccount& b : q.a.bankAccounts) {
    if (b.bankId != FieldText(in.BankID)) continue;
    CThostFtdcAccountregisterField r{};
    PutField(r.BrokerID, q.a.brokerId.c_str());
    PutField(r.AccountID, q.a.userId.c_str());
    PutField(r.BankID, b.bankId.c_str());
    PutField(r.BankAccount, b.bankAccount.c_str());
    PutField(r.CurrencyID, b.currency.c_str());
    found.push_back(r);
  }
  Answer(q.s, q.rsp, q.id, 0, "", found.data(), found.size(), sizeof(CThostFtdcAccountregisterField));
}

// Derived on each call from the opening balance, which is never changed here: 1000 less a deposit
// of 300 plus a withdrawal of 100 gives 800. Transfers are matched by account number and currency
// because OnTransfer stores no bank id.
double SimCtpFront::BankBalance(Book& book, const CtpBankAccount& bank) const {
  double balance = bank.balance;
  for (const auto& t : TransfersOf(book))
    if (FieldText(t.BankAccount) == bank.bankAccount && FieldText(t.CurrencyID) == bank.currency) balance -= NetOf(t);
  return balance;
}

// Recomputes the totals from the whole list instead of adding to them, so it can be called any
// number of times. Deposits of 500 and 200 and a withdrawal of 100 give Deposit 700, Withdraw 100
// and 600 as cash moved.
void SimCtpFront::SyncBankFunds(Book& book, CThostFtdcTradingAccountField* r) {
  double in = 0, out = 0;
  for (const auto& t : TransfersOf(book)) {
    // Dollar transfers stay out of the engine's cash; OnTransfer limits them by their own net sum.
    if (FieldText(t.CurrencyID) == "USD") continue;
    const double net = NetOf(t);
    (net > 0 ? in : out) += std::fabs(net);
  }
  r->Deposit = in;
  r->Withdraw = out;
  EngineOf(book).SetCashMoved(in - out);
}

// Copies a frame's payload with the password fields zeroed, leaving the frame itself as it was and
// the length unchanged.
std::string SimCtpFront::ReceivedPayload(const ctp::Frame& f) {
  std::string bytes(f.payload.begin(), f.payload.end());
  auto blank = [&](size_t record, size_t at, size_t n) {
    // The record starts after 4 leading bytes; the exact size check keeps the offsets inside the
    // copy.
    if (f.payload.size() == 4 + record) std::memset(bytes.data() + 4 + at, 0, n);
  };
  if (f.type == ctp::kReqQueryBankAccountMoneyByFuture) {
    using R = CThostFtdcReqQueryAccountField;
    blank(sizeof(R), offsetof(R, Password), sizeof R::Password);
    blank(sizeof(R), offsetof(R, BankPassWord), sizeof R::BankPassWord);
  } else if (f.type == ctp::kReqFromBankToFutureByFuture || f.type == ctp::kReqFromFutureToBankByFuture) {
    using R = CThostFtdcReqTransferField;
    blank(sizeof(R), offsetof(R, Password), sizeof R::Password);
    blank(sizeof(R), offsetof(R, BankPassWord), sizeof R::BankPassWord);
  }
  return bytes;
}

void SimCtpFront::OnQueryBankAccountMoneyByFuture(const Request& q) {
  auto in = LoadLE<CThostFtdcReqQueryAccountField>(q.record);
  const CtpBankAccount* bank = nullptr;
  for (const CtpBankAccount& b : q.a.bankAccounts)
    if (b.bankId == FieldText(in.BankID) && b.bankAccount == FieldText(in.BankAccount) &&
        b.currency == FieldText(in.CurrencyID))
      bank = &b;
  int32_t error = 0;
  const char* why = "";
  // The missing account must be ruled out first, as the later checks read through the pointer. The
  // first failing check decides the error.
  if (bank == nullptr) {
    error = kErrBankAccount;
    why = "银行帐户不存在";
  } else if (!FieldIs(in.Password, bank->currency == "USD" ? q.a.usdFundPassword : m_fundPasswords[q.a.userId])) {
    error = kErrFundPassword;
    why = "资金密码错误";
  } else if (!FieldIs(in.BankPassWord, bank->bankPassword)) {
    error = kErrBankPassword;
    why = "银行密码错误";
  }
  // The request record is echoed in the answer, so both passwords are cleared once checked and
  // before it is sent.
  WipeBytes(in.Password, sizeof in.Password);
  WipeBytes(in.BankPassWord, sizeof in.BankPassWord);
  Answer(q.s, q.rsp, q.id, error, why, &in, 1, sizeof in);
  // The balance travels in a separate push after the answer, and only when all checks passed.
  if (error != 0) return;
  CThostFtdcNotifyQueryAccountField n{};
  std::memcpy(n.BankAccount, in.BankAccount, sizeof n.BankAccount);
  n.BankUseAmount = n.BankFetchAmount = BankBalance(q.book, *bank);
  std::memcpy(n.CurrencyID, in.CurrencyID, sizeof n.CurrencyID);
  Write(q.s, ctp::EncodePush(ctp::kRtnQueryBankBalanceByFuture, 0, &n, sizeof n));
}

void SimCtpFront::OnQryTransferSerial(const Request& q) {
  const auto in = LoadLE<CThostFtdcQryTransferSerialField>(q.record);
  // Stored transfers carry no bank id, so the bank asked for is first turned into its account
  // numbers and the list is filtered by those. Refused transfers are listed too.
  std::vector<std::string> accounts;
  for (const CtpBankAccount& b : q.a.bankAccounts)
    if (b.bankId == FieldText(in.BankID)) accounts.push_back(b.bankAccount);
  std::vector<CThostFtdcTransferSerialField> listed;
  for (const auto& t : TransfersOf(q.book))
    for (const std::string& a : accounts)
      if (FieldText(t.BankAccount) == a) listed.push_back(t);
  Answer(q.s, q.rsp, q.id, 0, "", listed.data(), listed.size(), sizeof(CThostFtdcTransferSerialField));
}

// Checks a transfer, acknowledges it, records it with its outcome and pushes the result. The two
// directions share this path and differ in the limit applied, the trade code stored and the push
// type.
void SimCtpFront::OnTransfer(const Request& q) {
  auto in = LoadLE<CThostFtdcReqTransferField>(q.record);
  const bool deposit = q.type == ctp::kReqFromBankToFutureByFuture;
  const CtpBankAccount* bank = nullptr;
  for (const CtpBankAccount& b : q.a.bankAccounts)
    if (b.bankId == FieldText(in.BankID) && b.bankAccount == FieldText(in.BankAccount) &&
        b.currency == FieldText(in.CurrencyID))
      bank = &b;
  int32_t error = 0;
  const char* why = "正确";
  const double amount = in.TradeAmount;
  if (bank == nullptr) {
    error = kErrBankAccount;
    why = "银行帐户不存在";
  } else if (!FieldIs(in.Password, bank->currency == "USD" ? q.a.usdFundPassword : m_fundPasswords[q.a.userId])) {
    error = kErrFundPassword;
    why = "资金密码错误";
  } else if (!FieldIs(in.BankPassWord, bank->bankPassword)) {
    error = kErrBankPassword;
    why = "银行密码错误";
  } else if (!std::isfinite(amount) || amount <= 0) {
    // Tested before the limits below because a NaN makes every comparison false and would pass
    // them, and a negative amount would move money the other way.
    error = kErrAmount;
    why = "转帐金额错误";
  } else if (deposit && amount > BankBalance(q.book, *bank) + 1e-9) {
    // The small tolerance absorbs rounding in the summed doubles: 1000.3 - 1000 comes out just
    // under 0.3, yet a transfer of 0.3 must still pass.
    error = kErrBankBalance;
    why = "银行可用余额不足";
  } else if (!deposit) {
    // In dollars only the day's net deposits can leave: 500 in and 200 out leave 300. Other
    // currencies are limited by the engine's available funds.
    double quota = 0;
    if (bank->currency == "USD") {
      for (const auto& t : TransfersOf(q.book))
        if (FieldText(t.CurrencyID) == "USD") quota += NetOf(t);
    } else {
      // The record is a throwaway; the call matters because it hands the engine the day's cash
      // moves before its funds are read.
      CThostFtdcTradingAccountField funds{};
      SyncBankFunds(q.book, &funds);
      quota = EngineOf(q.book).Funds().available;
    }
    if (amount > quota + 1e-9) {
      error = kErrWithdrawQuota;
      why = "转帐金额超出可取资金";
    }
  }
  WipeBytes(in.Password, sizeof in.Password);
  WipeBytes(in.BankPassWord, sizeof in.BankPassWord);
  // The answer reports error 0 even for a refused transfer; the outcome goes into the push and the
  // stored record.
  Answer(q.s, q.rsp, q.id, 0, "", &in, 1, sizeof in);
  CThostFtdcRspTransferField r{};
  std::memcpy(r.BankAccount, in.BankAccount, sizeof r.BankAccount);
  r.TradeAmount = amount;
  std::memcpy(r.CurrencyID, in.CurrencyID, sizeof r.CurrencyID);
  r.ErrorID = error;
  PutField(r.ErrorMsg, why);
  // A full list overrides any earlier result: the transfer is not stored, so no money moves even
  // if every check passed.
  if (TransfersOf(q.book).size() >= kTransfersMax) {
    r.ErrorID = kErrTransfersFull;
    PutField(r.ErrorMsg, "今日转帐笔数已满");
  } else {
    CThostFtdcTransferSerialField t{};
    std::memcpy(t.BankAccount, in.BankAccount, sizeof t.BankAccount);
    // Serials follow the list position, from 1 up to 10000 at the cap; refused transfers use one
    // as well.
    t.FutureSerial = static_cast<int32_t>(TransfersOf(q.book).size() + 1);
    PutField(t.TradeCode, deposit ? kDeposit : kWithdraw);
    t.TradeAmount = amount;
    std::memcpy(t.CurrencyID, in.CurrencyID, sizeof t.CurrencyID);
    t.ErrorID = error;
    PutField(t.TradingDay, std::to_string(m_options.tradingDay).c_str());
    PutField(t.TradeTime, Now("%H:%M:%S").c_str());
    PutField(t.ErrorMsg, why);
    // Storing the record is what moves the money, since both the bank balance and the futures cash
    // are sums over this list. It must precede SyncBankFunds, or the engine would miss this
    // transfer.
    TransfersOf(q.book).push_back(t);
    CThostFtdcTradingAccountField funds{};
    SyncBankFunds(q.book, &funds);
    MarkChanged();
  }
  // By now the transfer is answered and recorded, so this fault hides only the notice, not the
  // movement of money.
  if (m_faults.withholdTransferPush) return;
  Write(q.s, ctp::EncodePush(deposit ? ctp::kRtnFromBankToFutureByFuture : ctp::kRtnFromFutureToBankByFuture, 0, &r,
                             sizeof r));
}

}  // namespace sim
