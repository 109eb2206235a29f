/*
 * Inserts another menu's popup into a dialog's menu bar and removes it again, redrawing the bar
 * each time.
 */
#include "pages/lent_popup.h"

#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"

void LendPopup(CDialog* dlg, CMenu* popup, UINT position, const char* text) {
  CMenu* bar = dlg->GetMenu();
  if (bar == nullptr || popup == nullptr) return;
  bar->InsertMenu(position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup->GetSafeHmenu()), text);
  dlg->DrawMenuBar();
}

void TakeBackPopup(CDialog* dlg, CMenu* popup) {
  CMenu* bar = dlg->GetMenu();
  if (bar == nullptr || popup == nullptr) return;
  // Runs backwards because removing an item shifts those after it; RemoveMenu detaches without
  // destroying.
  for (int i = bar->GetMenuItemCount() - 1; i >= 0; --i)
    if (bar->GetSubMenu(i) != nullptr && bar->GetSubMenu(i)->GetSafeHmenu() == popup->GetSafeHmenu())
      bar->RemoveMenu(static_cast<UINT>(i), MF_BYPOSITION);
  dlg->DrawMenuBar();
}
