/*
 * Handles the option side of a simulated CTP front: listing options, taking exercise, abandon,
 * quote and self-close requests, and settling exercises at the day's end. Each request works on
 * the lists and the position engine its CtpOptionBook refers to, and returns either an error from
 * Refuse or error 0 with the record to push, if there is one. Arriving requests do not touch the
 * position; records with ExecResult 'n' hold hands simply by being summed, so changing that result
 * frees them. SettleExecOrders is the step that turns the waiting exercise records into position
 * changes.
 */
#include "sim/ctp_options.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/ctp/ctp_wire.h"
#include "sim/market_model.h"

namespace sim {

namespace {

using ctp::FieldText;
using ctp::PutField;

constexpr int32_t kErrBadInstrument = 16;
constexpr int32_t kErrBadVolume = 15;
constexpr int32_t kErrCannotCancel = 26;
constexpr int32_t kErrClosed = 27;
constexpr int32_t kErrFull = 28;
constexpr int32_t kErrNoPosition = 30;

// Copies a fixed text field into one at least as large. The last byte copied is forced to 0, so an
// input that fills its array without a terminator still ends; bytes of out beyond M keep what they
// held, which is why callers start from a zeroed record.
template <size_t N, size_t M>
void CopyField(char (&out)[N], const char (&in)[M]) {
  static_assert(N >= M);
  std::memcpy(out, in, M);
  out[M - 1] = 0;
}

// The digits are the front's own exchange codes and do not follow the order of the names. An
// unknown code gives an empty id rather than a null pointer, so the result can go straight to
// PutField.
const char* ExchangeIdOf(char code) {
  switch (code) {
    case '0': return "SHFE";
    case '1': return "DCE";
    case '2': return "CZCE";
    case '5': return "CFFEX";
    case '3': return "INE";
    default: return "";
  }
}

// An answer without pushes; the caller must not have changed the book before returning it.
CtpOptionReply Refuse(int32_t error, const char* text) {
  CtpOptionReply r;
  r.error = error;
  r.text = text;
  return r;
}

// Null when the account holds no long position in the instrument, so callers must treat that as
// zero hands.
const EnginePosition* LongOf(const CtpOptionBook& b, char exchange, const std::string& instrument) {
  for (const EnginePosition& p : b.engine.Positions())
    if (p.exchange == exchange && !p.shortSide && p.instrument == instrument) return &p;
  return nullptr;
}

// Hands of the long position that waiting exercise or abandon requests hold, of one part
// (OffsetFlag '3' today's, else the older or the whole) or of both.
int32_t Frozen(const std::vector<CThostFtdcExecOrderField>& execOrders, const std::string& instrument, int part,
               char actionType) {
  // Summed afresh from the records, so no separate counter has to follow inserts, cancels and
  // settlement. With waiting requests for 3 of today's hands and 2 older ones, part 2 gives 3,
  // part 1 gives 2 and part 0 gives 5. An actionType of 0 counts both exercise and abandon.
  int32_t n = 0;
  for (const CThostFtdcExecOrderField& e : execOrders) {
    if (e.ExecResult != 'n' || FieldText(e.InstrumentID) != instrument) continue;
    if (actionType != 0 && e.ActionType != actionType) continue;
    if (part == 1 && e.OffsetFlag == '3') continue;
    if (part == 2 && e.OffsetFlag != '3') continue;
    n += e.Volume;
  }
  return n;
}

}  // namespace

std::vector<GatewayQuote> DefaultCtpOptions() {
  return {{'0', "cu2601C72000", 1200, 1210, 2, 5}, {'1', "m2605-C-2800", 60, 61, 0.5, 10}};
}

std::vector<GatewayQuote> MarketOptionQuotes(const CSimMarket& market) {
  std::vector<GatewayQuote> out;
  const auto& series = market.Series();
  for (const SimContract& c : market.Contracts()) {
    if ((c.market != '0' && c.market != '1') || c.type != 2 || OptionUnderlying(c.id).empty()) continue;
    // Market prices are integers scaled by the contract's decimals: with 2 decimals the divisor is
    // 100, and a word of 120050 becomes 1200.5. The tick is scaled the same way.
    double divisor = 1;
    for (int d = 0; d < c.decimals; ++d) divisor *= 10;
    GatewayQuote q{static_cast<char>(c.market), std::string(c.id, strnlen(c.id, sizeof c.id)), c.words[11] / divisor,
                   c.words[17] / divisor};
    q.tick = c.tick / divisor;
    // The contract's series number is relative to the second bank of the series table. A negative
    // or out-of-range number leaves the quote's default multiplier, and a lot below 1 is raised to
    // 1.
    const size_t at = static_cast<size_t>(c.series + market.SeriesBank1());
    if (c.series >= 0 && at < series.size()) q.multiplier = std::max(1, series[at].lot);
    out.push_back(q);
  }
  return out;
}

std::string OptionUnderlying(const std::string& option) {
  // The dashed form is tried first: in "m2605-C-2800" the match is at 5, leaving "m2605".
  const size_t dash = option.find("-C-") != std::string::npos ? option.find("-C-") : option.find("-P-");
  if (dash != std::string::npos && dash > 0) return option.substr(0, dash);
  // In the undashed form the C or P must stand between two digits, so letters of the product code
  // are not taken for the option type. For "cu2601C72000" the match is at i = 6, between '1' and
  // '7'. The loop bounds keep both neighbours inside the string.
  for (size_t i = 1; i + 1 < option.size(); ++i) {
    if ((option[i] == 'C' || option[i] == 'P') && std::isdigit(static_cast<unsigned char>(option[i - 1])) &&
        std::isdigit(static_cast<unsigned char>(option[i + 1])))
      return option.substr(0, i);
  }
  return std::string();
}

const GatewayQuote* FindOption(const CtpOptionBook& b, const std::string& instrument) {
  for (const GatewayQuote& q : b.options)
    if (q.instrument == instrument) return &q;
  return nullptr;
}

CtpOptionReply ExecOrderInsert(CtpOptionBook& b, const CThostFtdcInputExecOrderField& in) {
  // A full list is the one case that is refused without leaving a record; every later failure is
  // written into the record's ExecResult.
  if (b.execOrders.size() >= kCtpOptionRecordsMax) return Refuse(kErrFull, "执行宣告过多");
  const std::string instrument = FieldText(in.InstrumentID);
  const GatewayQuote* option = FindOption(b, instrument);
  CThostFtdcExecOrderField e{};
  std::memcpy(e.BrokerID, in.BrokerID, sizeof e.BrokerID);
  std::memcpy(e.InvestorID, in.InvestorID, sizeof e.InvestorID);
  CopyField(e.InstrumentID, in.InstrumentID);
  CopyField(e.ExecOrderRef, in.ExecOrderRef);
  // An instrument that is not an option may still be a quoted one, and then its failed record
  // carries an exchange id too.
  if (const GatewayQuote* known = option != nullptr ? option : b.quotes.FindInstrument(instrument))
    PutField(e.ExchangeID, ExchangeIdOf(known->exchange));
  e.Volume = in.Volume;
  e.OffsetFlag = in.OffsetFlag;
  e.HedgeFlag = in.HedgeFlag;
  e.ActionType = in.ActionType;
  // Starts as waiting; the checks below overwrite it with the first failure they find.
  e.ExecResult = 'n';
  if (option == nullptr) {
    e.ExecResult = '6';
  } else if (in.Volume <= 0) {
    e.ExecResult = '8';
  } else {
    const EnginePosition* p = LongOf(b, option->exchange, instrument);
    const bool today = in.OffsetFlag == '3';
    // SHFE keeps today's and older hands apart; elsewhere a request may take the whole position.
    const int part = option->exchange == '0' ? (today ? 2 : 1) : 0;
    // A missing position counts as 0 hands, so any positive volume then fails.
    const int32_t held = p == nullptr ? 0 : part == 2 ? p->today : part == 1 ? p->Older() : p->position;
    // Both action types compete for the same hands. With 5 held and 3 already waiting, a request
    // for 3 exceeds the 2 left and gets '1'. The new record is not in the list yet, so it does not
    // count against itself.
    if (in.Volume > held - Frozen(b.execOrders, instrument, part, 0)) e.ExecResult = '1';
  }
  // The local id is the record's place in the list, from 1; the system id comes from a counter the
  // caller owns, so nextSysNo must be set before this call.
  PutField(e.ExecOrderLocalID, std::to_string(b.execOrders.size() + 1).c_str());
  PutField(e.ExecOrderSysID, std::to_string((*b.nextSysNo)++).c_str());
  PutField(e.InsertDate, std::to_string(b.tradingDay).c_str());
  PutField(e.InsertTime, b.now.c_str());
  e.FrontID = b.frontId;
  e.SessionID = b.sessionId;
  PutField(e.StatusMsg, e.ExecResult == 'n' ? "等待执行" : e.ExecResult == '6' ? "合约不存在"
                        : e.ExecResult == '8'   ? "不合理的数量"
                                                : "期权持仓不够");
  // Failed requests are stored and pushed as well, with error 0: the client learns the outcome
  // from the record, not from an error answer.
  b.execOrders.push_back(e);
  CtpOptionReply r;
  r.execPushes.push_back(e);
  return r;
}

CtpOptionReply ExecOrderAction(CtpOptionBook& b, const CThostFtdcInputExecOrderActionField& in) {
  const std::string ref = FieldText(in.ExecOrderRef);
  for (CThostFtdcExecOrderField& e : b.execOrders) {
    // References are compared as numbers, so padding such as " 12" against "12" does not matter.
    // The first match decides the answer.
    if (e.FrontID != in.FrontID || e.SessionID != in.SessionID || std::atoi(e.ExecOrderRef) != std::atoi(ref.c_str()))
      continue;
    if (e.ExecResult != 'n') return Refuse(kErrCannotCancel, "执行宣告不可撤");
    // Leaving 'n' takes the record out of Frozen's sum, which makes its hands available to new
    // requests at once.
    e.ExecResult = 'c';
    PutField(e.CancelTime, b.now.c_str());
    PutField(e.StatusMsg, "已经撤消");
    CtpOptionReply r;
    r.execPushes.push_back(e);
    return r;
  }
  // An unknown reference gets the same error as a record that can no longer be cancelled.
  return Refuse(kErrCannotCancel, "执行宣告不可撤");
}

CtpOptionReply ForQuoteInsert(CtpOptionBook& b, const CThostFtdcInputForQuoteField& in, char exchangeStatus) {
  const GatewayQuote* option = FindOption(b, FieldText(in.InstrumentID));
  // The instrument is checked before the exchange's status, so a non-option gets kErrBadInstrument
  // even when the exchange is closed. Nothing is stored for a quote request.
  if (option == nullptr) return Refuse(kErrBadInstrument, "询价合约不是期权");
  if (exchangeStatus < '1' || exchangeStatus > '5') return Refuse(kErrClosed, "交易所未开市, 不能询价");
  return {};
}

CtpOptionReply SelfCloseInsert(CtpOptionBook& b, const CThostFtdcInputOptionSelfCloseField& in) {
  // Unlike exercise requests, a self-close that fails a check is refused and leaves no record.
  if (b.selfCloses.size() >= kCtpOptionRecordsMax) return Refuse(kErrFull, "自对冲申请过多");
  const std::string instrument = FieldText(in.InstrumentID);
  const GatewayQuote* option = FindOption(b, instrument);
  if (option == nullptr) return Refuse(kErrBadInstrument, "自对冲合约不是期权");
  if (in.Volume <= 0) return Refuse(kErrBadVolume, "自对冲数量错误");
  // An option self-close needs the option's hands; a futures one those of the underlying.
  const std::string held = in.OptSelfCloseFlag == '3' ? OptionUnderlying(instrument) : instrument;
  // Long and short hands of the chosen instrument are added together, on the option's exchange.
  int32_t hands = 0;
  for (const EnginePosition& p : b.engine.Positions())
    if (p.exchange == option->exchange && p.instrument == held) hands += p.position;
  // Waiting requests are counted per instrument and flag. With 5 hands and 3 already asked under
  // the same flag, a request for 3 is refused because only 2 remain.
  int32_t asked = 0;
  for (const CThostFtdcOptionSelfCloseField& c : b.selfCloses)
    if (c.ExecResult == 'n' && FieldText(c.InstrumentID) == instrument && c.OptSelfCloseFlag == in.OptSelfCloseFlag)
      asked += c.Volume;
  if (in.Volume > hands - asked) return Refuse(kErrNoPosition, "自对冲手数超过持仓");
  CThostFtdcOptionSelfCloseField c{};
  std::memcpy(c.BrokerID, in.BrokerID, sizeof c.BrokerID);
  std::memcpy(c.InvestorID, in.InvestorID, sizeof c.InvestorID);
  CopyField(c.InstrumentID, in.InstrumentID);
  PutField(c.ExchangeID, ExchangeIdOf(option->exchange));
  CopyField(c.OptionSelfCloseRef, in.OptionSelfCloseRef);
  c.Volume = in.Volume;
  c.HedgeFlag = in.HedgeFlag;
  c.OptSelfCloseFlag = in.OptSelfCloseFlag;
  c.OrderSubmitStatus = '3';
  c.ExecResult = 'n';
  c.SequenceNo = b.sequenceNo;
  c.FrontID = b.frontId;
  c.SessionID = b.sessionId;
  PutField(c.InsertTime, b.now.c_str());
  PutField(c.StatusMsg, "已经接受");
  b.selfCloses.push_back(c);
  CtpOptionReply r;
  r.selfClosePushes.push_back(c);
  return r;
}

CtpOptionReply SelfCloseAction(CtpOptionBook& b, const CThostFtdcInputOptionSelfCloseActionField& in) {
  for (CThostFtdcOptionSelfCloseField& c : b.selfCloses) {
    // Here the reference is matched as text, not as a number.
    if (c.FrontID != in.FrontID || c.SessionID != in.SessionID ||
        FieldText(c.OptionSelfCloseRef) != FieldText(in.OptionSelfCloseRef))
      continue;
    if (c.ExecResult == 'c') return Refuse(kErrCannotCancel, "自对冲申请已撤销");
    // SelfCloseInsert sums only 'n' records, so this gives the hands back.
    c.ExecResult = 'c';
    c.OrderSubmitStatus = '1';
    PutField(c.CancelTime, b.now.c_str());
    PutField(c.StatusMsg, "已经撤消");
    CtpOptionReply r;
    r.selfClosePushes.push_back(c);
    return r;
  }
  return Refuse(kErrCannotCancel, "自对冲申请不可撤");
}

void FreezeOptionHands(const std::vector<GatewayQuote>& options, const std::vector<CThostFtdcExecOrderField>& execOrders,
                       CThostFtdcInvestorPositionField& record, bool todayPart) {
  const std::string instrument = FieldText(record.InstrumentID);
  if (record.PosiDirection != '2' ||
      std::none_of(options.begin(), options.end(), [&](const GatewayQuote& q) { return q.instrument == instrument; }))
    return;
  const bool split = FieldText(record.ExchangeID) == "SHFE";
  // SHFE positions come as two records, and each gets the requests for its own part. Elsewhere the
  // whole amount goes on the record that is not today's; today's record is left untouched (-1), or
  // the same hands would be shown twice.
  const int part = split ? (todayPart ? 2 : 1) : (todayPart ? -1 : 0);
  if (part < 0) return;
  // ActionType '2' is exercise and '1' is abandon, the same split SettleExecOrders makes.
  record.StrikeFrozen = Frozen(execOrders, instrument, part, '2');
  record.AbandonFrozen = Frozen(execOrders, instrument, part, '1');
}

std::vector<CThostFtdcExecOrderField> SettleExecOrders(CtpOptionBook& b) {
  std::vector<CThostFtdcExecOrderField> changed;
  for (CThostFtdcExecOrderField& e : b.execOrders) {
    if (e.ExecResult != 'n') continue;
    const std::string instrument = FieldText(e.InstrumentID);
    const GatewayQuote* option = FindOption(b, instrument);
    // A record whose option is no longer listed stays waiting and is not reported as changed.
    if (option == nullptr) continue;
    const EnginePosition* p = LongOf(b, option->exchange, instrument);
    // The open price is read before Seed is called on the same position, so the hands leave at the
    // price they were held at.
    const double price = p != nullptr ? p->OpenPrice() : 0;
    const bool today = e.OffsetFlag == '3';
    // The negative volume takes the hands off the long option position, for exercise and abandon
    // alike.
    b.engine.Seed(*option, false, -e.Volume, today, price);
    if (e.ActionType == '2') {
      const std::string underlying = OptionUnderlying(instrument);
      // The search starts after the underlying's code, so a 'P' inside that code is not taken for
      // a put. For "m2605-P-2800" it starts at 5 and finds the letter at 6. A put gives a short
      // futures position at the bid, a call a long one at the ask.
      const bool put = instrument.find('P', underlying.size()) != std::string::npos;
      if (const GatewayQuote* f = b.quotes.Find(option->exchange, underlying))
        b.engine.Seed(*f, put, e.Volume, true, put ? f->bid : f->ask);
      PutField(e.StatusMsg, "执行成功");
    } else {
      PutField(e.StatusMsg, "放弃执行");
    }
    // No longer 'n', so the hands are unfrozen and a second settlement skips this record.
    e.ExecResult = '0';
    changed.push_back(e);
  }
  return changed;
}

}  // namespace sim
