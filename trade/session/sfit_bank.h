// The bank-futures transfers of a CTP account: its registered bank accounts, what a transfer
// request carries, and the texts the answers become.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ctp/trader_fields.h"

// One registration of the account at a contract bank: the bank as the front lists it, the
// account number there, 1 when the registration is in USD.
#pragma pack(push, 1)
struct ST_BankRegistration {
  CThostFtdcContractBankField bank;
  char bankAccount[41];
  uint8_t usd;
};
#pragma pack(pop)
static_assert(sizeof(ST_BankRegistration) == 163);

// Bounds of what a front may send: banks and registrations kept, and the transfer list's text.
constexpr size_t SFIT_BANKS_MAX = 256;
constexpr size_t SFIT_TRANSFER_TEXT_MAX = 4u << 20;

// What the transfer dialog hands the session for one action; the passwords are wiped once sent.
struct SfitBankRequest {
  char fundPassword[41] = {};
  char bankPassword[41] = {};
  double amount = 0;
  void Wipe();
};

// An amount of a front as "%<width>.2f" prints it; "--" (right-aligned) when it is not finite or
// not below 1e15 in size, so a hostile double never prints hundreds of digits.
std::string SfitMoneyText(double value, int width);

// The texts of the answers, shown in the pop-ups of the transfer dialog.
std::string SfitBankBalanceText(const CThostFtdcNotifyQueryAccountField& n);
void AppendSfitTransferLine(std::string& out, const CThostFtdcTransferSerialField& t);
std::string SfitTransferResultText(const CThostFtdcRspTransferField& r);
