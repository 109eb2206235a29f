// A popup of the frame's menu bar shown in a dialog's menu bar while the dialog picks a command from it.
#pragma once

#include "platform/afx/types.h"

class CDialog;
class CMenu;

// Puts popup at position of dlg's menu bar under text.
void LendPopup(CDialog* dlg, CMenu* popup, UINT position, const char* text);
// Takes the popup off dlg's menu bar again, so the dialog's menu never destroys it; harmless twice.
void TakeBackPopup(CDialog* dlg, CMenu* popup);
