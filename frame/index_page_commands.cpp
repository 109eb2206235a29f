// The index-page commands of 沪深大盘: each opens its page type on the index that type names.
#include <cstring>

#include "core/code_tables.h"
#include "core/page_types.h"
#include "frame/main_frame.h"
#include "res/index_page_ids.h"

namespace {

// Searches the command table; 0 stands for an id that is not in it, and OnIndexPage then leaves
// the current page alone.
uint16_t PageTypeOf(UINT id) {
  for (const ST_IndexPageCommand& c : kIndexPageCommands)
    if (c.id == id) return c.pageType;
  return 0;
}

}  // namespace

void CMainFrame::OnIndexPage(UINT nID) {
  const uint16_t type = PageTypeOf(nID);
  if (type == 0) return;
  m_curPage.type = type;
  const ST_CodeRec* index = GetIndexCodeRec(type);
  if (index == nullptr) return;
  m_curPage.key.market = index->market;
  std::memcpy(m_curPage.key.code, index->code, sizeof m_curPage.key.code);
  // This path has no position in the code table to give, so it stores -1. OnSh50Page searches the
  // table and stores the position it found.
  m_curPage.key.index = -1;
  GoToPage(nullptr);
}

void CMainFrame::OnSh50Page() {
  const int index = FindZqCodeIndex("上证50  ", 0x10, ZQ_MATCH_NAME);
  // Tested against the table's size before it serves as a subscript below.
  if (index < 0 || index >= g_nZqCodes) return;
  m_curPage.type = 17;
  m_curPage.key.market = 0x10;
  std::memcpy(m_curPage.key.code, g_pZqCodes[index].code, sizeof m_curPage.key.code);
  m_curPage.key.index = static_cast<int16_t>(index);
  GoToPage(nullptr);
}
