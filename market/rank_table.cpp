/*
 * A panel is built as three columns over a fixed number of rows, and each accepted reply replaces
 * its stocks. A reply counts only when its kind is the panel's and its tag is the view's latest.
 * Setup has to run before replies arrive, since they are measured with its font and cut to its row
 * count.
 */
#include "market/rank_table.h"

#include <algorithm>
#include <cstring>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/sys_control.h"
#include "market/ranking_wire.h"
#include "pages/base_page_view.h"
#include "pages/measure_dc_p.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"

namespace {

constexpr uint16_t kPanelStyle = 0x3F00;
constexpr int kPanelFont = 18;
constexpr int kFieldLast = 7;
constexpr int kKindVolumeRatio = 128;
constexpr int kKindAmount = 256;
constexpr int kMaxPanelRows = 32;

}  // namespace

// Kinds can share a field: 16 and 32 both show field 47, and the four change lists show 43.
int RankPanelField(int kind) {
  switch (kind) {
    case 1: case 2: case 4: case 8: return 43;
    case 16: case 32: return 47;
    case 64: return 53;
    case kKindVolumeRatio: return 49;
    case kKindAmount: return 9;
    default: return 0;
  }
}

CRankTable::CRankTable(int kind, const RECT& position) : CDrawTable(position), m_nKind(kind) {
  m_wStyle |= kPanelStyle;
  m_nGroups = 1;
  m_bHighlight = 1;
}

void CRankTable::Setup(CBasePageView* view, int rows) {
  m_hFont = GetSchemeFont(kPanelFont);
  CTableLineArray cols, lines;
  auto* name = new ST_TableLine;
  name->InitTitled(0, "", 0x8300, 1, 22, 49);
  cols.Add(name);
  auto* last = new ST_TableLine;
  last->InitField(kFieldLast, 49, 0, "", 0x4614, 2, -1);
  cols.Add(last);
  auto* figure = new ST_TableLine;
  figure->InitField(RankPanelField(m_nKind), 49, 0, "", m_nKind == kKindAmount ? 0x0628 : 0x8628, 2,
                    m_nKind == kKindAmount || m_nKind == kKindVolumeRatio ? 20 : -1);
  cols.Add(figure);
  auto* line = new ST_TableLine;
  line->InitTitled(0, "", 0x0400, 2, -1, 49);
  lines.Add(line);
  ST_TableSetup s{0, 3, std::max(rows, 1), 1, m_hFont, 6, 1, 1, 6, &cols, &lines, view};
  CDrawTable::Setup(&s);
}

void CRankTable::OnCommData(const ST_CommEvent* event, CBasePageView* view) {
  if (event == nullptr || view == nullptr || event->nKind != COMM_DATA || event->nState != COMM_STATE_COMPLETE ||
      event->pData == nullptr || event->nTotal <= 0)
    return;
  const size_t size = static_cast<size_t>(event->nTotal);
  int32_t kind = 0;
  int n = 0;
  // The entry count is capped by the table's rows and by the size of found, whichever is smaller.
  if (!ReadRankPanelHead(event->pData, size, std::min(m_nRowsPerGroup, kMaxPanelRows), &kind, &n) || kind != m_nKind ||
      LoadLE<int16_t>(event->pData + 8) != view->m_nReqTag)
    return;
  ST_ContractKey found[kMaxPanelRows];
  int used = 0;
  // A refused entry does not advance used, so the next one overwrites its slot. Of six entries
  // with the third refused, the fourth lands in slot 2 and used ends at 5.
  for (int i = 0; i < n && used < kMaxPanelRows; ++i)
    if (RankEntryKey(event->pData, PANEL_REPLY_HEAD, PANEL_REPLY_ENTRY, i, &found[used])) ++used;
  MeasureDC dc(view, m_hFont);
  if (m_pKeys == nullptr || m_nKeys != used) {
    SetContractKeys(found, used, dc.Get());
  } else {
    std::memcpy(m_pKeys, found, sizeof(ST_ContractKey) * static_cast<size_t>(used));
    // The same number of keys is overwritten in place; zeroing the stamps keeps those of the
    // former stocks from staying with the new ones.
    for (int i = 0; i < m_rowStamps.GetSize(); ++i) m_rowStamps[i] = 0;
  }
  m_nRowsUsed = std::min(used, m_nRowsPerGroup);
  for (int row = 0; row < m_nRowsUsed; ++row) {
    ST_ContractKey key = m_pKeys[row];
    const ST_CodeRec* rec = FindCodeRec(&key, true);
    // Stays empty for a stock missing from the code table, which clears the name the row showed
    // before.
    char name[sizeof rec->name + 1] = {};
    if (rec != nullptr) CopyTrimRight(name, rec->name, static_cast<int>(sizeof rec->name));
    CString shown;
    GetCellText(0, row, &shown);
    // Only a changed name is written, so a refresh with the same stocks leaves the cells alone.
    if (shown != name) SetCellText(0, row, name, dc.Get(), 0);
  }
  Refresh(view);
  Resize(&m_rcLayout);
  Invalidate(view);
}

const ST_ContractKey* CRankTable::GetSelectedKey() const {
  // A shorter reply can leave the selection on a line that no longer holds a stock, hence the
  // checks against both the keys and the rows in use.
  if (m_nSelRow < 0 || m_nSelCol < 0 || m_nSelRow >= m_nKeys || m_nSelRow >= m_nRowsUsed) return nullptr;
  return &m_pKeys[m_nSelRow];
}
