/*
 * Shows the keypad with one of seven digit orders and types its keys into a target edit.
 * ShowSoftKeypad stores the row and the target's handle, and OnSoftKeypadKey later turns each
 * posted key index back into a digit through that same row.
 */
#include "trade/ui/soft_keypad.h"

#include <cstdint>
#include <ctime>

#include "core/messages.h"
#include "platform/afx/cstring.h"
#include "trade/ui/small_dialogs.h"

// Each row holds every digit once plus the terminator, so all ten digits can be typed from any
// row.
const char g_szKeypadLayouts[SOFT_KEYPAD_ROWS][11] = {"7041852963", "3574201869", "8520639471", "2178390654",
                                                      "0417852396", "5784901362", "1736984025"};

namespace {

int g_nKeypadRow = 0;
int g_nKeypadPrevRow = -1;
HWND g_hKeypadTarget = 0;

constexpr WPARAM kKeyBack = 10;
constexpr WPARAM kKeyClear = 11;

}  // namespace

void ShowSoftKeypad(CWnd* owner, CWnd* target) {
  if (target == nullptr) return;
  int row = static_cast<int>(std::time(nullptr) % SOFT_KEYPAD_ROWS);
  // Steps past a repeat: row 6 after row 6 becomes (6 + 1) % 7 = 0.
  if (row == g_nKeypadPrevRow) row = (row + 1) % SOFT_KEYPAD_ROWS;
  g_nKeypadRow = row;
  g_hKeypadTarget = target->GetSafeHwnd();
  CRect r;
  target->GetWindowRect(&r);
  uint8_t layout[SOFT_KEYPAD_KEYS] = {};
  for (int i = 0; i < 10; ++i) layout[i] = static_cast<uint8_t>(g_szKeypadLayouts[row][i]);
  CDlgSoftKeypad keypad(r, layout, owner);
  keypad.DoModal();
  g_nKeypadPrevRow = row;
}

void OnSoftKeypadKey(WPARAM key) {
  CWnd* target = CWnd::FromHandle(g_hKeypadTarget);
  if (key == KEYPAD_KEY_RETURN) {
    if (target != nullptr) target->SetFocus();
    g_hKeypadTarget = 0;
    return;
  }
  if (target == nullptr) return;
  CString text;
  target->GetWindowText(text);
  if (key < 10) {
    text += g_szKeypadLayouts[g_nKeypadRow][key];
  } else if (key == kKeyBack) {
    if (!text.IsEmpty()) text = text.Left(text.GetLength() - 1);
  } else if (key == kKeyClear) {
    text.Empty();
  } else {
    return;
  }
  target->SetWindowText(text);
}
