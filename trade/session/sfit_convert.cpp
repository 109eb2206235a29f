/*
 * Turns CTP's fixed-width text and character codes into the trade records' own fields, and works
 * out positions and funds from its answers. Orders and fills go through the same small readers:
 * SfitNumber for numbers in text, SfitLocalTime for times, SfitOrderFlags for side, offset and
 * hedge. A new order or fill also needs an SfitContract, which FindSfitContract fills from the
 * global code tables. Numbers and times that do not parse become 0 instead of an error. The
 * records belong to the caller, and nothing here locks them.
 */
#include "trade/session/sfit_convert.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/code_tables.h"
#include "core/futures_varieties.h"

namespace {

// The length of a fixed-width field's text: up to its first NUL or its width.
size_t FieldLength(const char* text, size_t size) { return strnlen(text, size); }

// The decimal digits are '0' to '9' in every locale; asking the locale costs a call a character.
bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// Leaves *value alone on failure, which lets SfitEnterSeconds keep its zeros. Overflow is not
// checked: the callers pass 2 or 8 characters, so 99999999 is the largest value.
bool ParseDigits(const char* text, size_t length, int* value) {
  if (length == 0) return false;
  int v = 0;
  for (size_t i = 0; i < length; ++i) {
    if (!IsDigit(text[i])) return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = v;
  return true;
}

// Days from 1970-01-01 to the first of a month, months beyond 1-12 carried into the year.
int64_t DaysToMonth(int64_t year, int month) {
  // Division truncates towards zero, so a negative m0 is shifted by 11 to round down: month 0
  // gives m0 = -1, carry -1 and December of the year before; month 13 gives carry 1 and January of
  // the next.
  const int64_t m0 = month - 1, carry = m0 >= 0 ? m0 / 12 : (m0 - 11) / 12;
  int64_t y = year + carry;
  const int64_t mon = m0 - 12 * carry + 1;
  y -= mon <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400, yoe = y - era * 400;
  const int64_t doy = (153 * (mon + (mon > 2 ? -3 : 9)) + 2) / 5;
  // Years run from March here, which puts the leap day last. January 1970 gives era 4, yoe 369 and
  // doy 306: 584388 + 134685 + 92 - 3 + 306 - 719468 = 0.
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

// Seconds since the epoch of a day (from 1970-01-01) and time on the exchanges' clock, which is UTC+8
// all year; fields beyond their range carry over as mktime carries them. No zone lookup: the C
// library's reads the zone file again for every record.
int64_t ChinaSeconds(int64_t days, int h, int m, int s) {
  constexpr int64_t kChinaUtcOffset = 8 * 3600;
  return days * 86400 + h * 3600 + m * 60 + s - kChinaUtcOffset;
}

// Days from 1970-01-01 of a "YYYYMMDD" date, days and months beyond their range carried over; false
// when it does not parse. The records of a replay share a few dates, so each thread keeps the last
// one it read.
bool DaysOfDate(const char (&date)[9], int64_t* days) {
  struct LastDate {
    char text[8];
    int64_t days;
    bool known;
  };
  thread_local LastDate last{};
  // Only eight bytes are compared, so the ninth must be NUL: a field filled to its full width must
  // not match a kept date.
  if (last.known && date[8] == 0 && std::memcmp(last.text, date, 8) == 0) {
    *days = last.days;
    return true;
  }
  int ymd = 0;
  if (FieldLength(date, 9) != 8 || !ParseDigits(date, 8, &ymd)) return false;
  *days = DaysToMonth(ymd / 10000, ymd / 100 % 100) + ymd % 100 - 1;
  std::memcpy(last.text, date, 8);
  last.days = *days;
  last.known = true;
  return true;
}

bool IsClose(char offset) { return offset == '1' || offset == '2' || offset == '4'; }

}  // namespace

// The first letter decides, and the second for the two ids that begin with 'C'. An unknown id gets
// index 255, which SfitExchangeCodeAt turns into code 0 again.
SfitExchange SfitExchangeOf(const char (&id)[9]) {
  switch (id[0]) {
    case 'S': return {EXCH_SHFE, 0};
    case 'D': return {EXCH_DCE, 1};
    case 'I': return {EXCH_INE, 4};
    case 'C':
      if (id[1] == 'Z') return {EXCH_CZCE, 2};
      if (id[1] == 'F') return {EXCH_CFFEX, 3};
      break;
    default: break;
  }
  return {0, SFIT_NO_EXCHANGE};
}

char SfitExchangeCodeAt(uint8_t index) {
  // The order has to follow the indexes that SfitExchangeOf gives out.
  static constexpr char kCodes[SFIT_EXCHANGES] = {EXCH_SHFE, EXCH_DCE, EXCH_CZCE, EXCH_CFFEX, EXCH_INE};
  return index < SFIT_EXCHANGES ? kCodes[index] : 0;
}

bool IsSfitCombinationCode(const char* s) {
  if (std::strncmp(s, "PRT ", 4) == 0) return true;
  // A digit in third place means an ordinary contract: "SP2409" is not a combination, "SPD" is.
  // The tests stop at the first NUL, so a short code is not read past its end.
  return s[0] == 'S' && (s[1] == 'P' || s[1] == 'T') && s[2] != 0 && !std::isdigit(static_cast<unsigned char>(s[2]));
}

bool FindSfitContract(char exchange, const char* instrument, SfitContract* out) {
  ST_ContractKey key{};
  key.market = static_cast<uint8_t>(exchange);
  if (FindContractByInstrumentCode(&key, instrument) == nullptr || key.market != static_cast<uint8_t>(exchange))
    return false;
  const int index = key.index;
  int16_t decimals = 0;
  const int32_t unit = GetQhPriceUnit(index, &decimals);
  out->key = key;
  out->decimals = static_cast<uint8_t>(decimals);
  out->multiplier = SfitMultiplierAt(index);
  // The price base is a whole number of 1/unit steps: 35005 with a unit of 10 gives 3500.5.
  // Without a positive unit the price stays 0.
  out->lastPrice = unit > 0 ? static_cast<double>(GetPriceBase(&key)) / unit : 0;
  return true;
}

int32_t SfitMultiplierAt(int index) {
  if (g_pQhContracts == nullptr || index < 0 || index >= g_nQhCodes) return 0;
  const ST_QhContract& c = g_pQhContracts[index];
  // A variety with a lot size of 0 or less counts as none, and the search goes on to the option
  // series.
  if (c.varity >= 0 && static_cast<size_t>(c.varity) < g_futVarities.size() && g_futVarities[c.varity].lotSize > 0)
    return g_futVarities[c.varity].lotSize;
  const int bank = (c.kindFlags & QH_KIND_OPTION_LIKE) ? 1 : 0;
  if (g_pOptSeries[bank] == nullptr || c.series < 0 || c.series >= g_nOptSeries[bank]) return 0;
  // The series record is packed: its size is read by value.
  const int32_t lotSize = g_pOptSeries[bank][c.series].lotSize;
  return std::max<int32_t>(1, lotSize);
}

int32_t SfitNumber(const char* text, size_t size) {
  // The fields are a dozen bytes or two: read here, not through the library's long-text search.
  size_t length = 0;
  while (length < size && text[length] != 0) ++length;
  while (length > 0 && text[length - 1] == ' ') --length;
  size_t from = 0;
  while (from < length && text[from] == ' ') ++from;
  // Ten digits can pass the range of int32_t, and the result then wraps: "123456789012" is cut to
  // 3456789012 and returned as -838178284. Texts that differ only before their last ten characters
  // give the same number.
  if (length - from > 9) from = length - 10;
  // Kept to 32 bits all along: the low bits of the whole number are the same.
  uint32_t v = 0;
  for (const char *p = text + from, *end = text + length; p != end; ++p) {
    const uint32_t digit = static_cast<unsigned char>(*p - '0');
    if (digit > 9) return 0;
    v = v * 10 + digit;
  }
  return static_cast<int32_t>(v);
}

int32_t SfitLocalTime(const char (&date)[9], const char (&time)[9]) {
  int64_t days = 0;
  int h = 0, m = 0, s = 0;
  if (!DaysOfDate(date, &days) || FieldLength(time, 9) != 8 || time[2] != ':' || time[5] != ':' ||
      !ParseDigits(time, 2, &h) || !ParseDigits(time + 3, 2, &m) || !ParseDigits(time + 6, 2, &s))
    return 0;
  // "20240102" and "09:30:00" give day 19724, then 1704153600 + 34200 - 28800 = 1704159000.
  const int64_t t = ChinaSeconds(days, h, m, s);
  return t < 0 ? 0 : static_cast<int32_t>(t);
}

SfitOrderStatus SfitOrderStatusOf(char orderStatus, int32_t sequenceNo) {
  switch (orderStatus) {
    case '0': return {WT_ST_FILLED, "全部成交"};
    case '1': return {WT_ST_PART_FILLED, "部分成交"};
    case '2': return {WT_ST_PART_CANCELLED, "部成部撤"};
    case '3': return {WT_ST_QUEUED, "在队列中"};
    case '4':
    case '5': return {WT_ST_CANCELLED, "已经撤消"};
    case 'a': return {sequenceNo ? WT_ST_REPORT_UNKNOWN : WT_ST_REPORTING, "报入未知"};
    default: return {0, nullptr};
  }
}

uint8_t SfitOrderFlags(char direction, char offset, char hedge) {
  uint8_t flags = direction == '1' ? WT_SELL : 0;
  if (offset == '3') flags |= WT_CLOSE_TODAY;
  else if (IsClose(offset)) flags |= WT_CLOSE;
  if (hedge == '3') flags |= WT_HEDGE;
  return flags;
}

void ApplySfitOrder(const CThostFtdcOrderField& in, bool pushed, int32_t now, ST_WtOrder& order) {
  const SfitOrderStatus status = SfitOrderStatusOf(in.OrderStatus, in.SequenceNo);
  order.reportSeq = in.SequenceNo;
  order.orderNo = SfitNumber(in.OrderLocalID);
  order.sysOrderNo = SfitNumber(in.OrderSysID);
  // An unknown CTP status gives 0 and leaves the order with the status it had.
  if (status.status) SetWtStatus(order, status.status);
  const int32_t inserted = SfitLocalTime(in.InsertDate, in.InsertTime);
  order.insertTime = inserted;
  order.statusTime = inserted;
  // A CancelTime that does not parse leaves 0, so a later report can still set it. A report that
  // was not pushed never takes `now`, since its cancel may be long past.
  if (order.cancelTime == 0) {
    if (in.CancelTime[0]) order.cancelTime = SfitLocalTime(in.InsertDate, in.CancelTime);
    else if (pushed && (status.status == WT_ST_PART_CANCELLED || status.status == WT_ST_CANCELLED))
      order.cancelTime = now;
  }
  order.qty = in.VolumeTotalOriginal;
  order.filledQty = in.VolumeTraded;
  order.openQty = in.VolumeTotal;
  order.frontId = in.FrontID;
  order.sessionId = in.SessionID;
}

// Sets what later reports leave alone, then lets ApplySfitOrder fill the rest, so new and stored
// orders are updated by one piece of code. It relies on ST_WtOrder starting with zero in flagsA
// and cancelTime.
ST_WtOrder NewSfitOrder(const CThostFtdcOrderField& in, const SfitContract& c, ST_AccountKey account, char exchange,
                        bool pushed, int32_t now) {
  ST_WtOrder o;
  o.key = c.key;
  o.slot = account.slot;
  o.accountId = account.id;
  o.exchange = exchange;
  // The record's full width is copied, so InstrumentID must be at least that wide; the forced NUL
  // cuts a longer code.
  std::memcpy(o.instrument, in.InstrumentID, sizeof o.instrument);
  o.instrument[sizeof o.instrument - 1] = 0;
  o.flags = SfitOrderFlags(in.Direction, in.CombOffsetFlag[0], in.CombHedgeFlag[0]);
  o.price = in.LimitPrice;
  o.decimals = c.decimals;
  o.orderRef = SfitNumber(in.OrderRef);
  if (in.TimeCondition == '1') o.timeCondition = in.VolumeCondition == '3' ? WT_TC_FOK : WT_TC_FAK;
  // SfitNumber drops the padding, so this flag is what remains of how the reference was written.
  if (in.OrderRef[0] == ' ') o.flagsA |= WT_A_REF_RIGHT_ALIGNED;
  ApplySfitOrder(in, pushed, now, o);
  return o;
}

ST_CjTrade NewSfitTrade(const CThostFtdcTradeField& in, const SfitContract& c, ST_AccountKey account, char exchange) {
  ST_CjTrade t;
  t.key = c.key;
  t.slot = account.slot;
  t.accountId = account.id;
  t.exchange = exchange;
  std::memcpy(t.instrument, in.InstrumentID, sizeof t.instrument);
  t.instrument[sizeof t.instrument - 1] = 0;
  t.flags = SfitOrderFlags(in.Direction, in.OffsetFlag, in.HedgeFlag);
  t.price = in.Price;
  t.qty = in.Volume;
  t.time = SfitLocalTime(in.TradeDate, in.TradeTime);
  t.tradeNo = SfitNumber(in.TradeID);
  t.sysOrderNo = SfitNumber(in.OrderSysID);
  t.orderNo = SfitNumber(in.OrderLocalID);
  // A fill says nothing about what is left of its order; -1 cannot be taken for a count, as 0
  // could for an order filled in full.
  t.orderOpenQty = -1;
  t.orderStatus = 0;
  t.reportSeq = in.SequenceNo;
  return t;
}

uint8_t SfitHedgeKind(char hedgeFlag) {
  switch (hedgeFlag) {
    case '2': return POS_ARBITRAGE;
    case '3': return POS_HEDGE;
    case '5': return POS_MARKET_MAKING;
    default: return POS_SPECULATION;
  }
}

namespace {

// One side of a position, copied out of the packed record and back: packed fields take no
// references.
struct PositionSide {
  int32_t qty, today, frozen, todayFrozen;
  double markProfit, oldHoldCost, oldOpenCost, oldHoldAvg, todayOpenCost, todayOpenAvg, holdAvg, openAvg, margin;
};

// Values are placed by position, so their order must be that of PositionSide's fields; two swapped
// doubles would still compile. A new field has to go into this function, ShortSide, StoreLong and
// StoreShort.
PositionSide LongSide(const ST_CcPosition& p) {
  return {p.longQty,          p.longToday,        p.longFrozen,        p.longTodayFrozen,  p.longMarkProfit,
          p.longOldHoldCost,  p.longOldOpenCost,  p.longOldHoldAvg,    p.longTodayOpenCost, p.longTodayOpenAvg,
          p.longHoldAvg,      p.longOpenAvg,      p.longMargin};
}

PositionSide ShortSide(const ST_CcPosition& p) {
  return {p.shortQty,         p.shortToday,       p.shortFrozen,       p.shortTodayFrozen,  p.shortMarkProfit,
          p.shortOldHoldCost, p.shortOldOpenCost, p.shortOldHoldAvg,   p.shortTodayOpenCost, p.shortTodayOpenAvg,
          p.shortHoldAvg,     p.shortOpenAvg,     p.shortMargin};
}

void StoreLong(const PositionSide& s, ST_CcPosition& p) {
  p.longQty = s.qty;
  p.longToday = s.today;
  p.longFrozen = s.frozen;
  p.longTodayFrozen = s.todayFrozen;
  p.longMarkProfit = s.markProfit;
  p.longOldHoldCost = s.oldHoldCost;
  p.longOldOpenCost = s.oldOpenCost;
  p.longOldHoldAvg = s.oldHoldAvg;
  p.longTodayOpenCost = s.todayOpenCost;
  p.longTodayOpenAvg = s.todayOpenAvg;
  p.longHoldAvg = s.holdAvg;
  p.longOpenAvg = s.openAvg;
  p.longMargin = s.margin;
}

void StoreShort(const PositionSide& s, ST_CcPosition& p) {
  p.shortQty = s.qty;
  p.shortToday = s.today;
  p.shortFrozen = s.frozen;
  p.shortTodayFrozen = s.todayFrozen;
  p.shortMarkProfit = s.markProfit;
  p.shortOldHoldCost = s.oldHoldCost;
  p.shortOldOpenCost = s.oldOpenCost;
  p.shortOldHoldAvg = s.oldHoldAvg;
  p.shortTodayOpenCost = s.todayOpenCost;
  p.shortTodayOpenAvg = s.todayOpenAvg;
  p.shortHoldAvg = s.holdAvg;
  p.shortOpenAvg = s.openAvg;
  p.shortMargin = s.margin;
}

double Average(double cost, double units) { return units > 0 ? cost / units : 0; }

}  // namespace

// Quantities, costs and profits are added to what the position holds, so it must be cleared before
// a new round of records; the same record taken twice would count double.
void MergeSfitPosition(const CThostFtdcInvestorPositionField& in, int32_t multiplier, ST_CcPosition& p) {
  const bool isLong = in.PosiDirection == '2';
  PositionSide s = isLong ? LongSide(p) : ShortSide(p);
  const double m = multiplier;
  s.markProfit += in.PositionProfit;
  s.qty += in.Position;
  const bool older = in.YdPosition != 0;
  if (older) {
    s.oldHoldCost += in.PositionCost;
    s.oldOpenCost += in.OpenCost;
    // The older hands are qty - today whichever record comes first. With 3 older and 2 of today,
    // the older record divides by 3 - 0 when it leads and by 5 - 2 when it follows.
    s.oldHoldAvg = Average(s.oldHoldCost, (s.qty - s.today) * m);
  } else {
    s.today = in.TodayPosition;
    s.todayOpenCost += in.OpenCost;
    s.todayOpenAvg = Average(s.todayOpenCost, in.TodayPosition * m);
  }
  // Today's hands enter both averages at their open cost. With a multiplier of 10, 3 older hands
  // (PositionCost 3000, OpenCost 2700) and 2 of today (OpenCost 2200), holdAvg is 5200 / 50 = 104
  // and openAvg 4900 / 50 = 98.
  s.holdAvg = Average(s.oldHoldCost + s.todayOpenCost, s.qty * m);
  s.openAvg = Average(s.todayOpenCost + s.oldOpenCost, s.qty * m);
  // A long is closed by selling, so its frozen hands are read from ShortFrozen, and a short's from
  // LongFrozen.
  const int32_t frozen = isLong ? in.ShortFrozen : in.LongFrozen;
  if (frozen > 0) {
    if (s.frozen < 0) s.frozen = 0;
    s.frozen += frozen;
    if (!older) s.todayFrozen += frozen;
  }
  s.margin = in.UseMargin;
  if (isLong) {
    StoreLong(s, p);
    // The older and today's records each carry their own part of the frozen hands.
    p.execFrozen += in.StrikeFrozen;
    p.abandonFrozen += in.AbandonFrozen;
  } else {
    StoreShort(s, p);
  }
  p.markProfit = p.longMarkProfit + p.shortMarkProfit;
}

// Takes as much of the time as is there, unlike SfitLocalTime: "09:30" gives 34200, and a part
// that is missing or does not parse counts as 0.
int SfitEnterSeconds(const char (&t)[9]) {
  if (!std::isdigit(static_cast<unsigned char>(t[0]))) return -1;
  int h = 0, m = 0, s = 0;
  const size_t length = FieldLength(t, 9);
  if (length >= 2) ParseDigits(t, 2, &h);
  if (length >= 5) ParseDigits(t + 3, 2, &m);
  if (length >= 8) ParseDigits(t + 6, 2, &s);
  return h * 3600 + m * 60 + s;
}

uint8_t SfitExchState(char status) {
  switch (status) {
    case '0':
    case '1': return 9;
    case '2': return 8;
    case '3': return 4;
    case '5': return 5;
    case '6': return 11;
    default: return 0;
  }
}

bool IsSfitStatusCurrent(int deviation, uint8_t exchangeIndex, bool hasEnterTime, int64_t sinceLogin) {
  if (deviation <= 60) return true;
  return exchangeIndex == 2 && !hasEnterTime && sinceLogin > 180;
}

void AppendSfitStatement(std::string& text, const char (&content)[501], size_t cap) {
  const size_t length = FieldLength(content, sizeof content);
  for (size_t i = 0; i < length && text.size() < cap; ++i) {
    // Without the unsigned cast, where char is signed, the bytes of multi-byte characters from
    // 0x80 up would be below 0x20 and be dropped.
    const auto c = static_cast<unsigned char>(content[i]);
    if (c < 0x20 && c != '\r' && c != '\n' && c != '\t') continue;
    if (c == 0x7F) continue;
    text.push_back(static_cast<char>(c));
  }
}

void ApplySfitFunds(const CThostFtdcTradingAccountField& f, bool equityOverMargin, ST_TradeAccountRec& a) {
  if (std::strncmp(f.CurrencyID, "USD", sizeof f.CurrencyID) == 0) {
    const double usd[11] = {f.PreDeposit,         f.Deposit,           f.Withdraw,       f.Available,
                            f.WithdrawQuota,      f.PreFundMortgageIn, f.PreFundMortgageOut, f.FundMortgageIn,
                            f.FundMortgageOut,    f.FundMortgageAvailable, f.MortgageableFund};
    // The copy goes by position and this checks the size only: the eleven values must stand in the
    // order of foreignFunds.
    static_assert(sizeof usd == sizeof a.foreignFunds);
    std::memcpy(a.foreignFunds, usd, sizeof usd);
    return;
  }
  ST_GwFundsRec r = a.funds;
  r.previousBalance = f.PreBalance;
  r.available = f.Available;
  r.closeProfit = f.CloseProfit;
  r.positionProfit = f.PositionProfit;
  r.margin = f.CurrMargin;
  r.deliveryMargin = f.DeliveryMargin;
  r.frozenMargin = f.FrozenMargin;
  r.deposits = f.Deposit - f.Withdraw;
  r.commission = f.Commission;
  // A balance of 100000, deposits of 5000, position profit 800, close profit -300 and commission
  // 50 give an equity of 105450.
  r.equity = r.deposits + f.PositionProfit + f.PreBalance + f.CloseProfit - f.Commission + f.CashIn;
  // The delivery margin counts in the first ratio only. Without it, an equity of 50000 and a
  // margin of 20000 give 2.5 as equity over margin, and 40 as a percentage the other way.
  const double margin = f.CurrMargin + f.DeliveryMargin;
  if (equityOverMargin) r.riskRatio = margin != 0 ? static_cast<float>(r.equity / margin) : 10.0f;
  else if (r.equity != 0) r.riskRatio = static_cast<float>(f.CurrMargin / r.equity * 100);
  else r.riskRatio = f.CurrMargin >= 2 ? 999.0f : 0.0f;
  a.funds = r;
  const double ctp[2] = {f.FundMortgageIn, f.CashIn};
  std::memcpy(a.ctpFunds, ctp, sizeof ctp);
}

std::string SfitUrlEncode(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Goes byte by byte, so a multi-byte character becomes one %XX for each of its bytes, and a
  // space becomes "%20".
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}
