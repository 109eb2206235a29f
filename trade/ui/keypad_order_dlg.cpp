/*
 * Forwards keys and button clicks to the trade bar, mostly as posted messages, so the command runs
 * after the panel's own handler has returned. Keys are caught in PreTranslateMessage before the
 * dialog manager can use Tab, Escape or Enter for itself. The login button is the exception and
 * calls the bar's login object directly.
 */
#include "trade/ui/keypad_order_dlg.h"

#include "core/messages.h"
#include "res/trade_bar_ids.h"
#include "res/trade_small_ids.h"
#include "trade/ui/trade_bar.h"

namespace {

constexpr UINT kButtonToKey = 1360;  // button 1409 is '1' ... 1416 is '8'
constexpr uint8_t kEntryKeypad = 2;

bool IsPanelKey(WPARAM vk) {
  return (vk >= '0' && vk <= '9') || (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) || vk == VK_TAB || vk == VK_ESCAPE;
}

bool IsSwallowedKey(WPARAM vk) {
  return vk == VK_MULTIPLY || vk == VK_ADD || vk == VK_SUBTRACT || vk == VK_DECIMAL || vk == VK_DIVIDE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgKeypadOrder, CDialog)
ON_COMMAND_RANGE(IDC_KEYPAD_BUY, IDC_KEYPAD_FUNDS, OnQueryButton)
ON_BN_CLICKED(IDC_KEYPAD_LOGOUT, OnLogout)
ON_BN_CLICKED(IDC_KEYPAD_LOGIN, OnLogin)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CDlgKeypadOrder::CDlgKeypadOrder(CTradeBar* bar, CWnd* pParent) : CDialog(IDD_KEYPAD_ORDER, pParent), m_pBar(bar) {}

BOOL CDlgKeypadOrder::Create() { return CDialog::Create(IDD_KEYPAD_ORDER, m_pParentWnd); }

BOOL CDlgKeypadOrder::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_KEYUP) return CDialog::PreTranslateMessage(pMsg);
  const bool down = pMsg->message == WM_KEYDOWN;
  if (IsPanelKey(pMsg->wParam)) {
    // Only the press is posted, yet the release is swallowed too. The key code goes out unchanged,
    // so the numeric pad's 1 arrives as VK_NUMPAD1 and not as '1'.
    if (down && m_pBar != nullptr) m_pBar->PostMessage(UM_TRADE_KEY, pMsg->wParam, 0);
    return TRUE;
  }
  if (pMsg->wParam == VK_RETURN) {
    CWnd* focus = CWnd::GetFocus();
    // Focus outside this dialog's direct children gives id 0, which lies outside the command
    // range, so Enter then does nothing.
    const UINT id = focus != nullptr && focus->GetParent() == this ? static_cast<UINT>(focus->GetDlgCtrlID()) : 0;
    if (down && id >= IDC_KEYPAD_CMD_FIRST && id <= IDC_KEYPAD_CMD_LAST) SendMessage(WM_COMMAND, id, 0);
    return TRUE;
  }
  if (IsSwallowedKey(pMsg->wParam)) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

void CDlgKeypadOrder::OnQueryButton(UINT nID) {
  if (m_pBar != nullptr) m_pBar->PostMessage(UM_TRADE_KEY, nID - kButtonToKey, 0);
}

void CDlgKeypadOrder::OnLogout() {
  if (m_pBar != nullptr) m_pBar->PostMessage(WM_COMMAND, ID_TRADE_LOGOUT, 0);
}

void CDlgKeypadOrder::OnLogin() {
  if (m_pBar != nullptr) m_pBar->Login().Login();
}

void CDlgKeypadOrder::OnLButtonDown(UINT, CPoint) {
  // A click makes the panel the active entry again before it takes the focus.
  if (m_pBar != nullptr) m_pBar->m_nEntryMode = kEntryKeypad;
  SetFocus();
}
