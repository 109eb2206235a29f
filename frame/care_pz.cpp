// The frame's side of the followed varieties: their layout over the code tables, the push
// subscription, and the edits of the followed-varieties dialog.
#include <cstring>
#include <string>
#include <vector>

#include "core/care_pz.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/push_subscription.h"
#include "core/quote_store.h"
#include "platform/afx/cstring.h"
#include "frame/care_pz_edits.h"
#include "frame/main_frame.h"

namespace {

bool IsEmptyKey(const ST_ContractKey& key) { return key.market == 0; }

// Market byte and code: what tells one followed contract from another.
bool SameContract(const ST_ContractKey& a, const ST_ContractKey& b) { return std::memcmp(&a, &b, 7) == 0; }

}  // namespace

// Every slot of the kind is laid out, so that none keeps an index into a table rebuilt under it.
BOOL CMainFrame::LayoutCarePz(bool stocks) {
  BOOL all = TRUE;
  for (ST_CarePz& s : g_carePz) {
    if (IsEmptyKey(s.key) || IsQhMarket(s.key.market) == stocks) continue;
    if (!LayoutCarePzSlot(&s)) all = FALSE;
  }
  return all;
}

void CMainFrame::RefreshCarePzPanes() {
  if (!IsWindow(m_wndStatusBar.GetSafeHwnd())) return;
  for (int i = 0; i < CARE_PZ_SLOTS; ++i) m_wndStatusBar.BuildCarePzText(ID_PANE_CARE_PZ_FIRST + static_cast<UINT>(i), TRUE);
}

void CMainFrame::SendPushSubscription(int mode) {
  if (mode == 1) RebuildSubscriptions();
  uint8_t mask = 0;
  std::vector<ST_WireKey> keys;
  if (mode != 2) {
    for (int i = 0; i < CARE_PZ_SLOTS; ++i) {
      ST_CarePz& s = g_carePz[i];
      if (IsQhMarket(s.key.market)) {
        ResolveRelativeContract(&s.key);
        FindCodeRec(&s.key, false);
      }
      if (IsEmptyKey(s.key) || std::memcmp(s.key.code, g_initCarePzKeys[i].code, sizeof s.key.code) == 0) continue;
      mask |= static_cast<uint8_t>(1 << i);
      keys.push_back(MakeWireKey(s.key));
    }
  }
  if (mode == 1) {
    LayoutCarePz(true);
    LayoutCarePz(false);
  }
  if (mode != 2) RefreshCarePzPanes();
  int listCount = 0;
  std::vector<ST_WireKey> list = SubscriptionWireKeys(&listCount);
  if (listCount > static_cast<int>(SUBSCRIBE_LIST_MAX))
    WriteLog(("The push subscription names the first 252 of " + std::to_string(listCount) + " listed contracts").c_str());
  keys.insert(keys.end(), list.begin(), list.end());
  if (keys.empty()) return;
  std::vector<uint8_t> request = MakeSubscribeRequest(mask, listCount, keys);
  m_session.SendViewRequest(request.data(), static_cast<int32_t>(request.size()), nullptr);
}

// The request names only the slots whose contract changed; a changed name needs no request.
void CMainFrame::ApplyCarePzEdits() {
  auto* source = dynamic_cast<CCarePzEditSource*>(m_pModeless[MODELESS_CARE_PZ]);
  if (source == nullptr) return;
  uint8_t mask = 0;
  std::vector<ST_WireKey> keys;
  bool stockChanged = false, futuresChanged = false;
  for (int i = 0; i < CARE_PZ_SLOTS; ++i) {
    ST_CarePzEdit edit = source->GetCarePzEdit(i);
    ResolveRelativeContract(&edit.key);
    ST_CarePz& s = g_carePz[i];
    if (!SameContract(edit.key, s.key)) {
      s = ST_CarePz{};
      s.nIndex = -1;
      s.key = edit.key;
      (IsQhMarket(edit.key.market) ? futuresChanged : stockChanged) = true;
      // An emptied slot is followed no more; the server is told only of contracts.
      if (!IsEmptyKey(edit.key)) {
        mask |= static_cast<uint8_t>(1 << i);
        keys.push_back(MakeWireKey(edit.key));
      }
    }
    edit.name[CARE_PZ_NAME_LEN] = '\0';
    edit.name[GbkSafeLength(edit.name, CARE_PZ_NAME_LEN)] = '\0';
    if (std::strcmp(edit.name, s.szName) != 0) std::memcpy(s.szName, edit.name, sizeof s.szName);
  }
  if (stockChanged) LayoutCarePz(true);
  if (futuresChanged) LayoutCarePz(false);
  RefreshCarePzPanes();
  if (keys.empty()) return;
  int listCount = 0;
  SubscriptionWireKeys(&listCount);
  std::vector<uint8_t> request = MakeSubscribeRequest(mask, listCount, keys);
  m_session.SendViewRequest(request.data(), static_cast<int32_t>(request.size()), nullptr);
}
