// The on-screen keypad of the password edits: which digit row it shows next, the edit it types
// into, and the UM_KEYPAD_KEY handling every dialog with a keypad button shares.
#pragma once

#include "platform/ui/wnd.h"

constexpr int SOFT_KEYPAD_ROWS = 7;
extern const char g_szKeypadLayouts[SOFT_KEYPAD_ROWS][11];

// Runs the keypad modally under target's window, owned by owner, with a row other than the last
// one shown; the target stays the keypad's until the keypad closes.
void ShowSoftKeypad(CWnd* owner, CWnd* target);
// UM_KEYPAD_KEY: a digit key appends its digit, 10 takes the last character off, 11 empties the
// target, KEYPAD_KEY_RETURN gives the target back its focus and forgets it.
void OnSoftKeypadKey(WPARAM key);
