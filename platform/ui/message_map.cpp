/*
 * Routes messages and commands to handlers by walking static tables from the most derived class
 * towards its bases. The virtual GetMessageMap picks the first table, each table names its base's
 * through pfnGetBaseMap, and CCmdTarget's empty table ends the chain with null. The first matching
 * entry wins, so a derived handler hides a base one.
 */
#include "platform/ui/message_map.h"

void CCmdUI::Enable(BOOL bOn) {
  m_bEnabled = bOn;
  // Set even when bOn equals the old value: it records that Enable was called.
  m_bEnableChanged = true;
}

void CCmdUI::SetCheck(int nCheck) { m_nCheck = nCheck; }

void CCmdUI::SetText(LPCSTR lpszText) { m_strText = lpszText ? lpszText : ""; }

bool CCmdUI::DoUpdate(CCmdTarget* target) {
  return target != nullptr && target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
}

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT nID, UINT nCode, CCmdUI* pCmdUI) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      // A query matches like a plain command, then returns before the handler would run.
      UINT code = nCode == CN_QUERY_HANDLER ? CN_COMMAND : nCode;
      if (e->nMessage != WM_COMMAND || e->pRegMessage || e->nCode != code) continue;
      if (nID < e->nID || nID > e->nLastID) continue;
      if (nCode == CN_QUERY_HANDLER) return TRUE;
      e->pfn(this, AFX_MSGCALL{WM_COMMAND, 0, 0, nID, pCmdUI});
      return TRUE;
    }
  }
  return FALSE;
}

bool CCmdTarget::DispatchMapMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      // A registered number still 0 matches nothing.
      bool match = e->pRegMessage ? (*e->pRegMessage != 0 && *e->pRegMessage == message)
                                  : (e->nMessage == message && message != WM_COMMAND);
      if (!match) continue;
      *pResult = e->pfn(this, AFX_MSGCALL{message, wParam, lParam, 0, nullptr});
      return true;
    }
  }
  return false;
}
