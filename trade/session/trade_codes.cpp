/*
 * Turns status and step codes into list texts and ranks, without any changing state of its own.
 * Order statuses go through one table, which gives text, rank and finality together; conditional
 * records get their text put together from step, mode, reason and condition flags.
 */
#include "trade/session/trade_codes.h"

namespace {

struct WtStatusEntry {
  char code;
  const char* text;
  int rank;
};

// Ranks grow along an order's course: with part filled (30) stored, a report of queued (25) ranks
// lower and is stale. An entry given WT_RANK_FINAL is final for IsFinalWtStatus too.
constexpr WtStatusEntry kWtStatus[] = {
    {WT_ST_UNSENT, "未发送", 0},
    {WT_ST_PARKED, "等待开盘", 6},
    {WT_ST_SENT, "已经发送", 7},
    {WT_ST_WAIT_REPORT, "等待报入", 9},
    {WT_ST_REPORTING, "正在申报", 10},
    {WT_ST_UNCONFIRMED, "未确认", 13},
    {WT_ST_REPORT_UNKNOWN, "报入未知", 20},
    {WT_ST_QUEUED, "在队列中", 25},
    {WT_ST_PART_FILLED, "部分成交", 30},
    {WT_ST_CANCEL_SENT, "等待撤除", 35},
    {WT_ST_REFUSED_LOCALLY, "错单未报", WT_RANK_FINAL},
    {WT_ST_ERROR, "错误单!", WT_RANK_FINAL},
    {WT_ST_PART_CANCELLED, "部成部撤", WT_RANK_FINAL},
    {WT_ST_FILLED, "全部成交", WT_RANK_FINAL},
    {WT_ST_CANCELLED, "已经撤消", WT_RANK_FINAL},
    {WT_ST_CANCELLED_UNREPORTED, "撤待报单", WT_RANK_FINAL},
    {WT_ST_SYSTEM_CANCELLED, "系统撤销", WT_RANK_FINAL},
    {WT_ST_EXCHANGE_REFUSED, "场内拒绝", WT_RANK_FINAL},
};

const WtStatusEntry* FindWtStatus(char status) {
  for (const WtStatusEntry& e : kWtStatus) {
    if (e.code == status) return &e;
  }
  return nullptr;
}

// The exit word of a reason: trailing stop, take-profit, otherwise stop-loss.
const char* ExitWord(uint8_t reason) {
  if (reason == TRIG_REASON_TRAILING) return "追止";
  if (reason == TRIG_REASON_TAKE_PROFIT) return "止盈";
  return "止损";
}

}  // namespace

const char* WtStatusText(char status) {
  const WtStatusEntry* e = FindWtStatus(status);
  return e ? e->text : "未知";
}

int WtStatusRank(char status) {
  const WtStatusEntry* e = FindWtStatus(status);
  // An unlisted code ranks like an unsent order, so it never counts as final.
  return e ? e->rank : 0;
}

const char* WtOrderStatusText(char status, char cancelStatus) {
  if (cancelStatus == WT_CANCEL_HELD && !IsFinalWtStatus(status)) return "待开盘撤";
  return WtStatusText(status);
}

std::string TrigStateText(uint8_t state, uint8_t mode, uint8_t reason, uint8_t conditions) {
  // Tested before the state, so a roll shows neither its step nor a finished suffix.
  if (mode == TRIG_MODE_ROLL) return "移仓";
  std::string text;
  switch (state & TRIG_ST_STEP_MASK) {
    case TRIG_ST_WAITING:
    case 1:
      text = "触发监测";
      break;
    case TRIG_ST_ENTRY_SENT:
      text = "触发发送";
      break;
    case TRIG_ST_ENTRY_ACKED:
      text = "触发报入";
      break;
    case TRIG_ST_ENTRY_FILLED:
      // Conditions 0x0A, stop-loss with price, share 0x02 with TRIG_EXITS and read as monitoring;
      // 0x08, price alone, has no exit to watch.
      text = (conditions & TRIG_EXITS) ? "盈损监测" : "触发成交";
      break;
    case TRIG_ST_EXIT_SENT:
      text = std::string(ExitWord(reason)) + "发送";
      break;
    case TRIG_ST_EXIT_ACKED:
      text = std::string(ExitWord(reason)) + "报入";
      break;
    case TRIG_ST_EXIT_FILLED:
    case TRIG_ST_POSITION_EXIT_FIRED:
      text = ExitWord(reason);
      break;
    case TRIG_ST_MANUAL_SENT:
      text = "手平发送";
      break;
    case TRIG_ST_MANUAL_ACKED:
      text = "手平报入";
      break;
    case TRIG_ST_MANUAL_FILLED:
      text = "手动平仓";
      break;
    default:
      text = "未知";
      break;
  }
  if (state & TRIG_ST_CANCELLED) text += " 撤单";
  // The finish bits lie outside the step mask: 0x84 takes the text of step 4 above and gets its
  // suffix here.
  if (state & TRIG_ST_COMPLETED) text += " 成交";
  return text;
}
