// What the option commands' answers do to the records: exercise returns and self-close lists.
#include <cstdio>

#include "core/messages.h"
#include "platform/ctp/ctp_wire.h"
#include "trade/session/sfit_book.h"
#include "trade/session/trade_codes.h"

// True means a record was appended or its result changed. An unknown account, an unmapped
// contract, a repeated result or a full store gives false, with no notice text and no list
// refresh.
bool SfitBook::SfitRtnExecOrder(uint8_t broker, const char* userId, const CThostFtdcExecOrderField& in) {
  ST_AccountKey key{};
  if (!AccountKeyOf(broker, userId, &key)) return false;
  const std::string instrument = ctp::FieldText(in.InstrumentID);
  SfitContract c{};
  char exchange = 0;
  if (!MapContract(in.ExchangeID, instrument.c_str(), "SfitRtnExecOrder", &c, &exchange)) return false;
  const ST_ExecOrder report = NewSfitExecOrder(in, c.key, key, true, static_cast<int32_t>(Now()));
  // Copied under the lock, so the text below can be built after release without touching an array
  // that other threads may change.
  ST_ExecOrder shown;
  {
    CSingleLock lock(&store_->m_mutexExec, TRUE);
    const int at = store_->FindCtpExecOrder(key.id, report.execRef, report.frontId, report.sessionId);
    if (at >= 0) {
      ST_ExecOrder& e = store_->m_arrExecOrder[at];
      const char before = e.result;
      e.result = report.result;
      e.localNo = report.localNo;
      e.sysNo = report.sysNo;
      e.insertTime = report.insertTime;
      // The first nonzero cancel time stays; later returns cannot overwrite it.
      if (e.cancelTime == 0) e.cancelTime = report.cancelTime;
      e.flags = report.flags;
      e.qty = report.qty;
      // Compared only after the fields are stored: a second return with the same result but a new
      // sysNo still updates the record, then ends silently.
      if (before == report.result) return false;
      shown = e;
    } else {
      // The limit stops only new records, since known ones were matched above. The flag keeps a
      // run of refused returns from repeating the alert.
      if (store_->m_arrExecOrder.GetSize() >= EXEC_RECORDS_MAX) {
        if (!execFullTold_) Message("执行宣告记录已满, 新的执行宣告通知不再记录", SFIT_MSG_ALERT);
        execFullTold_ = true;
        return false;
      }
      store_->AddExecOrder(report);
      shown = report;
    }
  }
  char text[200];
  std::snprintf(text, sizeof text, "执行宣告通知: %s %s %d手 %s %s", shown.instrument,
                (shown.flags & WT_HEDGE) ? "保值" : "投机", shown.qty, (shown.flags & EXEC_ABANDON) ? "放弃" : "执行",
                ExecResultMessage(shown.result));
  Message(text, SFIT_MSG_PLAIN);
  Notify(TN_REFRESH_LIST + 1, 0);
  return true;
}

void SfitBook::SfitRspQryOptionSelfClose(uint8_t broker, const char* userId, const CThostFtdcOptionSelfCloseField* r,
                                         int counter) {
  ST_AccountKey key{};
  if (!AccountKeyOf(broker, userId, &key)) return;
  // Clearing comes before the null check, so an answer with counter 0 and no record leaves an
  // empty list instead of the previous one.
  if (counter == 0) {
    std::lock_guard lock(selfCloseMutex_);
    selfCloses_[key.id].clear();
  }
  if (r == nullptr) return;
  const std::string instrument = ctp::FieldText(r->InstrumentID);
  SfitContract c{};
  char exchange = 0;
  if (!MapContract(r->ExchangeID, instrument.c_str(), "SfitRspQryOptionSelfClose", &c, &exchange)) return;
  std::lock_guard lock(selfCloseMutex_);
  std::vector<ST_SelfCloseRec>& list = selfCloses_[key.id];
  // Records past the limit are dropped without a message.
  if (static_cast<int>(list.size()) < SELF_CLOSE_RECORDS_MAX) list.push_back(NewSfitSelfClose(*r, c.key, key));
}

void SfitBook::OnSfitOptionMessage(uint8_t, const char*, const std::string& text, bool alert) {
  Message(text, alert ? SFIT_MSG_ALERT : SFIT_MSG_PLAIN);
}

std::vector<ST_SelfCloseRec> SfitBook::SelfCloses(uint16_t accountId) const {
  std::lock_guard lock(selfCloseMutex_);
  // A lookup by find adds no entry for an account without answers; it gets an empty list.
  const auto found = selfCloses_.find(accountId);
  return found == selfCloses_.end() ? std::vector<ST_SelfCloseRec>() : found->second;
}
