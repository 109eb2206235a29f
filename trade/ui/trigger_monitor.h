// The day's trigger log of the conditional and arbitrage monitors and the lines they write to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/afx/cstring.h"

// The trade folder, the trading day as YYYYMMDD and "Cf.txt"; empty before a day's files load.
extern CString g_strCfLogPath;

// The longest monitor line with its NUL.
constexpr size_t CF_LOG_LINE_SIZE = 200;

// A monitor line into out (size bytes): the text, the record index, its condition flags, trailing distance,
// stop-loss, take-profit, trailing level and last price, with the reason when it fired (reason < 0:
// none); cut to the buffer.
void FormatMonitorLine(char* out, size_t size, const char* what, int index, unsigned conditions,
                       double distance, double stopLoss, double takeProfit, double level, double last, int reason);

// The records a monitor visits: those not yet cancelled or completed (state below 64). They are
// found again when the array moves or changes its size, or after MarkStale (a record changed by
// hand, a cancelled one restored, another day loaded); a record that finishes leaves the list in
// the first pass that reads it. A record that decided nothing keeps the contracts and quote words
// it was decided at: while those words stand, the next pass skips it without reading the record.
// Outside the monitor's own firing, a waiting record moves only to a state from which it never
// waits again (a close sent by hand, a cancel, an end) or by a change that marks the list stale,
// so a record skipped while its words stand would have decided nothing at its new state either.
class CMonitorWatch {
 public:
  struct Entry {
    int32_t index;
    bool decided;          // contracts and seen hold a decision that fired nothing
    int16_t contracts[2];  // the futures code-table rows it read: a trigger's, a spread's two legs
    int32_t seen[4];       // the words the decision read: a trigger's last, a spread's bids and asks
  };
  template <class Record>
  void Refresh(const Record* records, int count) {
    if (!m_bStale && records == m_pData && count == m_nSize) return;
    m_entries.clear();
    for (int i = 0; i < count; ++i)
      if (records[i].state < 64) m_entries.push_back({i, false, {-1, -1}, {}});
    m_pData = records;
    m_nSize = count;
    m_bStale = false;
  }
  void MarkStale() { m_bStale = true; }
  // The pass walks At(0 .. Count()) and keeps those it calls Keep for, in order.
  size_t Count() const { return m_entries.size(); }
  Entry& At(size_t i) { return m_entries[i]; }
  // Moves entry from to at (at <= from); one kept where it stands is not copied onto itself: a copy
  // whose halves overlap would wait on its own store.
  Entry& Keep(size_t at, size_t from) {
    if (at != from) m_entries[at] = m_entries[from];
    return m_entries[at];
  }
  void Trim(size_t kept) { m_entries.resize(kept); }

 private:
  std::vector<Entry> m_entries;
  const void* m_pData = nullptr;
  int m_nSize = -1;
  bool m_bStale = true;
};
