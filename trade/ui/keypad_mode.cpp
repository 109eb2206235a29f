// The trade panel's keypad mode: the keypad command panel and the quick order bar stand where the
// tabs were, and the entry mode says which of them, or the list, has the keyboard.
#include "res/trade_bar_ids.h"
#include "trade/ui/dlg_order_list.h"
#include "trade/ui/dlg_quick_order.h"
#include "trade/ui/keypad_order_dlg.h"
#include "trade/ui/trade_bar.h"

namespace {

constexpr uint8_t kEntryList = 1;
constexpr uint8_t kEntryKeypad = 2;
constexpr uint8_t kEntryQuickOrder = 3;
constexpr UINT kOneClickControls[] = {IDC_TB_ONECLICK_BUY, IDC_TB_ONECLICK_SELL, IDC_TB_PRICE_MODE, IDC_TB_BUY_SPIN,
                                      IDC_TB_SELL_SPIN,    IDC_TB_LOTS,          IDC_TB_ONECLICK_NAME, IDC_TB_OVER_PRICE};

}  // namespace

// Switching off hides both windows and returns to the list on the funds tab. Switching on ends
// one-click trading, creates the two windows if they are not there yet and shows the keypad panel.
// Each window handle is tested first, as a control may not have been created.
void CTradeBar::SwitchKeypadMode(bool on) {
  m_bKeypadMode = on ? 1 : 0;
  if (!on) {
    for (CWnd* w : {static_cast<CWnd*>(m_pDlgKeypadOrder), static_cast<CWnd*>(m_pDlgQuickOrder)})
      if (w != nullptr && w->GetSafeHwnd() != 0) w->ShowWindow(SW_HIDE);
    if (m_tabList.GetSafeHwnd() != 0) m_tabList.ShowWindow(SW_SHOW);
    m_nEntryMode = kEntryList;
    m_queryList.visible = true;
    g_nTradeTab = -1;
    SelectTab(TRADE_TAB_FUNDS);
    if (m_tabList.GetSafeHwnd() != 0) m_tabList.SetCurSel(TRADE_TAB_FUNDS);
    Relayout();
    return;
  }
  g_bOneClick = 0;
  CheckDlgButton(IDC_TB_ONECLICK, BST_UNCHECKED);
  m_keyOneClick = ST_ContractKey{};
  for (UINT id : kOneClickControls) Show(id, false);
  if (m_tabList.GetSafeHwnd() != 0) m_tabList.ShowWindow(SW_HIDE);
  if (m_pDlgKeypadOrder == nullptr) {
    m_pDlgKeypadOrder = new CDlgKeypadOrder(this, this);
    // A failed Create leaves the pointer null, which the other methods test for, and the next
    // switch to keypad mode tries again.
    if (!m_pDlgKeypadOrder->Create()) {
      delete m_pDlgKeypadOrder;
      m_pDlgKeypadOrder = nullptr;
    }
  }
  if (m_pDlgQuickOrder == nullptr) {
    m_pDlgQuickOrder = new CDlgQuickOrder(this, this);
    if (!m_pDlgQuickOrder->Create()) {
      delete m_pDlgQuickOrder;
      m_pDlgQuickOrder = nullptr;
    } else {
      m_pDlgQuickOrder->ShowWindow(SW_HIDE);
    }
  }
  ShowKeypadPanel();
}

// The entry mode is stored before the layout is redone because PlaceKeypadWindows picks the
// visible window from it. The focus comes last.
void CTradeBar::ShowKeypadPanel() {
  if (!m_bKeypadMode || m_pDlgKeypadOrder == nullptr) return;
  m_nEntryMode = kEntryKeypad;
  m_queryList.visible = false;
  Relayout();
  m_pDlgKeypadOrder->SetFocus();
}

void CTradeBar::StartQuickOrder(int direction) {
  if (!m_bKeypadMode || m_pDlgQuickOrder == nullptr) return;
  m_nEntryMode = kEntryQuickOrder;
  m_queryList.visible = false;
  Relayout();
  // Start returns 0 when the panel has no account; the keypad panel then takes the place back.
  if (m_pDlgQuickOrder->Start(direction, nullptr) == 0) ShowKeypadPanel();
}

// At most one of the two windows is shown, the one whose mode equals m_nEntryMode; in list mode
// both are hidden. The shown one moves to the top-left corner of the query list's area and keeps
// its own size.
void CTradeBar::PlaceKeypadWindows() {
  if (!m_bKeypadMode) return;
  const struct {
    CWnd* wnd;
    uint8_t mode;
  } windows[] = {{m_pDlgKeypadOrder, kEntryKeypad}, {m_pDlgQuickOrder, kEntryQuickOrder}};
  for (const auto& w : windows) {
    if (w.wnd == nullptr || w.wnd->GetSafeHwnd() == 0) continue;
    const bool shown = m_nEntryMode == w.mode;
    if (shown) {
      CRect r;
      w.wnd->GetWindowRect(&r);
      w.wnd->MoveWindow(m_layout.queryList.left, m_layout.queryList.top, r.Width(), r.Height());
    }
    w.wnd->ShowWindow(shown ? SW_SHOW : SW_HIDE);
  }
}

// The members are cleared before the windows are destroyed, so a handler that runs during
// DestroyWindow, such as OnQuickOrderRefresh, finds null and not a half-destroyed dialog.
void CTradeBar::DestroyKeypadWindows() {
  CDlgKeypadOrder* keypad = m_pDlgKeypadOrder;
  CDlgQuickOrder* quick = m_pDlgQuickOrder;
  m_pDlgKeypadOrder = nullptr;
  m_pDlgQuickOrder = nullptr;
  for (CDialog* dlg : {static_cast<CDialog*>(keypad), static_cast<CDialog*>(quick)}) {
    if (dlg == nullptr) continue;
    if (dlg->GetSafeHwnd() != 0) dlg->DestroyWindow();
    delete dlg;
  }
}

// The pointer must be the CTradeBar itself, since it is cast back unchecked. Quotes are passed on
// only while the quick order bar is the active entry.
void CTradeBar::OnQuickOrderRefresh(void* p) {
  auto* bar = static_cast<CTradeBar*>(p);
  if (bar->m_nEntryMode == kEntryQuickOrder && bar->m_pDlgQuickOrder != nullptr) bar->m_pDlgQuickOrder->ShowQuote();
}
