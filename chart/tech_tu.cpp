#include "chart/tech_tu.h"

#include <algorithm>

#include "core/common_utils.h"

int32_t CTechTu::BarDateCode(int bar) const {
  if (m_pBars == nullptr || bar < 0 || bar >= m_nBarCount) return 0;
  return CTimeToIntDate(CTime(m_pBars[bar].time), false);
}

ST_ExRightsMark* CTechTu::FindExRightsItem(int bar) {
  const int32_t date = BarDateCode(bar);
  if (date == 0) return nullptr;
  auto it = std::find_if(m_exRights.begin(), m_exRights.end(), [date](const ST_ExRightsMark& m) { return m.date == date; });
  return it == m_exRights.end() ? nullptr : &*it;
}

bool CTechTu::FindInfoItem(int bar) const {
  const int32_t date = BarDateCode(bar);
  return date != 0 && std::binary_search(m_infoDates.begin(), m_infoDates.end(), date);
}
