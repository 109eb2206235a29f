/*
 * Watches contracts for an upper and a lower price and keeps their list in a file. Each check
 * looks up the live quote of the records that have a bound, compares its last price and hands a
 * filled hit to the caller's callback. The state bits in a record carry over from check to check
 * and remember which bounds were reported.
 */
#include "core/price_alerts.h"

#include <cstring>
#include <ctime>

#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "core/input_log.h"
#include "core/quote_store.h"
#include "platform/afx/atomic_file.h"

std::vector<ST_PredictAlert> g_predictAlerts;
// SavePredictAlerts writes nothing while this is 0, so code that edits the list has to set it.
uint8_t g_bAlertsChanged = 0;

namespace {

int MinuteOfDay(int32_t seconds) {
  time_t t = seconds;
  tm local{};
  localtime_r(&t, &local);
  return local.tm_hour * 60 + local.tm_min;
}

// The live quote of a found record, with its price unit; false when it has no quote or no data yet.
bool QuoteOf(ST_ContractKey* key, const ST_CodeRec* rec, ST_AlertHit* hit, int32_t* timeWord) {
  int index = GetCodeRecIndex(rec);
  if (index < 0) return false;
  if (IsQhMarket(key->market)) {
    if (g_pQhHq == nullptr || index >= g_nQhCodes) return false;
    const ST_QhHq& q = g_pQhHq[index];
    if (q.stamp == 0) return false;
    hit->codeId = CODE_ID_QH | index;
    hit->divisor = GetQhPriceUnit(index, &hit->decimals);
    hit->last = q.Word(HQ_WORD_LAST);
    hit->volume = q.Word(HQ_WORD_VOLUME);
    *timeWord = q.Word(HQ_WORD_TIME);
    return true;
  }
  // One index runs through both stock tables, so the bound is the sum of their counts.
  if (g_pZqHq == nullptr || index >= g_nZqHqSh + g_nZqHqSz) return false;
  const ST_ZqHq& q = g_pZqHq[index];
  if (q.stamp == 0) return false;
  hit->codeId = CODE_ID_ZQ | index;
  hit->divisor = GetZqPriceUnit(key->market);
  hit->decimals = static_cast<int16_t>(GetZqDecimals(key));
  hit->last = q.Word(HQ_WORD_LAST);
  hit->volume = q.Word(HQ_WORD_VOLUME);
  *timeWord = q.Word(HQ_WORD_TIME);
  return true;
}

// The row's time: futures stamp their quotes in seconds, stocks with a trading-minute index.
int HitMinute(uint8_t market, int32_t timeWord) {
  return IsQhMarket(market) ? MinuteOfDay(timeWord) : MinuteIndexToTime(market, timeWord);
}

}  // namespace

void CheckAlertRecords(std::vector<ST_PredictAlert>& alerts, AlertHitFn onHit, void* context) {
  if (!g_bPredictAlertOn) return;
  for (ST_PredictAlert& a : alerts) {
    if (a.upper == 0 && a.lower == 0) continue;
    const ST_CodeRec* rec = FindCodeRec(&a.key, false);
    if (rec == nullptr) continue;
    ST_AlertHit hit{};
    int32_t timeWord = 0;
    if (!QuoteOf(&a.key, rec, &hit, &timeWord)) continue;
    bool upper = false, lower = false;
    // With upper at 5000, a last price of 4990 arms the bound, 5000 reports, 5010 stays silent and
    // 4999 arms it again.
    if (a.upper != 0) {
      if (hit.last < a.upper) {
        a.state &= ~ALERT_UPPER_REPORTED;
      } else if ((a.state & ALERT_UPPER_REPORTED) == 0) {
        a.state |= ALERT_UPPER_REPORTED;
        upper = true;
      }
    }
    if (a.lower != 0) {
      if (hit.last > a.lower) {
        a.state &= ~ALERT_LOWER_REPORTED;
      } else if ((a.state & ALERT_LOWER_REPORTED) == 0) {
        a.state |= ALERT_LOWER_REPORTED;
        lower = true;
      }
    }
    if (!upper && !lower) continue;
    hit.rec = rec;
    hit.minuteOfDay = HitMinute(a.key.market, timeWord);
    if (upper) {
      hit.kind = ALERT_KIND_UPPER;
      // The callback must not add or remove alerts, because the loop is still running over the
      // list; hit is a local and has to be copied to be kept.
      onHit(context, hit);
    }
    if (lower) {
      hit.kind = ALERT_KIND_LOWER;
      onHit(context, hit);
    }
  }
}

void LoadPredictAlerts(const std::string& path) {
  // Cleared before the read, so an unreadable file leaves an empty list.
  g_predictAlerts.clear();
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return;
  // Rounded down to whole records: 50 bytes hold two of 22, with 6 left over.
  size_t count = bytes.size() / sizeof(ST_PredictAlert);
  if (count > PREDICT_ALERTS_MAX) {
    LogBadInput("PredictAlert.dat", "more alerts than the list holds; the rest are dropped", bytes.size());
    count = PREDICT_ALERTS_MAX;
  } else if (bytes.size() % sizeof(ST_PredictAlert) != 0) {
    LogBadInput("PredictAlert.dat", "a trailing partial record is ignored", bytes.size());
  }
  g_predictAlerts.resize(count);
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(&g_predictAlerts[i], bytes.data() + i * sizeof(ST_PredictAlert), sizeof(ST_PredictAlert));
    // A bound that is already reached therefore reports again at the first check that finds a
    // quote.
    g_predictAlerts[i].state = 0;
  }
}

bool SavePredictAlerts(const std::string& path) {
  if (!g_bAlertsChanged) return true;
  // The states are cleared in a copy, because clearing the live ones would make reached bounds
  // report a second time.
  std::vector<ST_PredictAlert> stored = g_predictAlerts;
  if (stored.size() > PREDICT_ALERTS_MAX) stored.resize(PREDICT_ALERTS_MAX);
  for (ST_PredictAlert& a : stored) a.state = 0;
  return WriteFileAtomic(path, stored.data(), stored.size() * sizeof(ST_PredictAlert));
}
