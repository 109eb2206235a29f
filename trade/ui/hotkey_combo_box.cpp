/*
 * Compares a typed character bytewise with the key table and selects the item at the matching
 * position before the base class handles the character.
 */
#include "trade/ui/hotkey_combo_box.h"

LRESULT CHotKeyComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR) {
    // The cap keeps the scan inside the array whatever the count says.
    const int n = m_nKeyCount < HOTKEY_COMBO_MAX_KEYS ? m_nKeyCount : HOTKEY_COMBO_MAX_KEYS;
    for (int i = 0; i < n; ++i) {
      if (static_cast<BYTE>(m_achKeys[i]) != static_cast<BYTE>(wParam)) continue;
      if (i < GetCount()) {
        SetCurSel(i);
        if (CWnd* parent = GetParent()) {
          parent->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_nCtrlId), CBN_SELCHANGE),
                              static_cast<LPARAM>(m_hWnd));
        }
      }
      // With a duplicate key the first position wins.
      break;
    }
  }
  return CComboBox::WindowProc(message, wParam, lParam);
}
