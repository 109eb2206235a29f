// CHotKeyComboBox: a combo box whose items each have a key character; typing it picks the item.
#pragma once

#include <cstdint>

#include "platform/ui/controls.h"

constexpr int HOTKEY_COMBO_MAX_KEYS = 16;

class CHotKeyComboBox : public CComboBox {
 public:
  // WM_CHAR: a key among the first m_nKeyCount selects that item and posts CBN_SELCHANGE to the
  // parent, as if the user had picked it; every character then goes on as usual.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  uint32_t m_nCtrlId = 0;
  char m_achKeys[HOTKEY_COMBO_MAX_KEYS] = {};
  uint8_t m_nKeyCount = 0;
};
